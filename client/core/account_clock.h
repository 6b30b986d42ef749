// When each account's next cycle falls due, for the update loop: every
// account at its own pace (its interval, its back-off), the loop waking at
// the earliest of them. Milliseconds of a monotonic clock, as loop_timing.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvr {

class AccountClock {
 public:
  // The account ran and asked to be run again at `next`.
  void Ran(std::string_view name, std::uint64_t next);
  // Whether the account is due at `now`: past its time, or never run (an
  // account added since).
  bool Due(std::string_view name, std::uint64_t now) const;
  // Forgets the accounts not among `present` (removed ones).
  void Keep(const std::vector<std::string>& present);
  // The earliest time of all; kNoDeadline for none.
  std::uint64_t Earliest() const;

 private:
  struct Entry {
    std::string name;
    std::uint64_t next;
  };
  const Entry* Find(std::string_view name) const;
  std::vector<Entry> entries_;
};

// Which accounts one cycle runs: all of them (a start, Update now, a new
// network, a machine-wide edit), those named (edited ones), and those the
// clock finds due.
struct AccountPick {
  bool all = false;
  std::vector<std::string> names;
  const AccountClock* clock = nullptr;
  std::uint64_t now = 0;

  bool Picks(std::string_view name) const;
};

}  // namespace qvr
