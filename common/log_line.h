// The time stamps of the logs and of what the window shows, made from the
// clock's parts as values: "YYYY-MM-DD HH:MM:SS", local time, which people
// and the tests that read Events.log and the installer's log parse. Digits
// written here rather than by a printf: the C library's formatter would add
// tens of KB to the client.
#pragma once

#include <string>
#include <string_view>

namespace common {

struct ClockTime {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};

// "2026-12-14 00:31:07".
std::string TimeText(const ClockTime& time);
// "2026-12-14 00:31": to the minute.
std::string MinuteText(const ClockTime& time);
// "2026-12-14 00:31:07 <text>" and CR LF: one line of a log file.
std::string LogLine(const ClockTime& time, std::string_view text);

}  // namespace common
