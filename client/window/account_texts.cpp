/*
 * Builds the texts the window and the list show for one account, and derives its tray icon state.
 * Most functions read only the Settings. NoticeText, LeftToService and AccountTrayState also use
 * the WindowFacts. AccountTrayState gathers TrayFacts and leaves the choice of state to
 * ChooseTrayState. Empty fields show as a placeholder rather than blank.
 */
#include "client/window/account_texts.h"

#include <windows.h>

#include <cstdint>

#include "client/core/dyndns2.h"
#include "client/core/update_status.h"
#include "client/windows/unix_time.h"
#include "platform/win32/local_time.h"

namespace qvr {
namespace {

std::string OrIfEmpty(const std::string& text, const char* otherwise) {
  return text.empty() ? std::string(otherwise) : text;
}

// Seconds since 1970 (UTC) as the local date and time, to the minute.
std::string LocalTimeOf(std::int64_t unix_seconds) {
  // FILETIME counts 100-nanosecond ticks from 1601, so the seconds are multiplied by 10,000,000
  // and the fixed count of ticks between 1601 and 1970 is added. For example, 0 seconds becomes
  // exactly that offset.
  const unsigned long long ticks =
      static_cast<unsigned long long>(unix_seconds) * 10000000ull + 116444736000000000ull;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME local{};
  SYSTEMTIME t{};
  // If either conversion fails, "?" is shown instead of a time.
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &t)) return "?";
  return common::MinuteText(platform::win32::ClockTimeOf(t));
}

}  // namespace

std::string AccountTitle(const Settings& s) { return OrIfEmpty(s.account_name, "(first)"); }

std::string ProviderText(const Settings& s) {
  const dyndns::Provider* provider = ProviderOf(s);
  if (!provider) return s.provider + " (unknown)";
  // A provider with an empty host gets the server from the settings, shown in parentheses, or "no
  // server" when none is stored.
  return std::string(provider->name) +
         (provider->host.empty() ? " (" + OrIfEmpty(s.server, "no server") + ")" : std::string());
}

std::string HostNamesText(const Settings& s) { return OrIfEmpty(s.host_name, "(not set)"); }

std::string AddressText(const Settings& s, bool long_form) {
  return (s.ipv4 ? OrIfEmpty(s.current_address, "(not known yet)") : std::string("IPv4 off")) +
         (s.ipv6 ? "   IPv6: " + OrIfEmpty(s.current_address6, "(none usable)") : std::string()) +
         (long_form && dyndns::HasPlainCheck(s.check_ip_url) ? "  (address check unencrypted: http://)"
                                                             : "");
}

std::string LastResultText(const Settings& s) {
  return s.last_result.empty() ? std::string("(none)") : s.last_result_time + "  " + s.last_result;
}

std::string NextRefreshText(const Settings& s, bool long_form) {
  // A period of zero days turns the refresh off.
  if (s.refresh_days == 0) return long_form ? "Refresh of an unchanged address: off" : "off";
  const std::int64_t next = dyndns::NextRefresh(s.state, s.refresh_days);
  const std::string every = "every " + std::to_string(s.refresh_days) + " days";
  // When NextRefresh gives zero, the period is shown instead of a time. For example, 30 days reads
  // "every 30 days".
  if (next == 0) return long_form ? "Refresh of an unchanged address: " + every : every;
  return long_form ? "Next refresh of an unchanged address: " + LocalTimeOf(next) : LocalTimeOf(next);
}

bool LeftToService(const Settings& s, const WindowFacts& facts) {
  // True when the settings give the cycles to the service alone, or when this window's last cycle
  // reported that it left them to the service.
  return s.choice.cycles == CycleOwner::kServiceOnly || facts.last_cycle == CycleResult::kLeftToService;
}

// The checks run in order of priority: missing settings, then a stop by the server, then updates
// made by the service, and only then the interval.
std::string NoticeText(const Settings& s, const WindowFacts& facts) {
  const std::string missing = MissingSettings(s);
  if (!missing.empty()) return "Please fill in the settings: " + missing;
  if (IsStopped(s)) {
    return "Updates stopped (" + s.state.blocked_code + ": " + dyndns::Explain(s.state.blocked_code) +
           "); fix it, then Update now";
  }
  if (LeftToService(s, facts)) {
    // Settings this window may only read are updated by nobody else.
    return facts.service_running ? "The service makes the updates"
                                 : "The service that makes the updates is not running";
  }
  return "Updates every " + std::to_string(s.interval) + " minutes";
}

TrayState AccountTrayState(const Settings& s, const WindowFacts& window) {
  const bool left_to_service = LeftToService(s, window);
  TrayFacts facts;
  // A cycle running in this window does not make an account that the service updates look busy.
  facts.cycle_running = window.cycle_running && !left_to_service;
  facts.settings_complete = MissingSettings(s).empty();
  facts.stopped = IsStopped(s);
  // For accounts left to the service, this window's last result is replaced by kDone, so it cannot
  // mark them as failing.
  const CycleResult last = left_to_service ? CycleResult::kDone : window.last_cycle;
  // The service is asked about only where it alone makes the updates.
  facts.failing = IsFailing(s, last, UnixNow(),
                            s.choice.cycles != CycleOwner::kServiceOnly || window.service_running);
  facts.accepted = IsAccepted(s);
  return ChooseTrayState(facts);
}

const char* StateWord(TrayState state) {
  switch (state) {
    case TrayState::kUpdated: return "updated";
    case TrayState::kWorking: return "working";
    case TrayState::kStopped: return "stopped by the server";
    case TrayState::kTrouble: return "trouble";
  }
  // Reached only for a value outside the four states, which gets an empty word.
  return "";
}

}  // namespace qvr
