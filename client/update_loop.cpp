/*
 * Runs update cycles on a worker thread. Each pass runs one cycle, posts its result to the given
 * window if there is one, then waits until the next cycle is due, a wake request arrives or a stop
 * is asked for. The constructor creates a manual-reset stop event and an auto-reset wake event in
 * state it shares with the thread. Start refuses to run unless both exist. WakeNow signals wake,
 * and Stop signals stop and then waits for the thread to end.
 */
#include "update_loop.h"

#include "update_cycle.h"

namespace qvr {

// A manual-reset stop stays signalled once set. The auto-reset wake clears itself when the wait
// returns, so one WakeNow causes one extra cycle.
UpdateLoop::UpdateLoop(const CycleContext& context, HWND notify, UINT message)
    : shared_(new Shared{context, notify, message,
                         platform::win32::UniqueHandle(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
                         platform::win32::UniqueHandle(::CreateEventA(nullptr, FALSE, FALSE, nullptr))}) {}

UpdateLoop::~UpdateLoop() { Stop(2000); }

bool UpdateLoop::Start() {
  if (!shared_ || !shared_->stop || !shared_->wake) return false;
  thread_.Reset(::CreateThread(nullptr, 0, Run, shared_.get(), 0, nullptr));
  return static_cast<bool>(thread_);
}

void UpdateLoop::WakeNow() {
  if (shared_ && shared_->wake) ::SetEvent(shared_->wake.Get());
}

void UpdateLoop::Stop(DWORD wait_ms) {
  if (!thread_) return;
  ::SetEvent(shared_->stop.Get());
  if (::WaitForSingleObject(thread_.Get(), wait_ms) == WAIT_OBJECT_0) {
    thread_.Reset();
    return;
  }
  // Still inside a request: what it uses stays allocated (and its events
  // open) until the process ends, which follows right after.
  (void)shared_.release();
  (void)thread_.Release();
}

DWORD WINAPI UpdateLoop::Run(LPVOID param) {
  const auto* shared = static_cast<const Shared*>(param);
  // Stop comes first, so WAIT_OBJECT_0 always means stop, even when both events are set. A wake or
  // a timeout returns any other value and runs another cycle.
  const HANDLE events[] = {shared->stop.Get(), shared->wake.Get()};
  for (;;) {
    const CycleOutcome outcome = RunCycle(shared->context);
    if (shared->notify) {
      ::PostMessageA(shared->notify, shared->message, static_cast<WPARAM>(outcome.result), 0);
    }
    // For example, 15 minutes gives 900000 ms. Zero minutes falls back to one minute, so the loop
    // never spins without waiting.
    DWORD wait_ms = outcome.wait_minutes * 60u * 1000u;
    if (wait_ms == 0) wait_ms = 60u * 1000u;
    if (::WaitForMultipleObjects(2, events, FALSE, wait_ms) == WAIT_OBJECT_0) return 0;
  }
}

}  // namespace qvr
