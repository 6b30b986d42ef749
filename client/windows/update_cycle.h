// One update cycle for several accounts: learn the public address once per
// family for all of them, and for each account whose server does not hold
// it, send it; keep what happened in each account's key and, for each
// account the cycle did something for, one line in Events.log that names
// the account.
#pragma once

#include <string>
#include <vector>

#include "client/windows/adapter_addresses.h"
#include "client/core/account_clock.h"
#include "client/core/cycle_result.h"
#include "client/core/ipv6.h"
#include "client/core/provider_pacing.h"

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
  // The providers' limits across cycles (the loop's); null: this cycle's own.
  dyndns::ProviderPacing* pacing = nullptr;
};

struct AccountOutcome {
  std::string name;
  CycleOutcome outcome;
};

struct AccountsRun {
  std::vector<AccountOutcome> ran;   // the accounts picked, in ReadAccounts' order
  std::vector<std::string> present;  // every account there is
};

// Runs the accounts `pick` picks.
AccountsRun RunAccounts(const CycleContext& context, const AccountPick& pick);

// Every account: the result that "-once" exits with (accounts.h's order)
// and the shortest wait of them.
CycleOutcome RunCycle(const CycleContext& context);

// "-once", or "-once <name>" for one account: the exit code (accounts.h:
// OnceExitCode, kUnknownAccountExitCode for a name no account has).
int RunOnce(int argc, const char* const* argv);

// The User-Agent every request carries: the maker, the client and its version.
std::string UserAgent();

}  // namespace qvr
