/*
 * Gives the installer's waits a pacer that handles pending messages before each sleep, and runs
 * those waits through the platform's shared polling loop.
 */
#include "wizard/bounded_wait.h"

#include "platform/platform.h"
#include "toolkit/application.h"

namespace wizard {

std::uint64_t PumpingPacer::Now() { return platform::Current().system().TickCount(); }

void PumpingPacer::Pause(std::uint32_t ms) {
  toolkit::Application::Instance().ProcessMessages();
  platform::Current().system().Sleep(ms);
}

bool WaitUntil(std::uint64_t bound_ms, std::uint32_t poll_ms, const std::function<bool()>& done) {
  PumpingPacer pacer;
  return platform::PollUntil(pacer, bound_ms, poll_ms, done);
}

}  // namespace wizard
