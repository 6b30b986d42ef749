#include "client/uninstall/uninstall_copy.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "client/contract.h"
#include "common/command_line.h"
#include "common/path_text.h"
#include "client/windows/link_probe.h"
#include "client/windows/private_folder.h"
#include "platform/win32/owned.h"
#include "client/windows/paths.h"
#include "client/windows/wide_text.h"
#include "client/uninstall/uninstall.h"
#include "client/uninstall/copy_exit_code.h"

namespace qvr {

using platform::win32::UniqueHandle;

namespace {

// The copy's folder: this prefix and a random name, below the temporary
// folder.
constexpr wchar_t kCopyFolderPrefix[] = L"QVR-uninstall-";
// The uninstaller ends as soon as it has the copy's outcome; one that has
// not ended by then is not ending.
constexpr DWORD kParentEndBoundMs = 30000;
constexpr DWORD kMaxPath = 32767;

// The temporary folder in its long form (a short name such as ADMINI~1
// spelt out, as the copy's own path shows it), with trailing backslash.
std::wstring TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring path(kMaxPath, L'\0');
  const DWORD length = ::GetLongPathNameW(temp, path.data(), kMaxPath);
  if (length == 0 || length >= kMaxPath) {
    path.assign(temp, n);
  } else {
    path.resize(length);
  }
  if (path.back() != L'\\') path += L'\\';
  return path;
}

// The value after `name` on this program's command line, read wide: a
// folder outside the ANSI code page would not survive the narrow one.
std::string WideValueOf(const char* name) {
  int count = 0;
  platform::win32::UniqueLocal<wchar_t**> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!arguments) return {};
  const wchar_t* value = common::ValueAfter(count, arguments.Get(), name);
  return value ? NarrowPath(value) : std::string{};
}

// Which file a handle is open on, whatever its name.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity&) const = default;
};

bool IdentityOf(HANDLE file, FileIdentity& identity, DWORD& attributes, DWORD& names) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) return false;
  identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
              information.nFileIndexLow};
  attributes = information.dwFileAttributes;
  names = information.nNumberOfLinks;
  return true;
}

// Writes the running program's file into `copy`, a name new in the held
// folder, and tells which file was written.
bool WriteCopy(const std::wstring& copy, FileIdentity& written) {
  const std::wstring source = OwnExePathWide();
  if (source.empty()) return false;
  UniqueHandle in(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  UniqueHandle out(::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!in || !out) return false;
  std::string buffer(1 << 16, '\0');
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(in.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      return false;
    }
    if (read == 0) break;
    DWORD wrote = 0;
    if (!::WriteFile(out.Get(), buffer.data(), read, &wrote, nullptr) || wrote != read) {
      return false;
    }
  }
  DWORD attributes = 0;
  DWORD names = 0;
  return ::FlushFileBuffers(out.Get()) && IdentityOf(out.Get(), written, attributes, names);
}

// The copy as it is to run: opened again, denying writing and renaming to
// everyone while open, and found to be the file written (no link, no other
// name). `run_path` is the path the handle resolves to, the one to start.
UniqueHandle OpenWrittenCopy(const std::wstring& copy, const FileIdentity& written,
                             std::wstring& run_path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Held by the copy alone once this program ends: the system deletes the
  // file when the copy ends, where it honours that for a program's image.
  UniqueHandle image(::CreateFileW(copy.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                   &inherit, OPEN_EXISTING,
                                   FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr));
  FileIdentity opened;
  DWORD attributes = 0;
  DWORD names = 0;
  if (!image || !IdentityOf(image.Get(), opened, attributes, names) || !(opened == written) ||
      (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) || names != 1) {
    return image;  // closing it deletes what was opened, the copy's own name
  }
  run_path = FinalPathOf(image.Get());
  return image;
}

// The path the system started `process` from, in the same form for the
// installed program and for its copy.
std::string ImagePath(HANDLE process) {
  std::wstring image(kMaxPath, L'\0');
  DWORD length = kMaxPath;
  if (!::QueryFullProcessImageNameW(process, 0, image.data(), &length)) return {};
  image.resize(length);
  return NarrowPath(image);
}

std::string FolderOf(const std::string& path) { return std::string(common::FolderOf(path)); }

bool SameText(const std::string& a, const std::string& b) {
  return SamePath(WidenUtf8(a), WidenUtf8(b));
}

bool ReadFileData(const std::string& path, std::string& data) {
  UniqueHandle file(::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > (64 << 20)) return false;
  data.assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  return ::ReadFile(file.Get(), data.data(), static_cast<DWORD>(data.size()), &read, nullptr) &&
         read == data.size();
}

bool SameContents(const std::string& a, const std::string& b) {
  std::string data_a, data_b;
  return ReadFileData(a, data_a) && ReadFileData(b, data_b) && data_a == data_b;
}

// True when this program runs from a folder StartUninstallCopy made.
bool RunsInCopyFolder() {
  const std::wstring exe = OwnExePathWide();
  const std::wstring temp = TempFolder();
  const std::wstring_view folder = common::FolderOf(exe);
  if (temp.empty() || folder.size() <= temp.size()) return false;
  return SamePath(folder.substr(0, temp.size()), temp) &&
         folder.compare(temp.size(), std::size(kCopyFolderPrefix) - 1, kCopyFolderPrefix) == 0 &&
         folder.find(L'\\', temp.size()) == std::wstring_view::npos;
}

}  // namespace

std::string InstallFolder() { return FolderOf(ImagePath(::GetCurrentProcess())); }

bool StartUninstallCopy(const std::string& folder, bool quiet, UniqueHandle& exit_code) {
  // Held here until the copy has started, and by the copy (inherited) while
  // it runs: nobody can swap the folder the copy is written to, started
  // from, and parks the installed program in.
  HeldFolder copy_folder;
  if (!MakeHeldFolder(TempFolder(), kCopyFolderPrefix, /*inheritable=*/true, copy_folder)) {
    return false;
  }
  const std::wstring copy = copy_folder.path + L"\\" + WidenUtf8(kClientExe);
  FileIdentity written;
  std::wstring run_path;
  UniqueHandle image;
  bool started = false;
  if (WriteCopy(copy, written)) image = OpenWrittenCopy(copy, written, run_path);
  if (image && !run_path.empty()) {
    HANDLE raw_self = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(),
                      &raw_self, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0);
    UniqueHandle self(raw_self);
    // Only the reading end outlives this function here: once the copy has
    // the writing end, its end is the pipe's end.
    UniqueHandle exit_code_read;
    UniqueHandle exit_code_write;
    const bool pipe = MakeExitCodePipe(exit_code_read, exit_code_write);
    wchar_t system[MAX_PATH] = {};
    const UINT system_length = ::GetSystemDirectoryW(system, MAX_PATH);
    if (self && pipe && system_length > 0 && system_length < MAX_PATH) {
      const std::string arguments =
          std::string(kUninstallCopySwitch) + " " + kParentSwitch + " " +
          std::to_string(reinterpret_cast<std::uintptr_t>(self.Get())) + " " + kExitCodePipeSwitch +
          " " + std::to_string(reinterpret_cast<std::uintptr_t>(exit_code_write.Get())) + " " +
          kFolderSwitch + " " + common::QuotedArgument(folder) +
          (quiet ? std::string(" ") + kQuietSwitch : std::string());
      std::wstring line = common::QuotedCommandLine(run_path, WidenUtf8(arguments));
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      if (quiet) {
        // The report goes where this program's would have gone.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
      }
      PROCESS_INFORMATION process{};
      // Started by the path its held file resolves to, not by the one it
      // was written to. Its working folder is the system's, so that it
      // holds neither folder.
      started = ::CreateProcessW(run_path.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, system, &startup, &process) != FALSE;
      if (started) {
        UniqueHandle process_handle(process.hProcess);
        UniqueHandle thread_handle(process.hThread);
        exit_code = std::move(exit_code_read);
      }
    }
  }
  if (!started) {
    // The file goes as `image` closes; one not opened again goes by name,
    // in the folder still held.
    if (!image) (void)::DeleteFileW(copy.c_str());
    image.Reset();
    const std::wstring path = copy_folder.path;
    copy_folder.handle.Reset();
    ::RemoveDirectoryW(path.c_str());
  }
  return started;
}

bool ConfirmInstall(int argc, char** argv, ConfirmedInstall& install, std::string& why) {
  const char* parent_text = common::ValueAfter(argc, argv, kParentSwitch);
  const char* folder_text = common::ValueAfter(argc, argv, kFolderSwitch);
  if (!parent_text || !folder_text || !*folder_text) {
    why = "not started by the uninstaller";
    return false;
  }
  // Inherited from the installed program, and this copy's to close; a
  // number that names no process is left alone.
  const auto number = static_cast<std::uintptr_t>(std::strtoull(parent_text, nullptr, 10));
  HANDLE given = reinterpret_cast<HANDLE>(number);
  UniqueHandle parent(::GetProcessId(given) != 0 ? given : nullptr);
  const std::string image = parent ? ImagePath(parent.Get()) : std::string{};
  if (image.empty()) {
    why = "not started by the uninstaller";
    return false;
  }
  const std::string folder = WideValueOf(kFolderSwitch);
  const std::string own_exe = OwnExePath();
  if (!SameText(FolderOf(image), folder) || SameText(FolderOf(own_exe), folder)) {
    why = "the folder is not the uninstaller's";
    return false;
  }
  // The uninstaller keeps running until it has this copy's outcome: its
  // file is readable, only not deletable.
  if (!SameContents(image, own_exe)) {
    why = "the program there is not this one";
    return false;
  }
  install.folder = folder;
  install.exe_name = image.substr(folder.size() + 1);
  install.parent = std::move(parent);
  return true;
}

std::string ParkingPath(const std::string& exe_name) {
  // Beside the copy's own file, under another name; the folder is this
  // copy's alone (see MakePrivateFolder).
  return RunsInCopyFolder() ? OwnFolder() + "\\uninstalled-" + exe_name : std::string{};
}

void RemoveUninstallerFile(const ConfirmedInstall& install, const std::string& parked) {
  if (::WaitForSingleObject(install.parent.Get(), kParentEndBoundMs) != WAIT_OBJECT_0) return;
  const std::wstring parked_path = WidePath(parked);
  if (!parked.empty() && ::GetFileAttributesW(parked_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // A read-only install's program stays read-only when moved.
    (void)::SetFileAttributesW(parked_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Scheduled otherwise, before the copy's folder (ScheduleCopyRemoval).
    if (!::DeleteFileW(parked_path.c_str())) {
      (void)::MoveFileExW(parked_path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    return;
  }
  // Not moved (the temporary folder is on another volume): the file and
  // then the folder, when nothing else is in it, go now.
  if (::DeleteFileW(WidePath(install.folder + "\\" + install.exe_name).c_str())) {
    (void)::RemoveDirectoryW(WidePath(install.folder).c_str());
  }
}

void ScheduleCopyRemoval() {
  if (!RunsInCopyFolder()) return;
  // In this order: the folder is empty by the time its turn comes.
  (void)::MoveFileExW(WidePath(OwnExePath()).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  (void)::MoveFileExW(WidePath(OwnFolder()).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace qvr
