#include "client/windows/update_loop.h"

#include <algorithm>
#include <string>
#include <vector>

#include "client/core/account_clock.h"
#include "client/core/accounts.h"
#include "client/core/loop_timing.h"
#include "client/core/provider_pacing.h"
#include "client/windows/address_watch.h"
#include "client/windows/event_log.h"
#include "client/windows/settings.h"
#include "client/windows/settings_watch.h"
#include "client/windows/system_message.h"
#include "client/windows/update_cycle.h"

namespace qvr {
namespace {

// A dialog writes several values one after the other: the cycle waits for
// them to settle, yet acts on an edit within seconds however many follow.
constexpr ULONGLONG kEditQuietMs = 2000;
constexpr ULONGLONG kEditLatestMs = 8000;
// A new network needs a moment (lease, routes, name servers) before the
// address it gives is worth checking; a flapping link still gets its check
// within a minute.
constexpr ULONGLONG kAddressQuietMs = 15000;
constexpr ULONGLONG kAddressLatestMs = 60000;

ULONGLONG Now() { return ::GetTickCount64(); }

}  // namespace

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
  // The watches belong to this thread: a key's notification ends with the
  // thread that asked for it (before Windows 8), and both end with the loop.
  SettingsWatch settings;
  (void)settings.EditSeen();  // learns the settings the first cycle reads
  AddressWatch addresses;
  Debounce edited(kEditQuietMs, kEditLatestMs);
  Debounce moved(kAddressQuietMs, kAddressLatestMs);
  // Each account at its own pace; the providers' limits across all cycles.
  AccountClock clock;
  dyndns::ProviderPacing pacing;
  CycleContext context = shared->context;
  context.pacing = &pacing;
  std::vector<std::string> present;
  // The accounts edited since the last cycle, which the next one judges
  // again; a machine-wide edit (check pages, proxy) judges them all.
  std::vector<std::string> edited_accounts;
  bool edited_all = false;
  // The cycles write their state into the same key: only a change of the
  // edited values is an edit, and new settings deserve a try at once.
  const auto take_edit = [&] {
    const SettingsEdit edit = settings.EditSeen();
    if (!edit.any()) return;
    for (const std::string& name : edit.machine ? present : edit.accounts) {
      const LSTATUS forgotten = ForgetBackoff(name);
      if (forgotten != ERROR_SUCCESS) {
        LogEvent((name + ": the back-off could not be dropped: " +
                  SystemMessage(static_cast<DWORD>(forgotten))).c_str());
      }
    }
    edited_all = edited_all || edit.machine;
    edited_accounts.insert(edited_accounts.end(), edit.accounts.begin(), edit.accounts.end());
    edited.Note(Now());
  };

  bool run_all = true;
  for (;;) {
    const ULONGLONG now = Now();
    const bool edit_due = now >= edited.due();
    const bool address_due = now >= moved.due();
    if (run_all || now >= clock.Earliest() || edit_due || address_due) {
      // The cycle reads the settings as they are at its start, so an edit
      // seen before it is served; a change of addresses keeps its own
      // deadline, which lets a new network settle first.
      // The window saves its dialog and then wakes us: the edit is served
      // by this cycle, not by another one after the debounce.
      if (settings.event() && ::WaitForSingleObject(settings.event(), 0) == WAIT_OBJECT_0) {
        take_edit();
      }
      AccountPick pick;
      // A new network or Update now: every account checks (one check for
      // all of them); an edit: the accounts edited; and those due.
      pick.all = run_all || address_due || edited_all;
      pick.names = std::move(edited_accounts);
      pick.clock = &clock;
      pick.now = now;
      run_all = false;
      edited_all = false;
      edited_accounts.clear();
      edited.Clear();
      if (address_due) moved.Clear();
      if (shared->notify) ::PostMessageA(shared->notify, shared->message, 0, kCycleStarting);
      const AccountsRun run = RunAccounts(context, pick);
      std::vector<CycleResult> results;
      const ULONGLONG ended = Now();
      for (const AccountOutcome& account : run.ran) {
        results.push_back(account.outcome.result);
        clock.Ran(account.name, NextCycleDue(ended, account.outcome.wait_minutes));
      }
      present = run.present;
      clock.Keep(present);
      if (shared->notify) {
        ::PostMessageA(shared->notify, shared->message, static_cast<WPARAM>(OnceExitCode(results)), 0);
      }
      // The key appears with the first settings saved.
      if (!settings.watching()) take_edit();
      continue;
    }

    // A watch that cannot be had takes no slot; its index is then one the
    // wait never returns.
    constexpr DWORD kNone = 4;
    HANDLE events[kNone] = {shared->stop.Get(), shared->wake.Get()};
    DWORD count = 2;
    const DWORD settings_index = settings.event() ? count++ : kNone;
    if (settings_index != kNone) events[settings_index] = settings.event();
    const DWORD address_index = addresses.event() ? count++ : kNone;
    if (address_index != kNone) events[address_index] = addresses.event();

    const ULONGLONG next = std::min({clock.Earliest(), edited.due(), moved.due()});
    const DWORD timeout = WaitUntil(now, next);
    const DWORD woke = ::WaitForMultipleObjects(count, events, FALSE, timeout);
    if (woke == WAIT_OBJECT_0) return 0;
    if (woke == WAIT_OBJECT_0 + 1) {
      run_all = true;
    } else if (woke == WAIT_OBJECT_0 + settings_index) {
      take_edit();
      // Not an edit: a cycle's state, shown at once (the service's result in
      // a window that leaves the cycles to it).
      if (shared->notify && edited.due() == kNoDeadline) {
        ::PostMessageA(shared->notify, shared->message, 0, kStateWritten);
      }
    } else if (woke == WAIT_OBJECT_0 + address_index) {
      addresses.Rearm();
      moved.Note(Now());
    } else if (woke == WAIT_FAILED) {
      // Not expected with handles of our own; still never a spin.
      if (::WaitForSingleObject(shared->stop.Get(), timeout) == WAIT_OBJECT_0) return 0;
    }
  }
}

}  // namespace qvr
