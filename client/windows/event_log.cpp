#include "client/windows/event_log.h"

#include <windows.h>

#include "client/contract.h"
#include "client/windows/event_log_file.h"
#include "client/windows/paths.h"
#include "client/windows/wide_text.h"
#include "common/log_line.h"
#include "common/path_text.h"
#include "platform/win32/local_time.h"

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
  const std::wstring_view own_folder = common::FolderOf(exe);
  if (!own_folder.empty()) {
    Keep(std::wstring(own_folder));
    if (g_paths->path[0] != L'\0' && CanWriteEventLog(g_paths->path)) return TRUE;
  }
  // No right to write beside the program (a protected program folder): the
  // user's own log.
  const std::wstring folder = UsersLogFolder(/*create=*/true);
  if (folder.empty()) return TRUE;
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
  // An event is cut at this length, as the log always has done: a line
  // stays within 1 KiB.
  constexpr std::size_t kLongestEvent = 960;
  const std::string_view text(event);
  const std::string line = common::LogLine(platform::win32::LocalClockTime(),
                                           text.substr(0, kLongestEvent));
  ChoosePaths();
  if (!g_paths || g_paths->path[0] == L'\0') return;
  AppendToEventLog(g_paths->path, g_paths->old_path, line);
}

}  // namespace qvr
