/*
 * Keeps one deadline per account name in a plain vector, matching names without regard to case.
 * Ran records a deadline, Due and Picks read it, Keep drops names no longer present, and Earliest
 * gives the time the loop wakes.
 */
#include "client/core/account_clock.h"

#include "client/core/accounts.h"
#include "client/core/loop_timing.h"

#include <utility>

namespace qvr {

const AccountClock::Entry* AccountClock::Find(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (SameAccountName(entry.name, name)) return &entry;
  }
  return nullptr;
}

// Updates the first entry whose name matches in any case; an unseen name is appended. Since only
// this method adds entries, each name has one entry.
void AccountClock::Ran(std::string_view name, std::uint64_t next) {
  for (Entry& entry : entries_) {
    if (SameAccountName(entry.name, name)) {
      entry.next = next;
      return;
    }
  }
  entries_.push_back(Entry{std::string(name), next});
}

bool AccountClock::Due(std::string_view name, std::uint64_t now) const {
  const Entry* entry = Find(name);
  // An unknown name counts as due, so an account added since the last cycle runs at once.
  return entry == nullptr || now >= entry->next;
}

// Rebuilds the list in its old order; the break keeps one entry even when a name appears twice in
// present.
void AccountClock::Keep(const std::vector<std::string>& present) {
  std::vector<Entry> kept;
  for (Entry& entry : entries_) {
    for (const std::string& name : present) {
      if (SameAccountName(entry.name, name)) {
        kept.push_back(std::move(entry));
        break;
      }
    }
  }
  entries_ = std::move(kept);
}

std::uint64_t AccountClock::Earliest() const {
  // With no entries this returns kNoDeadline.
  std::uint64_t earliest = kNoDeadline;
  for (const Entry& entry : entries_) {
    if (entry.next < earliest) earliest = entry.next;
  }
  return earliest;
}

bool AccountPick::Picks(std::string_view name) const {
  if (all) return true;
  for (const std::string& named : names) {
    if (SameAccountName(named, name)) return true;
  }
  // Without a clock, only all and the named accounts are picked.
  return clock != nullptr && clock->Due(name, now);
}

}  // namespace qvr
