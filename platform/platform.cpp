#include "platform/platform.h"

#include <cstdlib>

namespace platform {
namespace {
Platform* g_current = nullptr;
}

Platform& Current() {
  if (g_current == nullptr) std::abort();  // a programming error, not a runtime state
  return *g_current;
}
void SetCurrent(Platform* platform) { g_current = platform; }
bool HasCurrent() { return g_current != nullptr; }

}  // namespace platform
