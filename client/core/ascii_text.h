// The client's requests are ASCII by construction (host names, encoded
// paths, base64, proxy names): WinHTTP takes them as wide text, and what it
// returns (header values) comes back the same way.
#pragma once

#include <string>
#include <string_view>

namespace qvr {

// A byte outside ASCII would be a fault upstream, not a character: it
// becomes '?' rather than a guess at a code page.
inline wchar_t WidenAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x80 ? static_cast<wchar_t>(byte) : L'?';
}

inline std::wstring WidenAscii(std::string_view text) {
  std::wstring wide(text.size(), L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) wide[i] = WidenAscii(text[i]);
  return wide;
}

inline std::string NarrowAscii(std::wstring_view text) {
  std::string narrow(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
  return narrow;
}

}  // namespace qvr
