/*
 * Formats ClockTime fields as zero-padded date and time text by converting the digits itself.
 * TimeText, MinuteText and LogLine all use the same appenders, so their layouts agree up to the
 * minute.
 */
#include "common/log_line.h"

namespace common {
namespace {

// At least `width` digits, zeros in front; a larger number keeps them all.
void AppendNumber(std::string& text, unsigned value, std::size_t width) {
  // Ten digits hold any 32-bit unsigned value. Digits are collected lowest first and appended in
  // reverse.
  char digits[10];
  std::size_t count = 0;
  // A do-while loop means zero still yields one digit: 7 with width 2 gives "07".
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (count < width) text.append(width - count, '0');
  while (count > 0) text += digits[--count];
}

void AppendMinute(std::string& text, const ClockTime& time) {
  AppendNumber(text, time.year, 4);
  text += '-';
  AppendNumber(text, time.month, 2);
  text += '-';
  AppendNumber(text, time.day, 2);
  text += ' ';
  AppendNumber(text, time.hour, 2);
  text += ':';
  AppendNumber(text, time.minute, 2);
}

void AppendSecond(std::string& text, const ClockTime& time) {
  AppendMinute(text, time);
  text += ':';
  AppendNumber(text, time.second, 2);
}

}  // namespace

std::string TimeText(const ClockTime& time) {
  std::string text;
  AppendSecond(text, time);
  return text;
}

std::string MinuteText(const ClockTime& time) {
  std::string text;
  AppendMinute(text, time);
  return text;
}

std::string LogLine(const ClockTime& time, std::string_view text) {
  std::string line;
  // 22 covers the 19-character stamp, the blank and CR LF.
  line.reserve(22 + text.size());
  AppendSecond(line, time);
  line += ' ';
  line += text;
  line += "\r\n";
  return line;
}

}  // namespace common
