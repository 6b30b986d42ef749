// A tiny program the platform tests start:
//   -service       runs under the service control manager until stopped
//   -marker PATH   writes PATH (proof that it ran) and exits
#include <windows.h>

#include <cstring>

namespace {

// Set once by ServiceMain and used by every status report, including the ones made from Handler.
SERVICE_STATUS_HANDLE g_status_handle = nullptr;
SERVICE_STATUS g_status{};
HANDLE g_stop = nullptr;

// Fills in the whole status on each call. Only the running state accepts stop. The pending states
// get a 3000 ms wait hint, while running and stopped get 0.
void Report(DWORD state) {
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  g_status.dwWin32ExitCode = NO_ERROR;
  g_status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 3000;
  SetServiceStatus(g_status_handle, &g_status);
}

DWORD WINAPI Handler(DWORD control, DWORD, LPVOID, LPVOID) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      Report(SERVICE_STOP_PENDING);
      // Reports stop-pending first and then wakes ServiceMain, which reports stopped after it
      // closes the event.
      SetEvent(g_stop);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      SetServiceStatus(g_status_handle, &g_status);
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPSTR*) {
  // An own-process service: the manager ignores the name.
  g_status_handle = RegisterServiceCtrlHandlerExA("", Handler, nullptr);
  if (g_status_handle == nullptr) return;
  // Manual-reset and created unsignalled, so the wait below lasts until a stop control signals it.
  g_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Without the event there is nothing to wait on, so the service reports stopped straight away.
  if (g_stop == nullptr) {
    g_status.dwWin32ExitCode = GetLastError();
    Report(SERVICE_STOPPED);
    return;
  }
  Report(SERVICE_RUNNING);
  WaitForSingleObject(g_stop, INFINITE);
  CloseHandle(g_stop);
  g_stop = nullptr;
  Report(SERVICE_STOPPED);
}

int WriteMarker(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Exit codes are 3 when the file cannot be created, 4 when the write fails and 0 on success;
  // main uses 1 and 2 for its own failures.
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, "ran", 3, &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "-service") == 0) {
    char name[] = "";
    const SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    // Blocks until the service has stopped; returns 1 if the dispatcher call itself fails.
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
  }
  if (argc >= 3 && std::strcmp(argv[1], "-marker") == 0) return WriteMarker(argv[2]);
  return 2;
}
