// Small ASCII text rules shared by the address, provider and protocol parts:
// digits, blanks, trimming and comparing without case. No locale, so that a
// user's regional settings cannot change how a server's answer is read.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/ascii_case.h"

namespace qvr::dyndns {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks and line ends around the text dropped.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII letters compared without regard to case (host names, URL schemes,
// preset names).
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  return common::EqualsIgnoringCase(a, b);
}

inline bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return common::StartsWithIgnoringCase(s, prefix);
}

}  // namespace qvr::dyndns
