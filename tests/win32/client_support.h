// Helpers for the client's tests under Wine: the built clients, a scratch
// folder per test, started processes, file and registry state. Raw Win32 on
// purpose (only the handle owners are shared): these tests check QVR20.exe
// itself, not our platform layer.
#pragma once

#include "platform/win32/owned.h"
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "client/contract.h"

namespace client_test {

// The project's owners for native handles; null, and for files
// INVALID_HANDLE_VALUE, mean "none".
using platform::win32::UniqueFindHandle;
using platform::win32::UniqueHandle;
using platform::win32::UniqueHkey;
using platform::win32::UniqueServiceHandle;

inline bool Valid(const UniqueHandle& h) { return static_cast<bool>(h); }

// What the installer and the client agree on.
using qvr::kCaptionPrefix;
using qvr::kClientExe;
using qvr::kEventLogFile;
using qvr::kProgramGroup;
using qvr::kProgramGroupLinks;
using qvr::kReadmeFile;
using qvr::kServiceName;
using qvr::kServiceSwitch;
using qvr::kShutdownMessage;
using qvr::kUninstallKey;
using qvr::kUninstallSwitch;
using qvr::kWindowClass;

// The build passes Unix paths; Wine shows the Unix root as drive Z:.
inline std::string FromBuild(const char* unix_path) {
  std::string path = std::string("Z:") + unix_path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}
inline std::string ClientV221() { return FromBuild(QVR_TEST_CLIENT_EXE); }
inline std::string ClientV216() { return FromBuild(QVR_TEST_CLIENT_V216_EXE); }

inline bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Paths and command lines here are UTF-8 (plain ASCII for most tests), so
// that a test may name folders beyond the ANSI code page.
inline std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

inline std::string ReadAll(const std::string& path) {
  std::string data;
  UniqueHandle f(::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  if (!Valid(f)) return data;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(f.Get(), buffer, sizeof buffer, &n, nullptr) && n > 0) data.append(buffer, n);
  return data;
}

inline void WriteAll(const std::string& path, const std::string& data) {
  UniqueHandle f(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(Valid(f)) << path;
  DWORD n = 0;
  ASSERT_TRUE(::WriteFile(f.Get(), data.data(), static_cast<DWORD>(data.size()), &n, nullptr));
}

// The event names of Events.log, in order; fails the test on a line that
// lacks the "YYYY-MM-DD HH:MM:SS " stamp or its CR LF.
inline std::vector<std::string> LogEvents(const std::string& path) {
  std::vector<std::string> events;
  const std::string text = ReadAll(path);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "unterminated line in " << path;
    if (end == std::string::npos) break;
    const std::string line = text.substr(pos, end - pos);
    const bool stamped = line.size() > 20 && line[4] == '-' && line[7] == '-' && line[10] == ' ' &&
                         line[13] == ':' && line[16] == ':' && line[19] == ' ' &&
                         std::all_of(line.begin(), line.begin() + 19, [](char c) {
                           return (c >= '0' && c <= '9') || c == '-' || c == ':' || c == ' ';
                         });
    EXPECT_TRUE(stamped) << "line without time stamp: " << line;
    events.push_back(line.size() > 20 ? line.substr(20) : line);
    pos = end + 2;
  }
  return events;
}

// The names in a folder, without "." and "..", in the order listed.
inline std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  UniqueFindHandle found(::FindFirstFileA((dir + "\\*").c_str(), &entry));
  if (found.Get() == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(found.Get(), &entry));
  return names;
}

// A fresh folder below %TEMP% whose name has a blank, removed with its files.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> counter{0};
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "QVR client test " + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(counter++);
    ::CreateDirectoryA(path_.c_str(), nullptr);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    WIN32_FIND_DATAA entry;
    UniqueFindHandle found(::FindFirstFileA((path_ + "\\*").c_str(), &entry));
    if (found.Get() != INVALID_HANDLE_VALUE) {
      do {
        ::DeleteFileA(File(entry.cFileName).c_str());
      } while (::FindNextFileA(found.Get(), &entry));
    }
    ::RemoveDirectoryA(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  // Copies a built client in under the client's file name; returns its path.
  std::string AddClient(const std::string& built) const {
    const std::string exe = File(kClientExe);
    EXPECT_TRUE(::CopyFileA(built.c_str(), exe.c_str(), FALSE)) << built << " " << ::GetLastError();
    return exe;
  }

 private:
  std::string path_;
};

// A folder below the temporary folder named with characters outside the
// ANSI code page ("Дом 家"), made and removed (with what is in it, one level
// of subfolders deep) by wide calls. path() is UTF-8.
class UnicodeScratchFolder {
 public:
  UnicodeScratchFolder() {
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    wide_ = std::wstring(temp) + L"QVR \u0414\u043e\u043c \u5bb6 " + std::to_wstring(::GetCurrentProcessId()) +
            L"-" + std::to_wstring(counter++);
    EXPECT_TRUE(::CreateDirectoryW(wide_.c_str(), nullptr)) << ::GetLastError();
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide_.c_str(), -1, nullptr, 0, nullptr, nullptr);
    path_.assign(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide_.c_str(), -1, path_.data(), n, nullptr, nullptr);
  }
  UnicodeScratchFolder(const UnicodeScratchFolder&) = delete;
  UnicodeScratchFolder& operator=(const UnicodeScratchFolder&) = delete;
  ~UnicodeScratchFolder() { Remove(wide_, 1); }
  const std::string& path() const { return path_; }
  const std::wstring& wide() const { return wide_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  std::string AddClient(const std::string& built) const {
    const std::string exe = File(kClientExe);
    EXPECT_TRUE(::CopyFileW(Wide(built).c_str(), Wide(exe).c_str(), FALSE)) << ::GetLastError();
    return exe;
  }

 private:
  static void Remove(const std::wstring& folder, int depth) {
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle found(::FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (found.Get() != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          if (depth > 0) Remove(path, depth - 1);
        } else {
          ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          ::DeleteFileW(path.c_str());
        }
      } while (::FindNextFileW(found.Get(), &entry));
    }
    ::RemoveDirectoryW(folder.c_str());
  }

  std::wstring wide_;
  std::string path_;
};

// A started program; waits for it (and kills it if it hangs) on destruction.
class Process {
 public:
  // `output`, when given, becomes the program's standard output.
  explicit Process(const std::string& command_line, HANDLE output = nullptr) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (output) {
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = output;
      si.hStdError = output;
      si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    }
    std::wstring mutable_line = Wide(command_line);
    PROCESS_INFORMATION pi{};
    const bool started = ::CreateProcessW(nullptr, mutable_line.data(), nullptr, nullptr,
                                          output != nullptr, 0, nullptr, nullptr, &si, &pi);
    EXPECT_TRUE(started) << command_line << " error " << ::GetLastError();
    if (!started) return;
    process_.Reset(pi.hProcess);
    UniqueHandle thread(pi.hThread);
    id_ = pi.dwProcessId;
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (process_ && ::WaitForSingleObject(process_.Get(), 5000) != WAIT_OBJECT_0) {
      ::TerminateProcess(process_.Get(), 99);
      ::WaitForSingleObject(process_.Get(), 5000);
    }
  }
  bool started() const { return static_cast<bool>(process_); }
  DWORD id() const { return id_; }
  // The exit code, or STILL_ACTIVE when it has not ended within the time.
  DWORD WaitExit(DWORD timeout_ms) const {
    if (!process_ || ::WaitForSingleObject(process_.Get(), timeout_ms) != WAIT_OBJECT_0) {
      return STILL_ACTIVE;
    }
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process_.Get(), &code);
    return code;
  }

 private:
  UniqueHandle process_;
  DWORD id_ = 0;
};

inline std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Looks for a top-level window of this class and caption owned by `pid`,
// at least once, and again every 50 ms until the time is up.
inline HWND WaitForWindow(const char* class_name, const char* caption, DWORD pid,
                          DWORD timeout_ms = 15000) {
  for (DWORD waited = 0;; waited += 50) {
    HWND window = nullptr;
    while ((window = ::FindWindowExA(nullptr, window, class_name, caption)) != nullptr) {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(window, &owner);
      if (owner == pid) return window;
    }
    if (waited >= timeout_ms) return nullptr;
    ::Sleep(50);
  }
}

inline std::string WindowText(HWND window) {
  char text[512] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

// The per-user Start-menu "Programs" folder.
inline std::string ProgramsFolder() {
  char path[MAX_PATH] = {};
  EXPECT_TRUE(SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, path)));
  return path;
}

inline bool KeyExists(HKEY root, const char* path) {
  HKEY key = nullptr;
  const bool opened = ::RegOpenKeyExA(root, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
  UniqueHkey owned(opened ? key : nullptr);
  return opened;
}

// Starts the service and waits up to ten seconds for RUNNING. Wine gives a
// service process ten seconds to reach its dispatcher; the first programs in
// a fresh prefix can take longer (font set-up), so a timed-out start is
// tried again.
inline bool StartAndWaitRunning(SC_HANDLE service) {
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    started = ::StartServiceA(service, 0, nullptr) != FALSE;
    if (!started && ::GetLastError() != ERROR_SERVICE_REQUEST_TIMEOUT) break;
  }
  EXPECT_TRUE(started) << "StartService error " << ::GetLastError();
  SERVICE_STATUS status{};
  for (int i = 0; i < 200; ++i) {
    if (::QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING) {
      return true;
    }
    ::Sleep(50);
  }
  return false;
}

// Stops and deletes the service when present and waits until it is gone.
inline void RemoveServiceIfPresent() {
  UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return;
  if (UniqueServiceHandle service{
          ::OpenServiceA(manager.Get(), kServiceName, SERVICE_ALL_ACCESS)}) {
    SERVICE_STATUS status{};
    ::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    for (int i = 0; i < 100 && ::QueryServiceStatus(service.Get(), &status) &&
                    status.dwCurrentState != SERVICE_STOPPED;
         ++i) {
      ::Sleep(50);
    }
    ::DeleteService(service.Get());
  }
  for (int i = 0; i < 100; ++i) {
    UniqueServiceHandle service(::OpenServiceA(manager.Get(), kServiceName, SERVICE_QUERY_STATUS));
    if (!service) break;
    ::Sleep(50);
  }
}

}  // namespace client_test
