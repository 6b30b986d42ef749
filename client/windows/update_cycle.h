// One update cycle: learn the public address, and when it differs from the
// one the server last accepted, send it; keep what happened in the settings
// key and, when the cycle did something, one line in Events.log.
#pragma once

#include <string>
#include <vector>

#include "client/windows/adapter_addresses.h"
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

// The exit codes of "-once", one per class of result.
enum class CycleResult : int {
  kDone = 0,             // updated, or nothing to update
  kSettingsMissing = 2,  // a setting is missing or unreadable
  kStopped = 3,          // a stopping answer; no updates until the settings change
  kServerTrouble = 4,    // dnserr, 911, an unknown answer, or "too often": backing off
  kNetworkError = 5,     // no answer from the check-IP or the update server
  kWaiting = 6,          // still inside a back-off: nothing was sent
  kLeftToService = 7,    // the service updates these settings (the machine's, which this
                         // process may only read, or the window's while the service runs)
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
