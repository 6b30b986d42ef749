// ASCII letters compared without regard to case, and nothing else folded:
// switch names, URL schemes and preset names are ASCII, and neither a
// locale's rules nor a code page may change how they read. Narrow and wide
// text compare alike, so that a wide command line meets the same names.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace common {

template <class Char>
constexpr Char LowerAscii(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

namespace detail {

template <class Char>
constexpr unsigned long CodeUnit(Char c) {
  return static_cast<std::make_unsigned_t<Char>>(c);
}

template <class CharA, class CharB>
constexpr bool EqualsIgnoringCase(const CharA* a, std::size_t a_size, const CharB* b,
                                  std::size_t b_size) {
  if (a_size != b_size) return false;
  for (std::size_t i = 0; i < a_size; ++i) {
    const unsigned long x = CodeUnit(a[i]);
    const unsigned long y = CodeUnit(b[i]);
    if (x < 0x80 && y < 0x80) {
      if (LowerAscii(x) != LowerAscii(y)) return false;
    } else if (!std::is_same_v<CharA, CharB> || x != y) {
      // Beyond ASCII a byte and a UTF-16 unit are not the same character,
      // whatever their numbers.
      return false;
    }
  }
  return true;
}

}  // namespace detail

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return detail::EqualsIgnoringCase(a.data(), a.size(), b.data(), b.size());
}
constexpr bool EqualsIgnoringCase(std::wstring_view a, std::string_view b) {
  return detail::EqualsIgnoringCase(a.data(), a.size(), b.data(), b.size());
}

constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace common
