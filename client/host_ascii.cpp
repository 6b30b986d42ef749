#include "client/host_ascii.h"

namespace qvr::dyndns {
namespace {

// What a converted name may hold: the letters, digits and marks a DNS name
// is written with ('*' and '_' as providers accept them in ASCII names).
bool IsConvertedName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  for (char c : name) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '-' || c == '.' || c == '_' || c == '*';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool AsciiHostNames(const std::vector<std::string>& names, const ToAsciiName& to_ascii,
                    std::vector<std::string>& ascii, std::string& refused) {
  std::vector<std::string> converted;
  converted.reserve(names.size());
  for (const std::string& name : names) {
    if (IsAscii(name)) {
      converted.push_back(name);
      continue;
    }
    std::string out;
    if (!to_ascii || !to_ascii(name, out) || !IsConvertedName(out)) {
      refused = name;
      return false;
    }
    converted.push_back(std::move(out));
  }
  ascii = std::move(converted);
  return true;
}

}  // namespace qvr::dyndns
