#include "event_log.h"

#include <windows.h>
#include <shlobj.h>

#include "client/contract.h"
#include "platform/win32/owned.h"
#include "paths.h"

namespace qvr {

using platform::win32::UniqueHandle;

namespace {

// Opens (creating when missing) a log for appending. Append-only access makes
// every write land at the current end of file, so lines from two processes
// never overwrite each other.
UniqueHandle OpenForAppend(const char* path) {
  return UniqueHandle(::CreateFileA(path, FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The path, chosen once: a plain buffer rather than a std::string, since a
// cycle abandoned at a stop may still log while the statics are torn down.
INIT_ONCE g_chosen = INIT_ONCE_STATIC_INIT;
char g_path[MAX_PATH * 2] = {};

BOOL CALLBACK Choose(PINIT_ONCE, PVOID, PVOID*) {
  const std::string beside = InOwnFolder(kEventLogFile);
  if (beside.size() < sizeof g_path && OpenForAppend(beside.c_str())) {
    lstrcpynA(g_path, beside.c_str(), sizeof g_path);
    return TRUE;
  }
  // No right to write beside the program (a protected program folder): the
  // user's own log, in a folder of the product's below local app data.
  char local[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local))) {
    lstrcpynA(g_path, beside.c_str(), sizeof g_path);
    return TRUE;
  }
  const std::string folder = std::string(local) + "\\" + kProductName;
  ::CreateDirectoryA(folder.c_str(), nullptr);
  const std::string own = folder + "\\" + kEventLogFile;
  lstrcpynA(g_path, (own.size() < sizeof g_path ? own : beside).c_str(), sizeof g_path);
  return TRUE;
}

const char* ChosenPath() {
  ::InitOnceExecuteOnce(&g_chosen, Choose, nullptr, nullptr);
  return g_path;
}

}  // namespace

std::string EventLogPath() { return ChosenPath(); }

void LogEvent(const char* event) {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  // wsprintfA writes at most 1024 characters; the event is cut well before.
  char line[1025];
  const int n = ::wsprintfA(line, "%04u-%02u-%02u %02u:%02u:%02u %.960s\r\n", t.wYear, t.wMonth,
                            t.wDay, t.wHour, t.wMinute, t.wSecond, event);
  if (n <= 0) return;
  const DWORD size = static_cast<DWORD>(n);
  UniqueHandle file = OpenForAppend(ChosenPath());
  if (!file) return;
  DWORD written = 0;
  ::WriteFile(file.Get(), line, size, &written, nullptr);
}

}  // namespace qvr
