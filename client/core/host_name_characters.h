// What a host name may be spelt with, in one place for the server a request
// goes to, the names it updates, and what goes unencoded in a request.
// ASCII only: a name typed beyond ASCII is converted first (host_ascii.h).
#pragma once

#include <cstddef>

namespace qvr::dyndns {

// The longest name DNS carries, in its dotted text form.
inline constexpr std::size_t kLongestHostName = 253;

// A server's host name or IPv4 literal: letters, digits, '-' and '.';
// nothing that could end the host part of a URL early or smuggle in user
// information.
constexpr bool IsServerNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
         c == '.';
}

// A name to update: the same, with '_' and '*' as providers accept them
// (service labels, wildcards). These go into a request as they stand.
constexpr bool IsUpdatedNameCharacter(char c) {
  return IsServerNameCharacter(c) || c == '_' || c == '*';
}

}  // namespace qvr::dyndns
