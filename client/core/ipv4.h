// The computer's IPv4 address as text: strictly read, and judged whether it
// can be the public one. Apart from the check pages and URLs (address.h) so
// that the IPv6 reader, which takes an embedded dotted quad, needs only this.
#pragma once

#include <string>
#include <string_view>

namespace qvr::dyndns {

// A dotted-quad IPv4 address, strictly: four decimal parts 0-255, no sign, no
// blank, no leading zero (which some parsers read as octal). Returns false
// for anything else, IPv6 included.
bool ParseIPv4(std::string_view text, std::string& address);

// False for an address that cannot be the computer's public one: private,
// shared (carrier NAT), loopback, link-local, documentation, benchmarking,
// protocol assignments, multicast, reserved, "this network".
bool IsPublicIPv4(std::string_view address);

}  // namespace qvr::dyndns
