// One account's part in a cycle shared by several: whether it may talk to
// its server now, which address families the cycle's one check per family
// must learn for the accounts that may, and what it sends for the addresses
// found. Each account is judged on its own state alone, so that a stop or a
// back-off of one never holds another back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/held_state.h"
#include "client/core/settings_values.h"

namespace qvr {

// The account's gate at `now`. A stored wait beyond its bound is brought
// back first; `state_changed` then says the state is worth keeping.
dyndns::Gate GateOf(Settings& s, std::int64_t now, bool& state_changed);

// The families the shared checks must learn for the accounts that go: IPv4
// for any that sends it, IPv6 for any that sends it to a provider that
// takes it.
struct CheckFamilies {
  bool ipv4 = false;
  bool ipv6 = false;
};
CheckFamilies ChecksFor(const std::vector<const Settings*>& going);

// What the account sends for the addresses found (`current`), name by name:
// nothing for names the server already holds. State kept before records
// were kept per name is adopted first, so that an upgrade sends nothing.
// `due` says why the first job is due.
std::vector<dyndns::Job> PlanAccount(Settings& s, const std::vector<std::string>& names,
                                     const dyndns::Sent& current, std::int64_t now,
                                     dyndns::Due& due);

}  // namespace qvr
