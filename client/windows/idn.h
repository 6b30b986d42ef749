// The system's IDN conversion (IdnToAscii: kernel32 from Windows Vista on,
// normaliz.dll on Windows XP with the IDN download), found at run time so
// that the client still starts where it is missing; names then cannot be
// converted and are refused.
#pragma once

#include <string>
#include <string_view>

namespace qvr {

// The ASCII ("xn--") form of a UTF-8 host name; false when the system has
// no conversion or refuses the name.
bool IdnToAsciiName(std::string_view utf8, std::string& ascii);

}  // namespace qvr
