// When the update loop runs its next cycle: the wait a cycle names, the
// settling of bursts of edits and address changes, and the nearest of these
// deadlines as a wait the system takes. Milliseconds of a monotonic clock;
// free of the system's headers, so that the arithmetic is tested natively.
#pragma once

#include <cstdint>

namespace qvr {

// A deadline that is not set.
inline constexpr std::uint64_t kNoDeadline = ~0ull;
// What a cycle that names no wait is followed by.
inline constexpr unsigned kDefaultCycleWaitMinutes = 1;
// The longest single wait: one below the system's "infinite".
inline constexpr std::uint32_t kLongestWaitMs = 0xFFFFFFFEu;

// A deadline that each new event pushes out to `quiet` after it, but never
// beyond `latest` after the first.
class Debounce {
 public:
  Debounce(std::uint64_t quiet, std::uint64_t latest) : quiet_(quiet), latest_(latest) {}
  void Note(std::uint64_t now);
  std::uint64_t due() const { return due_; }
  void Clear() { due_ = kNoDeadline; }

 private:
  std::uint64_t quiet_;
  std::uint64_t latest_;
  std::uint64_t first_ = 0;
  std::uint64_t due_ = kNoDeadline;
};

// When the next cycle falls due after one that ended at `now` and asked for
// `wait_minutes` (0: the default).
std::uint64_t NextCycleDue(std::uint64_t now, unsigned wait_minutes);

// The wait from `now` until the nearest deadline, 0 when it has passed,
// never the system's "infinite".
std::uint32_t WaitUntil(std::uint64_t now, std::uint64_t deadline);

}  // namespace qvr
