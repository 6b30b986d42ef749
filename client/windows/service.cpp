#include "client/windows/service.h"

#include <windows.h>

#include "client/contract.h"
#include "client/core/update_now_gate.h"
#include "client/windows/event_log.h"
#include "platform/win32/owned.h"
#include "client/windows/service_requests.h"
#include "client/windows/update_loop.h"

namespace qvr {

using platform::win32::UniqueHandle;

namespace {

// The control handler and the service thread share these; the manager calls
// the handler on the dispatcher thread.
SERVICE_STATUS_HANDLE g_status_handle = nullptr;
SERVICE_STATUS g_status{};
HANDLE g_stop_event = nullptr;
HANDLE g_update_now_event = nullptr;

constexpr DWORD kStopWaitHintMs = 3000;
// What a stop waits for a cycle in progress; less than the wait hint.
constexpr DWORD kLoopStopMs = 2000;

// Every report is whole: the manager refuses a status without the service
// type, and then never learns of the state. While a state is pending the
// checkpoint advances with each report, so the manager (and an installer
// waiting for the stop) sees progress rather than a hang; settled states
// carry none.
void Report(DWORD state, DWORD exit_code = NO_ERROR) {
  const bool settled = state == SERVICE_RUNNING || state == SERVICE_STOPPED;
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  g_status.dwWin32ExitCode = exit_code;
  g_status.dwCheckPoint = settled ? 0 : g_status.dwCheckPoint + 1;
  g_status.dwWaitHint = settled ? 0 : kStopWaitHintMs;
  ::SetServiceStatus(g_status_handle, &g_status);
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, LPVOID, LPVOID) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      Report(SERVICE_STOP_PENDING);
      ::SetEvent(g_stop_event);
      return NO_ERROR;
    case kUpdateNowControl:
      // The work is the service thread's: the handler only passes it on.
      if (g_update_now_event) ::SetEvent(g_update_now_event);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      ::SetServiceStatus(g_status_handle, &g_status);
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPSTR*) {
  g_status_handle = ::RegisterServiceCtrlHandlerExA(kServiceName, ControlHandler, nullptr);
  if (!g_status_handle) return;
  UniqueHandle stop(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle update_now(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
  if (!stop || !update_now) {
    Report(SERVICE_STOPPED, ::GetLastError());
    return;
  }
  g_stop_event = stop.Get();
  g_update_now_event = update_now.Get();
  Report(SERVICE_START_PENDING);
  LogEvent("service started");
  Report(SERVICE_RUNNING);
  {
    // The same cycles as the window's, on their own thread: a stop never
    // waits for the network longer than the loop's bound, which is inside
    // the wait hint.
    UpdateLoop loop(CycleContext{false, true}, nullptr, 0);
    loop.Start();
    const HANDLE events[] = {g_stop_event, g_update_now_event};
    UpdateNowGate gate;
    while (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
      // Any user's Update now: a cycle runs, sending only what is due. It
      // never lifts a stop the server caused, which is a change of the
      // machine's settings and an administrator's (the window does it, with
      // the rights to, before it asks). Requests beyond one a minute leave
      // no trace at all, not even a log line.
      if (!gate.Admit(::GetTickCount64())) continue;
      LogEvent("update now");
      loop.WakeNow();
    }
    loop.Stop(kLoopStopMs);
  }
  // The log line comes first: once STOPPED is reported the manager may end
  // the process, and an uninstaller waiting for STOPPED may delete the log.
  LogEvent("service stopped");
  g_stop_event = nullptr;
  g_update_now_event = nullptr;
  Report(SERVICE_STOPPED);
}

}  // namespace

int RunService() {
  char name[sizeof kServiceName];
  lstrcpynA(name, kServiceName, sizeof name);
  const SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return ::StartServiceCtrlDispatcherA(table) ? 0 : 1;
}

}  // namespace qvr
