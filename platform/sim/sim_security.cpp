/*
 * Simulates access tokens as handles mapped to a copy of a group list taken when the token is
 * opened. Opening checks a per-call failure setting, then the fault injector, then gives a new
 * handle to a UniqueToken. TokenGroups and TokenUser answer only for handles still in the map, and
 * CloseToken removes them. Administrator membership and elevation are read from the configured
 * group lists, not from open tokens.
 */
#include "platform/sim/sim_security.h"

#include <algorithm>

#include "platform/sim/sim_platform.h"

namespace platform::sim {

Error SimSecurity::Open(const std::vector<std::string>& groups, UniqueToken& out) {
  const Handle h = next_handle_;
  // Handles step by 4, so no two opens share a value.
  next_handle_ += 4;
  open_[h] = groups;  // a token keeps the groups it had when it was opened
  out.Reset(h, *this);
  return err::kSuccess;
}

Error SimSecurity::OpenThreadToken(UniqueToken& out) {
  if (fail_thread_open_ != 0) return fail_thread_open_;
  if (Error e = sim_.faults().Check(err::kAccessDenied, [] { return "security.OpenThreadToken"; }))
    return e;
  // Without configured thread groups the thread has no token of its own and kNoToken is returned.
  if (!thread_groups_) return err::kNoToken;
  return Open(*thread_groups_, out);
}

Error SimSecurity::OpenProcessToken(UniqueToken& out) {
  if (fail_process_open_ != 0) return fail_process_open_;
  if (Error e = sim_.faults().Check(err::kAccessDenied, [] { return "security.OpenProcessToken"; }))
    return e;
  return Open(process_groups_, out);
}

Error SimSecurity::TokenGroups(Handle token, std::vector<std::string>& sids) {
  const auto it = open_.find(token);
  if (it == open_.end()) return err::kInvalidHandle;
  // The handle is checked first, so an unknown handle reports kInvalidHandle even while a groups
  // failure is set.
  if (fail_groups_ != 0) return fail_groups_;
  if (Error e = sim_.faults().Check(err::kNotEnoughMemory, [] { return "security.TokenGroups"; }))
    return e;
  sids = it->second;
  return err::kSuccess;
}

Error SimSecurity::TokenUser(Handle token, std::string& sid) {
  if (open_.find(token) == open_.end()) return err::kInvalidHandle;
  if (Error e = sim_.faults().Check(err::kNotEnoughMemory, [] { return "security.TokenUser"; }))
    return e;
  sid = user_;
  return err::kSuccess;
}

Error SimSecurity::CloseToken(Handle token) {
  return open_.erase(token) != 0 ? err::kSuccess : err::kInvalidHandle;
}

void SimSecurity::SetAdministrator(bool admin) {
  auto& g = process_groups_;
  // Every copy is removed before the insert, so the Administrators SID appears at most once, first
  // in the list when admin is true.
  g.erase(std::remove(g.begin(), g.end(), std::string(kSidAdministrators)), g.end());
  if (admin) g.insert(g.begin(), kSidAdministrators);
}

bool SimSecurity::IsAdministrator() const {
  // A thread token, when configured, decides instead of the process groups.
  const auto& g = thread_groups_ ? *thread_groups_ : process_groups_;
  return std::find(g.begin(), g.end(), std::string(kSidAdministrators)) != g.end();
}

bool SimSecurity::IsElevated() const {
  // An explicit setting wins; otherwise elevation follows the process groups alone, whatever the
  // thread groups are.
  if (elevated_) return *elevated_;
  const auto& g = process_groups_;
  return std::find(g.begin(), g.end(), std::string(kSidAdministrators)) != g.end();
}

}  // namespace platform::sim
