#include "client/window/tray_tip.h"

#include <algorithm>

namespace qvr {
namespace {

int Severity(TrayState state) {
  switch (state) {
    case TrayState::kUpdated: return 0;
    case TrayState::kWorking: return 1;
    case TrayState::kTrouble: return 2;
    case TrayState::kStopped: return 3;
  }
  return 0;
}

// UTF-16 units of one UTF-8 sequence starting with `lead`: two for a
// character beyond the basic plane, none for a continuation byte.
std::size_t UnitsOfByte(unsigned char byte) {
  if ((byte & 0xC0) == 0x80) return 0;
  return byte >= 0xF0 ? 2 : 1;
}

std::size_t Units(const std::string& text) {
  std::size_t units = 0;
  for (const char c : text) units += UnitsOfByte(static_cast<unsigned char>(c));
  return units;
}

// `text` cut to `units` with "..." after the last whole character that fits.
std::string Cut(const std::string& text, std::size_t units) {
  if (Units(text) <= units) return text;
  constexpr char kEllipsis[] = "...";
  const std::size_t room = units > 3 ? units - 3 : 0;
  std::size_t used = 0, end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() && UnitsOfByte(static_cast<unsigned char>(text[i + length])) == 0) ++length;
    const std::size_t need = UnitsOfByte(static_cast<unsigned char>(text[i]));
    if (used + need > room) break;
    used += need;
    i += length;
    end = i;
  }
  return text.substr(0, end) + std::string(kEllipsis).substr(0, std::min<std::size_t>(3, units));
}

}  // namespace

TrayState WorstTrayState(const std::vector<TrayState>& states) {
  TrayState worst = TrayState::kUpdated;
  for (const TrayState state : states) {
    if (Severity(state) > Severity(worst)) worst = state;
  }
  return worst;
}

std::string FitTrayTip(const std::string& heading, const std::vector<std::string>& lines,
                       std::size_t units) {
  const auto more = [](std::size_t missing) { return "\n+" + std::to_string(missing) + " more"; };
  std::string tip = Cut(heading, units);
  std::size_t used = Units(tip);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t rest_units = 0;
    for (std::size_t j = i; j < lines.size(); ++j) rest_units += 1 + Units(lines[j]);
    if (used + rest_units <= units) {
      for (std::size_t j = i; j < lines.size(); ++j) tip += "\n" + lines[j];
      return tip;
    }
    // Not all fit: each line taken leaves room for the count of the
    // missing ones after it.
    const std::size_t after = lines.size() - i - 1;
    const std::size_t line_units = 1 + Units(lines[i]);
    if (used + line_units + Units(more(after)) <= units) {
      tip += "\n" + lines[i];
      used += line_units;
      continue;
    }
    // The first line alone is cut rather than left out: a tip that names no
    // account says less than one cut short.
    if (i == 0) {
      const std::size_t tail = after > 0 ? Units(more(after)) : 0;
      if (used + 1 + tail + 4 <= units) {
        return tip + "\n" + Cut(lines[i], units - used - 1 - tail) + (after > 0 ? more(after) : "");
      }
    }
    return used + Units(more(lines.size() - i)) <= units ? tip + more(lines.size() - i) : tip;
  }
  return tip;
}

}  // namespace qvr
