/*
 * Keeps, per host name and address family, what the server last accepted, and turns it into the
 * work of one update cycle. Hold and FindHeld maintain a flat record list, matching names without
 * regard to case. NameDue judges one name against the current address, the account fingerprint and
 * the refresh age; PlanJobs runs it over the list and groups the due names into Jobs through
 * Batches. AdoptFamilyState seeds the list once from the per-family State, and HeldRecordText and
 * ReadHeldRecord convert a record to and from its tab-separated stored line.
 */
#include "client/core/held_state.h"

#include "client/core/dyndns2.h"
#include "client/core/plain_text.h"

#include <tuple>

namespace qvr::dyndns {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;

// Current only with a non-empty held address equal to `address`: a record that knows only an id is
// never current, so its name stays due.
bool IsCurrent(const HeldRecord* record, std::string_view address) {
  return record != nullptr && !record->address.empty() && record->address == address;
}

// Returns the text before the next tab and advances `text` past it; the last field empties `text`,
// so any sixth field leaves text for the caller to see.
std::string_view NextField(std::string_view& text) {
  const auto tab = text.find('\t');
  const std::string_view field = text.substr(0, tab);
  text = tab == std::string_view::npos ? std::string_view{} : text.substr(tab + 1);
  return field;
}

// A field of ours: printable ASCII without blanks (names, addresses, ids).
bool IsPlainField(std::string_view field, std::size_t longest) {
  if (field.size() > longest) return false;
  for (char c : field) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace

const HeldRecord* FindHeld(const Held& held, std::string_view name, Family family) {
  for (const HeldRecord& record : held.records) {
    if (record.family == family && EqualsNoCase(record.name, name)) return &record;
  }
  return nullptr;
}

void Hold(Held& held, std::string_view name, Family family, std::string_view address,
          std::int64_t when, std::string_view id) {
  for (HeldRecord& record : held.records) {
    if (record.family == family && EqualsNoCase(record.name, name)) {
      record.address = std::string(address);
      record.when = when;
      if (!id.empty()) record.id = std::string(id);
      return;
    }
  }
  // Beyond kMaxHeldRecords a new name is not recorded, while names already held still update
  // above.
  if (held.records.size() >= kMaxHeldRecords) return;
  held.records.push_back({std::string(name), family, std::string(address), when, std::string(id)});
}

void AdoptFamilyState(Held& held, const State& state, const std::vector<std::string>& names,
                      std::uint64_t settings, std::uint64_t account) {
  // Runs only on an empty list, so adoption happens at most once and never overwrites per-name
  // records.
  if (!held.records.empty()) return;
  bool adopted = false;
  for (const auto& [family, address, accepted_for, when] :
       {std::tuple{Family::kIPv4, &state.last_address, state.accepted_for, state.last_update},
        std::tuple{Family::kIPv6, &state.last_address6, state.accepted_for6, state.last_update6}}) {
    // A family with no accepted address, or one accepted for other settings (for instance a host
    // list that since gained a name), adopts nothing and its names stay due.
    if (address->empty() || accepted_for != settings) continue;
    for (const std::string& name : names) Hold(held, name, family, *address, when, {});
    adopted = true;
  }
  // The account fingerprint is set only when something was adopted; otherwise held.account stays
  // as it was.
  if (adopted) held.account = account;
}

Due NameDue(const Held& held, std::string_view name, Family family, std::string_view address,
            std::uint64_t account, std::int64_t now, unsigned refresh_days) {
  const HeldRecord* record = FindHeld(held, name, family);
  // The order fixes the reason: a missing or different address reports kAddressChanged even when
  // the account changed too.
  if (!IsCurrent(record, address)) return Due::kAddressChanged;
  if (held.account != account) return Due::kSettingsChanged;
  if (refresh_days == 0) return Due::kNo;
  // As for the family state: a time from the future means the clock went
  // back, and one refresh too many costs less than a dropped host.
  const std::int64_t when = record->when;
  // With refresh_days 30 and when one day back, now - when = 86400 < 2592000, so not due; a time
  // more than a day ahead, or none at all (0 or less), forces a refresh.
  if (when <= 0 || (now > when && now - when >= static_cast<std::int64_t>(refresh_days) * kDay) ||
      (when > now && when - now > kDay)) {
    return Due::kRefresh;
  }
  return Due::kNo;
}

std::vector<Job> PlanJobs(const Provider& provider, const std::vector<std::string>& names,
                          const Sent& current, const Held& held, std::uint64_t account,
                          std::int64_t now, unsigned refresh_days, Due& why) {
  why = Due::kNo;
  // A provider without IPv6 support sees no IPv6 address, so no name is ever due in that family.
  const std::string ipv6 = provider.v6 == V6Style::kNone ? std::string() : current.ipv6;
  std::vector<std::string> due4;
  std::vector<std::string> due6;
  std::vector<std::string> due_either;
  for (const std::string& name : names) {
    const Due d4 = current.ipv4.empty()
                       ? Due::kNo
                       : NameDue(held, name, Family::kIPv4, current.ipv4, account, now, refresh_days);
    const Due d6 =
        ipv6.empty() ? Due::kNo : NameDue(held, name, Family::kIPv6, ipv6, account, now, refresh_days);
    // The first name due in any family sets `why`, its IPv4 reason taking precedence over its IPv6
    // one.
    if (why == Due::kNo) why = d4 != Due::kNo ? d4 : d6;
    if (d4 != Due::kNo) due4.push_back(name);
    if (d6 != Due::kNo) due6.push_back(name);
    if (d4 != Due::kNo || d6 != Due::kNo) due_either.push_back(name);
  }
  std::vector<Job> jobs;
  const auto add = [&](const std::vector<std::string>& due, const Sent& sent) {
    for (std::vector<std::string>& batch : Batches(due, provider.hosts_per_request)) {
      jobs.push_back(Job{std::move(batch), sent});
    }
  };
  // With both families in one request, a name due only for IPv6 still carries the current IPv4
  // address; with one family per request each job carries one address and leaves the other empty.
  if (provider.v6 != V6Style::kOnePerRequest) {
    add(due_either, Sent{current.ipv4, ipv6});
  } else {
    add(due4, Sent{current.ipv4, {}});
    add(due6, Sent{{}, ipv6});
  }
  return jobs;
}

Sent HeldByAll(const Held& held, const std::vector<std::string>& names, const Sent& current,
               std::uint64_t account) {
  Sent all;
  // A changed account or an empty list reports nothing held, so no family counts as accepted.
  if (held.account != account || names.empty()) return all;
  bool v4 = !current.ipv4.empty();
  bool v6 = !current.ipv6.empty();
  for (const std::string& name : names) {
    v4 = v4 && IsCurrent(FindHeld(held, name, Family::kIPv4), current.ipv4);
    v6 = v6 && IsCurrent(FindHeld(held, name, Family::kIPv6), current.ipv6);
  }
  if (v4) all.ipv4 = current.ipv4;
  if (v6) all.ipv6 = current.ipv6;
  return all;
}

std::int64_t OldestHeld(const Held& held, const std::vector<std::string>& names, Family family) {
  // Zero means no record found so far, and is what comes back when none of the names has a record
  // in `family`.
  std::int64_t oldest = 0;
  for (const std::string& name : names) {
    const HeldRecord* record = FindHeld(held, name, family);
    if (record != nullptr && (oldest == 0 || record->when < oldest)) oldest = record->when;
  }
  return oldest;
}

std::string HeldRecordText(const HeldRecord& record) {
  std::string text = record.family == Family::kIPv6 ? "6" : "4";
  text += '\t';
  text += std::to_string(record.when);
  text += '\t';
  text += record.address;
  text += '\t';
  text += record.name;
  if (!record.id.empty()) {
    text += '\t';
    text += record.id;
  }
  return text;
}

bool ReadHeldRecord(std::string_view text, HeldRecord& record) {
  const std::string_view family = NextField(text);
  const std::string_view when = NextField(text);
  const std::string_view address = NextField(text);
  const std::string_view name = NextField(text);
  const std::string_view id = NextField(text);
  // Leftover text means a sixth field; the family must be exactly "4" or "6".
  if (!text.empty() || (family != "4" && family != "6")) return false;
  // Eighteen decimal digits stay below the int64 maximum, so the loop below cannot overflow.
  if (when.empty() || when.size() > 18) return false;
  std::int64_t seconds = 0;
  for (char c : when) {
    if (!IsDigit(c)) return false;
    seconds = seconds * 10 + (c - '0');
  }
  // The address may be empty (a record known only by its id) and so may the id, but the name may
  // not.
  if (!IsPlainField(address, 64) || name.empty() || !IsPlainField(name, 255) ||
      !IsPlainField(id, 255)) {
    return false;
  }
  record = HeldRecord{std::string(name), family == "6" ? Family::kIPv6 : Family::kIPv4,
                      std::string(address), seconds, std::string(id)};
  return true;
}

}  // namespace qvr::dyndns
