// Every wait of the install sequence: a condition polled within a bound,
// with the window kept painted and responsive between polls.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/poll_pacer.h"

namespace wizard {

// The installer's pause: pending messages are handled first, then the
// system sleeps; the clock is the system's tick count.
class PumpingPacer : public platform::PollPacer {
 public:
  std::uint64_t Now() override;
  void Pause(std::uint32_t ms) override;
};

// Pumps messages, pauses `poll_ms`, then asks `done`; again and again until
// it holds (true) or `bound_ms` have passed since the call (false). The
// first answer comes after the first pause: a caller that can be done at
// once asks before it waits.
bool WaitUntil(std::uint64_t bound_ms, std::uint32_t poll_ms, const std::function<bool()>& done);

}  // namespace wizard
