// One update cycle: learn the public address, and when it differs from the
// one the server last accepted, send it; keep what happened in the settings
// key and, when the cycle did something, one line in Events.log.
#pragma once

#include <string>
#include <vector>

#include "client/windows/adapter_addresses.h"
#include "client/core/cycle_result.h"
#include "client/core/ipv6.h"

namespace qvr {

// Where a cycle learns the computer's interfaces and their IPv6 addresses:
// the system's list, or in a test a list of the test's own. A function and
// its argument rather than a std::function: the client is built without
// exceptions, where std::function would bring in the library's own.
struct InterfaceReader {
  std::vector<dyndns::NetworkInterface> (*read)(void* argument) = nullptr;
  void* argument = nullptr;

  explicit operator bool() const { return read != nullptr; }
  std::vector<dyndns::NetworkInterface> operator()() const { return read(argument); }
};

struct CycleOutcome {
  CycleResult result = CycleResult::kDone;
  unsigned wait_minutes = 0;  // until the next cycle
};

struct CycleContext {
  // Skip the cycle when it would use the machine's settings and the service
  // is running, so that the two never update side by side (the window).
  bool leave_to_service = false;
  // The service follows the machine's proxy; a user's program, the user's.
  bool as_service = false;
  InterfaceReader interfaces{[](void*) { return ReadNetworkInterfaces(); }, nullptr};
};

CycleOutcome RunCycle(const CycleContext& context);

// The User-Agent every request carries: the maker, the client and its version.
std::string UserAgent();

}  // namespace qvr
