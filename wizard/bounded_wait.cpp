#include "wizard/bounded_wait.h"

#include "platform/platform.h"
#include "toolkit/application.h"

namespace wizard {

bool WaitUntil(std::uint64_t bound_ms, std::uint32_t poll_ms, const std::function<bool()>& done) {
  platform::SystemInfo& system = platform::Current().system();
  const std::uint64_t start = system.TickCount();
  for (;;) {
    toolkit::Application::Instance().ProcessMessages();
    system.Sleep(poll_ms);
    if (done()) return true;
    if (system.TickCount() - start >= bound_ms) return false;
  }
}

}  // namespace wizard
