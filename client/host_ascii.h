// Host names as they go on the wire. A provider's update request carries
// names in their ASCII (IDNA, "xn--") form; a name typed with letters beyond
// ASCII is converted by the system's IDN conversion, which the Windows side
// hands in, so that the rule is tested natively with a table of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::dyndns {

// Converts one UTF-8 host name to its ASCII form; false when it cannot.
using ToAsciiName = std::function<bool(std::string_view utf8, std::string& ascii)>;

bool IsAscii(std::string_view text);

// The names in their ASCII form, in order: an ASCII name goes as it stands
// (never through the conversion), any other is converted. False, with
// `refused` naming the first name that cannot be converted (or whose
// conversion is not a host name), and `ascii` untouched.
bool AsciiHostNames(const std::vector<std::string>& names, const ToAsciiName& to_ascii,
                    std::vector<std::string>& ascii, std::string& refused);

}  // namespace qvr::dyndns
