/*
 * Three judgments drawn only from the settings, their state and the last cycle; stops and
 * acceptances count only while JudgedFor matches them to the current settings.
 */
#include "client/core/update_status.h"

namespace qvr {

bool IsStopped(const Settings& s) {
  return !s.state.blocked_code.empty() && JudgedFor(s, s.state.blocked_for);
}

bool IsAccepted(const Settings& s) {
  return !s.state.last_address.empty() && JudgedFor(s, s.state.accepted_for) &&
         (s.current_address.empty() || s.current_address == s.state.last_address);
}

// Any one condition is enough; when only the service runs cycles, a stopped service alone counts
// as failing.
bool IsFailing(const Settings& s, CycleResult last, std::int64_t now, bool service_running) {
  return s.state.failures != 0 || s.state.retry_after > now ||
         (s.choice.cycles == CycleOwner::kServiceOnly && !service_running) ||
         last == CycleResult::kSettingsMissing || last == CycleResult::kNetworkError ||
         last == CycleResult::kServerTrouble || last == CycleResult::kWaiting;
}

}  // namespace qvr
