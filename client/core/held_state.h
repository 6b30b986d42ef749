// What the server holds, record by record: the address each host name was
// last set to, per family, and what a protocol needs to find that record
// again (its ids). Kept so that a cycle sends only the names that are not
// current: a repeated unchanged update counts as abuse at some providers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/schedule.h"

namespace qvr::dyndns {

struct HeldRecord {
  std::string name;
  Family family = Family::kIPv4;
  std::string address;    // what the server accepted; empty: only the id is known
  std::int64_t when = 0;  // seconds since 1970 (UTC)
  std::string id;         // the protocol's handle on the record; empty for dyndns2
  bool operator==(const HeldRecord&) const = default;
};

// Every record, and the account they were accepted for: the fingerprint of
// the provider, server and credentials without the host list, so that a
// list that gains a name keeps what the others hold.
struct Held {
  std::vector<HeldRecord> records;
  std::uint64_t account = 0;
  bool operator==(const Held&) const = default;
};

// The most records kept; a list beyond it is no list a user typed.
inline constexpr std::size_t kMaxHeldRecords = 256;

const HeldRecord* FindHeld(const Held& held, std::string_view name, Family family);
// Sets (or adds) the record of `name` in `family`; the id stays where the
// new one is empty.
void Hold(Held& held, std::string_view name, Family family, std::string_view address,
          std::int64_t when, std::string_view id);

// State written before records were kept per name reads as "every name of
// the list has the accepted address" where it was accepted for exactly
// these settings (`settings`: the whole fingerprint, host list included), so
// that an upgrade sends nothing. Does nothing once records are kept.
void AdoptFamilyState(Held& held, const State& state, const std::vector<std::string>& names,
                      std::uint64_t settings, std::uint64_t account);

// Whether `name` needs `address` sent in `family`: not held (a new name),
// held for another account, another address, or past the refresh age.
Due NameDue(const Held& held, std::string_view name, Family family, std::string_view address,
            std::uint64_t account, std::int64_t now, unsigned refresh_days);

// One request's worth of work: the names, and the addresses they get.
struct Job {
  std::vector<std::string> names;
  Sent sent;
  bool operator==(const Job&) const = default;
};

// What a cycle sends: for each family the names it is due for, in the
// list's order, grouped the provider's way: a provider that takes both
// families together gets, for every name due in either, the whole current
// picture; one that takes a family at a time, a job per family with only the
// names due in it. Groups hold at most the provider's names per request.
// `why` is the first due name's reason.
std::vector<Job> PlanJobs(const Provider& provider, const std::vector<std::string>& names,
                          const Sent& current, const Held& held, std::uint64_t account,
                          std::int64_t now, unsigned refresh_days, Due& why);

// The families every name of the list now holds at `current` (for the
// values an older client reads: it sees an address accepted only when the
// whole list has it).
Sent HeldByAll(const Held& held, const std::vector<std::string>& names, const Sent& current,
               std::uint64_t account);
// The oldest update among the list's records of `family` at `address`.
std::int64_t OldestHeld(const Held& held, const std::vector<std::string>& names, Family family);

// The stored form: one text per record, "4|6 <tab> time <tab> address <tab>
// name [<tab> id]". A text that does not read so is dropped (that name is
// then sent once more), never guessed at.
std::string HeldRecordText(const HeldRecord& record);
bool ReadHeldRecord(std::string_view text, HeldRecord& record);

}  // namespace qvr::dyndns
