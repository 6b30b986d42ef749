/*
 * Checks names around the IDN conversion: IsAscii decides whether a name bypasses it, and
 * IsConvertedHostName vets a converted result's length and characters.
 */
#include "client/core/host_ascii.h"

#include "client/core/host_name_characters.h"

namespace qvr::dyndns {

bool IsConvertedHostName(std::string_view name) {
  if (name.empty() || name.size() > kLongestHostName) return false;
  for (char c : name) {
    if (!IsUpdatedNameCharacter(c)) return false;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace qvr::dyndns
