// A multi-line edit breaks lines only at CR LF; a lone LF shows as a box.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

inline std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace platform::win32
