// Update cycles on a thread of their own, so that neither the window nor the
// service's control handler ever waits for the network. The thread sleeps on
// events, never on a poll: stop, "run now", an edit of the settings key (a
// cycle within seconds), a change of the computer's addresses (a cycle within
// a minute), or the next due time.
#pragma once

#include "platform/win32/windows_api.h"

#include <memory>

#include "platform/win32/owned.h"
#include "client/windows/update_cycle.h"

namespace qvr {

inline constexpr LPARAM kCycleStarting = 1;
inline constexpr LPARAM kStateWritten = 2;

class UpdateLoop {
 public:
  // Posts `message` to `notify` (when given) before every cycle with
  // kCycleStarting as its lparam, after it with lparam 0 and the cycle's
  // CycleResult as its wparam, and with kStateWritten when another process
  // (the service) wrote its state into the settings.
  UpdateLoop(const CycleContext& context, HWND notify, UINT message);
  ~UpdateLoop();  // stops as Stop does
  UpdateLoop(const UpdateLoop&) = delete;
  UpdateLoop& operator=(const UpdateLoop&) = delete;

  bool Start();
  // Runs a cycle now (after the settings changed).
  void WakeNow();
  // Asks the thread to end and waits at most `wait_ms` for it: a cycle in
  // the middle of a request is left to the process's end rather than holding
  // up a stop.
  void Stop(DWORD wait_ms);

 private:
  // What the thread uses: on the heap, so that a thread still inside a
  // request when the loop is given up never reads freed memory.
  struct Shared {
    CycleContext context;
    HWND notify;
    UINT message;
    platform::win32::UniqueHandle stop;
    platform::win32::UniqueHandle wake;
  };
  static DWORD WINAPI Run(LPVOID shared);

  std::unique_ptr<Shared> shared_;
  platform::win32::UniqueHandle thread_;
};

}  // namespace qvr
