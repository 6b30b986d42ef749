// The client keeps text as UTF-8; Windows speaks UTF-16 (the registry's
// string values, the dialog's fields). Conversions for the Windows side.
#pragma once

#include <string>
#include <string_view>

namespace qvr {

// UTF-16 from UTF-8; a byte sequence that is not UTF-8 becomes U+FFFD.
std::wstring WidenUtf8(std::string_view utf8);
// UTF-8 from UTF-16, into `out` sized up front (a password may pass here).
void NarrowUtf8(std::wstring_view wide, std::string& out);
// A path kept as UTF-8, for the wide file calls: absolute paths at or
// beyond MAX_PATH take the extended-length prefix ("\\?\", "\\?\UNC\"),
// which lifts the limit to 32767 characters; shorter ones stay as they are.
std::wstring WidePath(std::string_view utf8);
std::wstring LongPathForm(std::wstring path);
// UTF-8 from a wide path or name the system gave.
std::string NarrowPath(std::wstring_view wide);
// Text in the system's ANSI code page from UTF-8 (what it lacks becomes '?').
std::string Utf8ToAnsi(std::string_view utf8);
// UTF-8 from text in the system's ANSI code page (what older clients
// stored); false when the system cannot convert it.
bool AnsiToUtf8(std::string_view ansi, std::string& out);

}  // namespace qvr
