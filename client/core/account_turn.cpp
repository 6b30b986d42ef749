#include "client/core/account_turn.h"

namespace qvr {

dyndns::Gate GateOf(Settings& s, std::int64_t now, bool& state_changed) {
  // Kept, so that the bound counts from the first cycle that saw the wait,
  // not from every one after it.
  state_changed = dyndns::BoundStoredWait(s.state, now, s.interval);
  return dyndns::CanRun(s.state, s.fingerprint, now);
}

CheckFamilies ChecksFor(const std::vector<const Settings*>& going) {
  CheckFamilies families;
  for (const Settings* s : going) {
    const dyndns::Provider* provider = ProviderOf(*s);
    families.ipv4 = families.ipv4 || s->ipv4;
    families.ipv6 = families.ipv6 ||
                    (s->ipv6 && provider != nullptr && provider->v6 != dyndns::V6Style::kNone);
  }
  return families;
}

std::vector<dyndns::Job> PlanAccount(Settings& s, const std::vector<std::string>& names,
                                     const dyndns::Sent& current, std::int64_t now,
                                     dyndns::Due& due) {
  dyndns::AdoptFamilyState(s.held, s.state, names, s.fingerprint, s.account);
  due = dyndns::Due::kNo;
  std::vector<dyndns::Job> jobs =
      dyndns::PlanJobs(*ProviderOf(s), names, current, s.held, s.account, now, s.refresh_days, due);
  // A name added to a list whose address is otherwise current: the log
  // says the settings changed, as it does for any other edit.
  if (due == dyndns::Due::kAddressChanged && !current.ipv4.empty() &&
      current.ipv4 == s.state.last_address && s.state.accepted_for != s.fingerprint) {
    due = dyndns::Due::kSettingsChanged;
  }
  return jobs;
}

}  // namespace qvr
