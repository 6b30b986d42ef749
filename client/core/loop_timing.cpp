/*
 * Works out the loop's deadlines: Debounce holds a deadline that moves with each event,
 * NextCycleDue adds a cycle's wait, and WaitUntil turns a deadline into a bounded wait.
 */
#include "client/core/loop_timing.h"

#include <algorithm>

namespace qvr {

void Debounce::Note(std::uint64_t now) {
  if (due_ == kNoDeadline) first_ = now;
  // With quiet 500 and latest 3000, notes at 0 and 2800 give 3000, not 3300.
  due_ = std::min(now + quiet_, first_ + latest_);
}

std::uint64_t NextCycleDue(std::uint64_t now, unsigned wait_minutes) {
  const unsigned minutes = wait_minutes != 0 ? wait_minutes : kDefaultCycleWaitMinutes;
  return now + minutes * 60ull * 1000ull;
}

std::uint32_t WaitUntil(std::uint64_t now, std::uint64_t deadline) {
  if (deadline <= now) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(deadline - now, kLongestWaitMs));
}

}  // namespace qvr
