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
// UTF-8 from text in the system's ANSI code page (what older clients
// stored); false when the system cannot convert it.
bool AnsiToUtf8(std::string_view ansi, std::string& out);

}  // namespace qvr
