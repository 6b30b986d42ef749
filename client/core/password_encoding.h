// What the protected "Password" holds. Earlier clients protected the bytes
// of the dialog's ANSI text; providers expect the UTF-8 bytes in basic
// authentication. A blob written now starts with a marker that ANSI text can
// never hold (a zero byte), so an old blob is still told apart and converted
// from the ANSI code page once. Portable, so that the rule is tested
// natively; the code-page conversion itself is the Windows side's.
#pragma once

#include <string>
#include <string_view>

#include "client/core/host_ascii.h"

namespace qvr {

inline constexpr std::string_view kUtf8PasswordMarker{"\0UTF-8\0", 7};

enum class StoredPassword {
  kUtf8,         // written with the marker: the rest is the UTF-8 text
  kLegacyAscii,  // an old blob of ASCII text: the same bytes in UTF-8
  kLegacyAnsi,   // an old blob beyond ASCII: ANSI code-page text to convert
};

// The clear text to protect for a UTF-8 password, written into `out`
// (sized up front, so no copy of the password is left in a freed buffer).
inline void MarkUtf8Password(std::string_view utf8, std::string& out) {
  out.clear();
  out.reserve(kUtf8PasswordMarker.size() + utf8.size());
  out.append(kUtf8PasswordMarker).append(utf8);
}

// Which kind the unprotected text is; `text` is the password's bytes
// (without the marker).
inline StoredPassword ReadStoredPassword(std::string_view unprotected, std::string_view& text) {
  if (unprotected.substr(0, kUtf8PasswordMarker.size()) == kUtf8PasswordMarker) {
    text = unprotected.substr(kUtf8PasswordMarker.size());
    return StoredPassword::kUtf8;
  }
  text = unprotected;
  return dyndns::IsAscii(unprotected) ? StoredPassword::kLegacyAscii : StoredPassword::kLegacyAnsi;
}

}  // namespace qvr
