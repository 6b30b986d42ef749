#include "client/windows/event_log.h"

#include <windows.h>
#include <shlobj.h>

#include "client/contract.h"
#include "client/windows/event_log_file.h"
#include "client/windows/paths.h"
#include "client/windows/wide_text.h"

namespace qvr {

namespace {

// The paths, chosen once, wide and in their long-path form: plain buffers
// rather than std::wstrings, since a cycle abandoned at a stop may still log
// while the statics are torn down. The longest path the system has fits.
constexpr std::size_t kLongestPath = 32768;
INIT_ONCE g_chosen = INIT_ONCE_STATIC_INIT;
// From the process heap at the first use and never freed, so that the
// program file carries no room for them.
struct LogPaths {
  wchar_t path[kLongestPath];
  wchar_t old_path[kLongestPath];
  // As the user knows it (no long-path prefix), UTF-8, for the window.
  char shown[kLongestPath * 3];
};
LogPaths* g_paths = nullptr;

void Keep(const std::wstring& folder) {
  const std::wstring log = LongPathForm(folder + L"\\" + WidenUtf8(kEventLogFile));
  const std::wstring old = LongPathForm(folder + L"\\" + WidenUtf8(kOldEventLogFile));
  std::string shown;
  NarrowUtf8(folder + L"\\" + WidenUtf8(kEventLogFile), shown);
  if (old.size() >= kLongestPath || log.size() >= kLongestPath || shown.size() >= sizeof g_paths->shown) {
    g_paths->path[0] = L'\0';
    return;
  }
  lstrcpynW(g_paths->path, log.c_str(), static_cast<int>(kLongestPath));
  lstrcpynW(g_paths->old_path, old.c_str(), static_cast<int>(kLongestPath));
  lstrcpynA(g_paths->shown, shown.c_str(), static_cast<int>(sizeof g_paths->shown));
}

BOOL CALLBACK Choose(PINIT_ONCE, PVOID, PVOID*) {
  g_paths = static_cast<LogPaths*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(LogPaths)));
  if (!g_paths) return TRUE;
  const std::wstring exe = OwnExePathWide();
  const std::size_t slash = exe.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    Keep(exe.substr(0, slash));
    if (g_paths->path[0] != L'\0' && CanWriteEventLog(g_paths->path)) return TRUE;
  }
  // No right to write beside the program (a protected program folder): the
  // user's own log, in a folder of the product's below local app data.
  // SHGetFolderPath's buffer is MAX_PATH by its contract.
  wchar_t local[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local))) {
    return TRUE;
  }
  const std::wstring folder = std::wstring(local) + L"\\" + WidenUtf8(kProductName);
  ::CreateDirectoryW(LongPathForm(folder).c_str(), nullptr);
  Keep(folder);
  return TRUE;
}

void ChoosePaths() { ::InitOnceExecuteOnce(&g_chosen, Choose, nullptr, nullptr); }

}  // namespace

std::string EventLogPath() {
  ChoosePaths();
  return g_paths && g_paths->path[0] != L'\0' ? std::string(g_paths->shown) : std::string();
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
  if (!g_paths || g_paths->path[0] == L'\0') return;
  AppendToEventLog(g_paths->path, g_paths->old_path, std::string_view(line, static_cast<std::size_t>(n)));
}

}  // namespace qvr
