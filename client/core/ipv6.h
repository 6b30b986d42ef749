// The computer's own IPv6 address: which of the addresses its interfaces
// carry is the one a host name should point at, and what an IPv6-only check
// page answers. Plain C++ without the system's headers; the Windows side
// only lists the interfaces (adapter_addresses.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::dyndns {

using IPv6Bytes = std::array<std::uint8_t, 16>;

// An IPv6 address in any of its text forms ("::" once, an embedded dotted
// quad at the end); no zone ("%eth0"), no brackets, no blank. False for
// anything else.
bool ParseIPv6(std::string_view text, IPv6Bytes& bytes);
// The canonical text (lower case, no leading zeros, the longest run of zero
// groups as "::"), so that one address always compares equal to itself.
std::string FormatIPv6(const IPv6Bytes& bytes);

// A global unicast address another computer can reach: in 2000::/3 and not
// 6to4 (2002::/16), not the protocol assignments (2001::/23: Teredo,
// benchmarking, ORCHID), not documentation (2001:db8::/32, 3fff::/20).
// Everything outside 2000::/3 (loopback, link-local, unique-local, mapped
// IPv4, multicast) is refused as well.
bool IsGlobalIPv6(const IPv6Bytes& bytes);

// How the system rates an address of an interface.
enum class AddressState {
  kPreferred,   // usable for new connections
  kDeprecated,  // still valid, but its lifetime is running out
  kTentative,   // duplicate detection has not finished
  kOther,       // duplicate, invalid, or anything else
};

struct LocalAddress {
  std::string text;  // any IPv6 text form; IPv4 addresses are skipped
  AddressState state = AddressState::kPreferred;
  // A privacy address: it changes every day, so a name must not point at it.
  bool temporary = false;
};

struct NetworkInterface {
  bool up = true;
  bool default_route = false;  // it has an IPv6 default gateway
  std::vector<LocalAddress> addresses;
};

// The address the host names should point at, canonical, or empty for none:
// a global, preferred, not temporary address of an interface that is up and
// has an IPv6 default route. `keep` (the address chosen before) wins while it
// is still among them, so that several addresses do not take turns;
// otherwise the first in the system's order.
std::string ChooseIPv6(std::span<const NetworkInterface> interfaces, std::string_view keep);

}  // namespace qvr::dyndns
