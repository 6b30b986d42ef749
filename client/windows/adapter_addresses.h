// The computer's network interfaces and their IPv6 addresses, as the IP
// helper (iphlpapi.dll, loaded from the system folder) lists them. What the
// update cycle takes in their place in a test is an InterfaceReader of its
// own (update_cycle.h).
#pragma once

#include <vector>

#include "client/core/ipv6.h"

namespace qvr {

// Every interface with what ChooseIPv6 needs to know; empty when the list
// cannot be read.
std::vector<dyndns::NetworkInterface> ReadNetworkInterfaces();

}  // namespace qvr
