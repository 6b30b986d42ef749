#include "client/uninstall/uninstall_steps.h"

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <string_view>
#include <vector>

#include "client/contract.h"
#include "client/windows/link_probe.h"
#include "client/windows/paths.h"
#include "client/core/path_links.h"
#include "client/core/wait_bounds.h"
#include "client/windows/wide_text.h"
#include "platform/service_ops.h"
#include "platform/win32/owned.h"
#include "platform/win32/win32_services.h"
#include "platform/win32/win32_windows.h"
#include "platform/window_close.h"

namespace qvr {

using platform::win32::UniqueFindHandle;
using platform::win32::UniqueHandle;

namespace {

// The bounds stand beside the installer's, with why they differ.
constexpr DWORD kAnswerTimeoutMs = uninstall_waits::kShutdownAnswerTimeoutMs;
constexpr DWORD kExitTimeoutMs = uninstall_waits::kClientExitBoundMs;
constexpr DWORD kServiceStopTimeoutMs = uninstall_waits::kServiceStopBoundMs;
constexpr DWORD kPollMs = uninstall_waits::kPollIntervalMs;

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The uninstaller's pause between polls: it has no window to keep painted.
class SleepingPacer : public platform::PollPacer {
 public:
  std::uint64_t Now() override { return ::GetTickCount64(); }
  void Pause(std::uint32_t ms) override { ::Sleep(ms); }
};

// Whether the process has ended, or, where it could not be opened, whether
// its window has gone.
bool Ended(HWND window, HANDLE process) {
  if (process) return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  return !::IsWindow(window);
}

// An interactive client keeps its files open (and would write Events.log
// again as it exits), so it must be gone before anything is removed: its
// process is waited for, not only its window. Any version's window is asked.
void CloseRunningClients(UninstallReport& report) {
  const std::string action = "Close the running Orvex QVR";
  platform::win32::Win32Windows windows;
  SleepingPacer pacer;
  const platform::WindowCloseBounds bounds{kAnswerTimeoutMs, kExitTimeoutMs, kPollMs};
  bool closed_any = false;
  // A few rounds: each closes one window; more than that means one refuses.
  for (int round = 0; round < 4; ++round) {
    HWND window = ::FindWindowA(kWindowClass, nullptr);
    if (!window) {
      if (closed_any) report.Done(action);
      else report.Note(action, "not running");
      return;
    }
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    switch (platform::CloseWindowWithin(windows, pacer, reinterpret_cast<platform::Handle>(window),
                                        kShutdownMessage, bounds,
                                        [&] { return Ended(window, process.Get()); })) {
      case platform::WindowCloseResult::kClosed: break;
      case platform::WindowCloseResult::kNoAnswer:
        return report.Failed(action, "it did not answer");
      case platform::WindowCloseResult::kDidNotExit:
        return report.Failed(action, "it did not exit");
    }
    closed_any = true;
  }
  report.Failed(action, "it did not exit");
}

void RemoveService(UninstallReport& report) {
  const std::string action = std::string("Remove the service ") + kServiceName;
  namespace access = platform::access;
  platform::win32::Win32Services services;
  const platform::NamedService service(
      services, kServiceName,
      {access::kScManagerConnect,
       access::kServiceStop | access::kServiceQueryStatus | access::kDelete});
  platform::ServiceState state{};
  if (const platform::Error error = service.QueryState(state)) {
    if (error == platform::err::kServiceDoesNotExist) return report.Absent(action);
    return report.Failed(action, error);
  }
  if (state != platform::ServiceState::kStopped) {
    // Its process, opened before the stop: a service reports STOPPED before
    // its process has ended, and until then the program file is in use and
    // could only go at the next restart.
    std::uint32_t process_id = 0;
    UniqueHandle process;
    if (service.QueryProcessId(process_id) == platform::err::kSuccess && process_id != 0) {
      process.Reset(::OpenProcess(SYNCHRONIZE, FALSE, process_id));
    }
    // The service writes its last log line before it reports STOPPED; waiting
    // for that keeps the log from coming back after it is deleted below.
    SleepingPacer pacer;
    const std::uint64_t start = pacer.Now();
    const platform::StopResult stop =
        platform::StopWithin(service, pacer, kServiceStopTimeoutMs, kPollMs);
    if (stop == platform::StopResult::kGone) return report.Done(action);
    const std::uint64_t waited = pacer.Now() - start;
    if (process && waited < kServiceStopTimeoutMs) {
      ::WaitForSingleObject(process.Get(), static_cast<DWORD>(kServiceStopTimeoutMs - waited));
    }
  }
  if (const platform::Error error = service.Delete()) {
    if (error == platform::err::kServiceDoesNotExist) return report.Done(action);
    if (error != platform::err::kServiceMarkedForDelete) return report.Failed(action, error);
  }
  report.Done(action);
}

void RemoveFile(UninstallReport& report, const std::string& action, const std::string& path) {
  if (::DeleteFileW(WidePath(path).c_str())) return report.Done(action);
  const DWORD error = ::GetLastError();
  if (IsMissing(error)) return report.Absent(action);
  report.Failed(action, error);
}

void RemoveFolder(UninstallReport& report, const std::string& action, const std::string& path) {
  if (::RemoveDirectoryW(WidePath(path).c_str())) return report.Done(action);
  const DWORD error = ::GetLastError();
  if (IsMissing(error)) return report.Absent(action);
  if (error == ERROR_DIR_NOT_EMPTY) return report.Note(action, "kept (not empty)");
  report.Failed(action, error);
}

void RemoveProgramGroup(UninstallReport& report) {
  // SHGetFolderPath's buffer is MAX_PATH by its contract.
  wchar_t programs[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs))) {
    return report.Failed("Remove the Start-menu group", "no Programs folder");
  }
  const std::string group = NarrowPath(programs) + "\\" + kProgramGroup;
  for (const char* link : kProgramGroupLinks) {
    RemoveFile(report, std::string("Remove the Start-menu link ") + link, group + "\\" + link);
  }
  RemoveFolder(report, std::string("Remove the Start-menu folder ") + kProgramGroup, group);
}

void RemoveUninstallEntry(UninstallReport& report) {
  const std::string action = "Remove the add/remove-programs entry";
  const LSTATUS result = ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  if (result == ERROR_SUCCESS) return report.Done(action);
  if (IsMissing(static_cast<DWORD>(result))) return report.Absent(action);
  report.Failed(action, static_cast<DWORD>(result));
}

// A key and everything below it, through the system's tree deletion. The key
// is opened for changing first, so that one this process may not change is
// reported as refused rather than left to how each system checks a tree.
LSTATUS DeleteKeyAndContents(HKEY parent, const char* path) {
  HKEY key = nullptr;
  LSTATUS result = ::RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WRITE | DELETE, &key);
  if (result != ERROR_SUCCESS) return result;
  result = ::RegDeleteTreeA(key, nullptr);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS) return result;
  return ::RegDeleteKeyA(parent, path);
}

// The settings, machine-wide and the user's; the vendor's key goes too
// when nothing else of the vendor's is left in it.
void RemoveSettings(UninstallReport& report) {
  const struct {
    HKEY root;
    const char* path;
    const char* action;
  } keys[] = {{HKEY_LOCAL_MACHINE, kMachineSettingsKey, "Remove the machine-wide settings"},
              {HKEY_CURRENT_USER, kSettingsKey, "Remove the user's settings"}};
  for (const auto& k : keys) {
    const LSTATUS result = DeleteKeyAndContents(k.root, k.path);
    if (result == ERROR_SUCCESS) {
      report.Done(k.action);
    } else if (IsMissing(static_cast<DWORD>(result))) {
      report.Absent(k.action);
    } else {
      report.Failed(k.action, static_cast<DWORD>(result));
    }
    const std::string vendor(k.path, std::string_view(k.path).rfind('\\'));
    (void)::RegDeleteKeyA(k.root, vendor.c_str());  // refused while not empty
  }
}

bool InUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// Pending removals run in the order they were asked for, so a folder asked
// for after its files is empty by then.
bool RemoveAtRestart(const std::string& path) {
  return ::MoveFileExW(WidePath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

// A read-only file is refused like one in use; it is ours to remove all the
// same. True when it was read-only and no longer is.
bool ClearReadOnly(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         ::SetFileAttributesW(wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

enum class Outcome { kGone, kAtRestart, kKept };

// Moves the running program's file to `park_at`: the system refuses to
// delete it while the program runs, yet lets it be renamed within its
// volume. ERROR_SUCCESS, a missing file's error, or ERROR_ACCESS_DENIED
// (it stays where it is, in use).
DWORD ParkRunningFile(const std::string& path, const std::string& park_at) {
  if (park_at.empty()) return ERROR_ACCESS_DENIED;
  if (::MoveFileExW(WidePath(path).c_str(), WidePath(park_at).c_str(), 0)) return ERROR_SUCCESS;
  const DWORD error = ::GetLastError();
  return IsMissing(error) ? error : ERROR_ACCESS_DENIED;
}

// Removes one of the install's files now, or, when a program holds it (or
// it is the running program and cannot be parked), at the next restart.
Outcome RemoveInstalledFile(UninstallReport& report, const std::string& action,
                            const std::string& path, bool running, const std::string& park_at) {
  DWORD error = ERROR_ACCESS_DENIED;
  if (running) {
    error = ParkRunningFile(path, park_at);
    if (error == ERROR_SUCCESS) {
      report.Done(action);
      return Outcome::kGone;
    }
    if (IsMissing(error)) {
      report.Absent(action);
      return Outcome::kGone;
    }
  } else {
    bool deleted = ::DeleteFileW(WidePath(path).c_str()) != FALSE;
    error = deleted ? ERROR_SUCCESS : ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && ClearReadOnly(path)) {
      deleted = ::DeleteFileW(WidePath(path).c_str()) != FALSE;
      error = deleted ? ERROR_SUCCESS : ::GetLastError();
    }
    if (deleted) {
      report.Done(action);
      return Outcome::kGone;
    }
    if (IsMissing(error)) {
      report.Absent(action);
      return Outcome::kGone;
    }
  }
  if (!InUse(error)) {
    report.Failed(action, error);
    return Outcome::kKept;
  }
  if (!RemoveAtRestart(path)) {
    report.Failed(action, ::GetLastError());
    return Outcome::kKept;
  }
  report.Note(action, running ? "at the next restart" : "at the next restart (in use)");
  return Outcome::kAtRestart;
}

// The names left in a folder, without "." and "..".
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  UniqueFindHandle found(::FindFirstFileW(WidePath(folder + "\\*").c_str(), &entry));
  if (!found) return names;
  do {
    const std::string name = NarrowPath(entry.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileW(found.Get(), &entry));
  return names;
}

// "C:" or "\\server\share": a folder an uninstall never removes.
bool IsRoot(const std::string& folder) {
  if (folder.size() == 2 && folder[1] == ':') return true;
  if (folder.rfind("\\\\", 0) != 0) return false;
  const size_t server_end = folder.find('\\', 2);
  return server_end == std::string::npos || folder.find('\\', server_end + 1) == std::string::npos;
}

// The log in the user's folder, by a handle on the name itself: a link
// there goes as a link, and one the system cannot open as itself stays.
void RemoveUsersLogFile(UninstallReport& report, const std::string& action,
                        const std::wstring& path) {
  OpenedName log =
      OpenNameItself(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!log.entry.exists) return report.Absent(action);
  if (log.entry.link && !log.link_itself) return report.Note(action, "kept (a link)");
  if (!log.handle) return report.Failed(action, log.error);
  if (!DeleteByHandle(log.handle.Get())) return report.Failed(action, ::GetLastError());
  report.Done(action);
}

// A window without the right to write beside the program logs in a folder
// of the product's below the user's local application data; the uninstall
// removes that log (and the folder, when nothing else is in it) for the
// user who runs it. That folder is the user's to change while this runs
// with administrator rights: it is held open without delete sharing while
// it is emptied (nobody can swap it, or a folder above it), and a link on
// the way to it, or in its place, is never followed.
void RemoveUsersOwnLog(UninstallReport& report) {
  const std::wstring named = UsersLogFolder(/*create=*/false);
  if (named.empty()) return;
  const std::string action = "Remove the user's log";
  const std::string folder_action = "Remove the folder " + NarrowPath(named);
  const std::wstring folder = LongFolderForm(named);
  const auto above = FoldersOnPath(folder);
  if (folder.empty() || !above) return report.Absent(action);
  OpenedName held = OpenNameItself(folder, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  switch (JudgeLogFolderRemoval(ProbePaths(*above), held.entry, held.link_itself)) {
    case LogFolderRemoval::kAbsent:
      return report.Absent(action);
    case LogFolderRemoval::kKeep:
      return report.Note(action, "kept (reached through a link)");
    case LogFolderRemoval::kKeepNotAFolder:
      return report.Note(action, "kept (not a folder)");
    case LogFolderRemoval::kRemoveLinkItself:
      if (!DeleteByHandle(held.handle.Get())) {
        return report.Failed(folder_action, ::GetLastError());
      }
      return report.Done(folder_action + " (a link; what it points to is kept)");
    case LogFolderRemoval::kRemove:
      break;
  }
  if (!held.handle) return report.Failed(action, held.error);
  RemoveUsersLogFile(report, action, folder + L"\\" + WidenUtf8(kEventLogFile));
  RemoveUsersLogFile(report, "Remove the user's old log",
                     folder + L"\\" + WidenUtf8(kOldEventLogFile));
  if (DeleteByHandle(held.handle.Get())) return report.Done(folder_action);
  const DWORD error = ::GetLastError();
  if (error == ERROR_DIR_NOT_EMPTY) return report.Note(folder_action, "kept (not empty)");
  report.Failed(folder_action, error);
}

}  // namespace

void RemoveRegistrations(UninstallReport& report) {
  CloseRunningClients(report);
  RemoveService(report);
  RemoveProgramGroup(report);
  RemoveUninstallEntry(report);
  RemoveSettings(report);
  RemoveUsersOwnLog(report);
}

// Only the names an install writes; other files there are the user's.
void RemoveInstalledFiles(UninstallReport& report, const std::string& folder,
                          const std::string& exe_name, const std::string& park_exe_at) {
  std::vector<std::string> at_restart;
  for (const std::string& name :
       {std::string(kReadmeFile), std::string(kEventLogFile), std::string(kOldEventLogFile),
        exe_name}) {
    const bool running = name == exe_name;
    if (RemoveInstalledFile(report, "Remove " + name, folder + "\\" + name, running,
                            park_exe_at) == Outcome::kAtRestart) {
      at_restart.push_back(name);
    }
  }
  const std::string action = "Remove the folder " + folder;
  if (IsRoot(folder)) return report.Note(action, "kept (a drive root)");
  bool only_ours_left = true;
  const std::vector<std::string> left = NamesIn(folder);
  for (const std::string& name : left) {
    bool ours = false;
    for (const std::string& scheduled : at_restart) {
      ours = ours || SamePath(WidenUtf8(name), WidenUtf8(scheduled));
    }
    only_ours_left = only_ours_left && ours;
  }
  if (!only_ours_left) return report.Note(action, "kept (not empty)");
  if (!left.empty()) {
    if (RemoveAtRestart(folder)) return report.Note(action, "at the next restart");
    return report.Failed(action, ::GetLastError());
  }
  RemoveFolder(report, action, folder);
}

void ShowReport(const UninstallReport& report, bool quiet) {
  const std::string& text = report.Text();
  if (quiet) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      // In the console's code page, as every console program's output.
      const std::string ansi = Utf8ToAnsi(text);
      ::WriteFile(out, ansi.data(), static_cast<DWORD>(ansi.size()), &written, nullptr);
    }
    return;
  }
  ::MessageBoxW(nullptr, WidenUtf8(text).c_str(), WidenUtf8(kProductName).c_str(),
                MB_OK | (report.AnyFailed() ? MB_ICONWARNING : MB_ICONINFORMATION));
}

}  // namespace qvr
