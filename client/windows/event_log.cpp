#include "client/windows/event_log.h"

#include <windows.h>
#include <shlobj.h>

#include "client/contract.h"
#include "client/windows/event_log_file.h"
#include "client/windows/paths.h"

namespace qvr {

namespace {

// The paths, chosen once: plain buffers rather than std::strings, since a
// cycle abandoned at a stop may still log while the statics are torn down.
INIT_ONCE g_chosen = INIT_ONCE_STATIC_INIT;
char g_path[MAX_PATH * 2] = {};
char g_old_path[MAX_PATH * 2] = {};

void Keep(const std::string& folder) {
  const std::string log = folder + "\\" + kEventLogFile;
  const std::string old = folder + "\\" + kOldEventLogFile;
  if (old.size() >= sizeof g_old_path) return;
  lstrcpynA(g_path, log.c_str(), sizeof g_path);
  lstrcpynA(g_old_path, old.c_str(), sizeof g_old_path);
}

BOOL CALLBACK Choose(PINIT_ONCE, PVOID, PVOID*) {
  const std::string beside = OwnFolder();
  Keep(beside);
  if (g_path[0] != '\0' && CanWriteEventLog(g_path)) return TRUE;
  // No right to write beside the program (a protected program folder): the
  // user's own log, in a folder of the product's below local app data.
  char local[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local))) {
    return TRUE;
  }
  const std::string folder = std::string(local) + "\\" + kProductName;
  ::CreateDirectoryA(folder.c_str(), nullptr);
  Keep(folder);
  return TRUE;
}

void ChoosePaths() { ::InitOnceExecuteOnce(&g_chosen, Choose, nullptr, nullptr); }

}  // namespace

std::string EventLogPath() {
  ChoosePaths();
  return g_path;
}

void LogEvent(const char* event) {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  // wsprintfA writes at most 1024 characters; the event is cut well before.
  char line[1025];
  const int n = ::wsprintfA(line, "%04u-%02u-%02u %02u:%02u:%02u %.960s\r\n", t.wYear, t.wMonth,
                            t.wDay, t.wHour, t.wMinute, t.wSecond, event);
  if (n <= 0) return;
  ChoosePaths();
  if (g_path[0] == '\0') return;
  AppendToEventLog(g_path, g_old_path, std::string_view(line, static_cast<std::size_t>(n)));
}

}  // namespace qvr
