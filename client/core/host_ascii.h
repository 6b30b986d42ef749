// Host names as they go on the wire. A provider's update request carries
// names in their ASCII (IDNA, "xn--") form; a name typed with letters beyond
// ASCII is converted by the system's IDN conversion, which the Windows side
// hands in, so that the rule is tested natively with a table of its own.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qvr::dyndns {

bool IsAscii(std::string_view text);

// What a converted name may hold: the letters, digits and marks a DNS name
// is written with.
bool IsConvertedHostName(std::string_view name);

// The names in their ASCII form, in order: an ASCII name goes as it stands
// (never through the conversion), any other is converted by `to_ascii`
// (bool(std::string_view utf8, std::string& ascii), false when it cannot).
// False, with `refused` naming the first name that cannot be converted (or
// whose conversion is not a host name), and `ascii` untouched. A template
// rather than a std::function parameter: the client is built without
// exceptions, where std::function would bring in the library's own.
template <class ToAscii>
bool AsciiHostNames(const std::vector<std::string>& names, const ToAscii& to_ascii,
                    std::vector<std::string>& ascii, std::string& refused) {
  std::vector<std::string> converted;
  converted.reserve(names.size());
  for (const std::string& name : names) {
    if (IsAscii(name)) {
      converted.push_back(name);
      continue;
    }
    std::string out;
    bool converted_ok = false;
    if constexpr (!std::is_null_pointer_v<ToAscii>) {  // no conversion: only ASCII names
      converted_ok = to_ascii(name, out) && IsConvertedHostName(out);
    }
    if (!converted_ok) {
      refused = name;
      return false;
    }
    converted.push_back(std::move(out));
  }
  ascii = std::move(converted);
  return true;
}

}  // namespace qvr::dyndns
