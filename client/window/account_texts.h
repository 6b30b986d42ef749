// What the window and its icon say about one account: its provider, its
// address, its last result, its next refresh, what to do next and the state
// of its icon, from its settings and what the window knows of the cycles.
#pragma once

#include <string>

#include "client/core/cycle_result.h"
#include "client/core/settings_values.h"
#include "client/core/tray_state.h"

namespace qvr {

// What the window learnt of the cycles and the service, gathered once per
// look at the accounts.
struct WindowFacts {
  bool cycle_running = false;
  CycleResult last_cycle = CycleResult::kDone;
  bool service_running = false;
};

// The account as the list names it: its name, or "(first)" for the first
// account where it has none.
std::string AccountTitle(const Settings& s);
// "DuckDNS", or for Custom "Custom (server)"; an unknown name marked so.
std::string ProviderText(const Settings& s);
std::string HostNamesText(const Settings& s);
// The addresses the last cycle found (and whether the check is unencrypted
// when `long_form`).
std::string AddressText(const Settings& s, bool long_form);
// "<time>  <result>", or "(none)".
std::string LastResultText(const Settings& s);
// When an unchanged address is sent again: the time, "every N days" before
// the first acceptance, or "off". `long_form` says it in a sentence.
std::string NextRefreshText(const Settings& s, bool long_form);
// What the user should know first: what is missing, why updates stopped,
// or who makes them.
std::string NoticeText(const Settings& s, const WindowFacts& facts);
// Whether the service rather than this window makes the account's updates.
bool LeftToService(const Settings& s, const WindowFacts& facts);
TrayState AccountTrayState(const Settings& s, const WindowFacts& facts);
const char* StateWord(TrayState state);

}  // namespace qvr
