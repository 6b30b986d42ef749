// The clock and the pause of a bounded wait. A wait is a condition asked
// again and again, a pause apart, until it holds or its bound has passed;
// what happens in the pause is the waiter's: the installer keeps its window
// painted, the client's uninstaller just sleeps, and a test's simulated
// clock moves on.
#pragma once

#include <cstdint>

namespace platform {

class PollPacer {
 public:
  virtual ~PollPacer() = default;
  // Milliseconds on a clock that only moves forward.
  virtual std::uint64_t Now() = 0;
  virtual void Pause(std::uint32_t ms) = 0;
};

// Pauses `poll_ms`, then asks `done`; again and again until it holds (true)
// or `bound_ms` have passed since the call (false). The first answer comes
// after the first pause: a caller that can be done at once asks before it
// waits.
template <class Done>
bool PollUntil(PollPacer& pacer, std::uint64_t bound_ms, std::uint32_t poll_ms, Done done) {
  const std::uint64_t start = pacer.Now();
  for (;;) {
    pacer.Pause(poll_ms);
    if (done()) return true;
    if (pacer.Now() - start >= bound_ms) return false;
  }
}

}  // namespace platform
