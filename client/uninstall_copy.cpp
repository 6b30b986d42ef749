#include "uninstall_copy.h"

#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "client/contract.h"
#include "platform/win32/owned.h"
#include "paths.h"
#include "uninstall.h"
#include "uninstall_verdict.h"

namespace qvr {

using platform::win32::UniqueHandle;
using platform::win32::UniqueLocal;

namespace {

// The copy's folder: this prefix and a random name, below the temporary
// folder.
constexpr char kCopyFolderPrefix[] = "QVR-uninstall-";
// The uninstaller ends as soon as it has the copy's outcome; one that has
// not ended by then is not ending.
constexpr DWORD kParentEndBoundMs = 30000;
constexpr DWORD kMaxPath = 32767;

std::string TempFolder() {
  char temp[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) return {};
  std::string path(temp, n);
  if (path.back() != '\\') path += '\\';
  return path;
}

bool RandomName(std::string& name) {
  unsigned char bytes[16];
  if (!RtlGenRandom(bytes, sizeof bytes)) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  name = kCopyFolderPrefix;
  for (unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return true;
}

// Full access for the system and for the owner this process gives what it
// makes (the user, or the Administrators group when elevated), for nobody
// else and nothing from the parent: the temporary folder may be open to
// others (an unelevated process of the same user, or every user in the
// system's one), and a program started from a folder loads DLLs from it.
bool OwnerOnlyAccess(UniqueLocal<PSECURITY_DESCRIPTOR>& descriptor) {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return false;
  UniqueHandle token(raw_token);
  alignas(TOKEN_OWNER) unsigned char buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_OWNER)];
  DWORD size = 0;
  if (!::GetTokenInformation(token.Get(), TokenOwner, buffer, sizeof buffer, &size)) return false;
  UniqueLocal<char*> owner;
  if (!::ConvertSidToStringSidA(reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner, owner.Put())) {
    return false;
  }
  const std::string sddl =
      std::string("D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;") + owner.Get() + ")";
  return ::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                descriptor.Put(), nullptr) != FALSE;
}

// A folder of this process's own, made new (never one that was there), with
// a name nobody can guess beforehand.
std::string MakePrivateFolder() {
  const std::string temp = TempFolder();
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  if (temp.empty() || !OwnerOnlyAccess(descriptor)) return {};
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::string name;
    if (!RandomName(name)) return {};
    const std::string folder = temp + name;
    if (::CreateDirectoryA(folder.c_str(), &attributes)) return folder;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The argument after `name`, or nothing.
const char* ValueOf(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (lstrcmpiA(argv[i], name) == 0) return argv[i + 1];
  }
  return nullptr;
}

// The path the system started `process` from, in the same form for the
// installed program and for its copy.
std::string ImagePath(HANDLE process) {
  std::string image(kMaxPath, '\0');
  DWORD length = kMaxPath;
  if (!::QueryFullProcessImageNameA(process, 0, image.data(), &length)) return {};
  image.resize(length);
  return image;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

bool SameText(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

bool ReadFileData(const std::string& path, std::string& data) {
  UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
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
  const std::string folder = OwnFolder();
  const std::string temp = TempFolder();
  return !temp.empty() && folder.size() > temp.size() &&
         SameText(folder.substr(0, temp.size()), temp) &&
         folder.compare(temp.size(), sizeof kCopyFolderPrefix - 1, kCopyFolderPrefix) == 0 &&
         folder.find('\\', temp.size()) == std::string::npos;
}

}  // namespace

std::string InstallFolder() { return FolderOf(ImagePath(::GetCurrentProcess())); }

bool StartUninstallCopy(const std::string& folder, bool quiet, UniqueHandle& verdict) {
  const std::string exe = OwnExePath();
  const std::string copy_folder = MakePrivateFolder();
  if (exe.empty() || copy_folder.empty()) return false;
  const std::string copy = copy_folder + "\\" + kClientExe;
  bool started = false;
  if (::CopyFileA(exe.c_str(), copy.c_str(), TRUE)) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Held by the copy alone once this program ends: the system deletes the
    // file when the copy ends, where it honours that for a program's image.
    UniqueHandle image(::CreateFileA(copy.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     &inherit, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    HANDLE raw_self = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(),
                      &raw_self, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0);
    UniqueHandle self(raw_self);
    // Only the reading end outlives this function here: once the copy has
    // the writing end, its end is the pipe's end.
    UniqueHandle verdict_read;
    UniqueHandle verdict_write;
    const bool pipe = MakeVerdictPipe(verdict_read, verdict_write);
    char system[MAX_PATH] = {};
    const UINT system_length = ::GetSystemDirectoryA(system, MAX_PATH);
    if (image && self && pipe && system_length > 0 && system_length < MAX_PATH) {
      std::string line = Quoted(copy) + " " + kUninstallCopySwitch + " -parent " +
                         std::to_string(reinterpret_cast<std::uintptr_t>(self.Get())) + " " +
                         kVerdictSwitch + " " +
                         std::to_string(reinterpret_cast<std::uintptr_t>(verdict_write.Get())) +
                         " -folder " + Quoted(folder) + (quiet ? " -quiet" : "");
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      if (quiet) {
        // The report goes where this program's would have gone.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
      }
      PROCESS_INFORMATION process{};
      // Its working folder is the system's, so that it holds neither folder.
      started = ::CreateProcessA(copy.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 system, &startup, &process) != FALSE;
      if (started) {
        UniqueHandle process_handle(process.hProcess);
        UniqueHandle thread_handle(process.hThread);
        verdict = std::move(verdict_read);
      }
    }
    if (!started && !image) ::DeleteFileA(copy.c_str());
  }
  // On failure the file goes as `image` closes, before the folder.
  if (!started) {
    ::RemoveDirectoryA(copy_folder.c_str());
  }
  return started;
}

bool ConfirmInstall(int argc, char** argv, ConfirmedInstall& install, std::string& why) {
  const char* parent_text = ValueOf(argc, argv, "-parent");
  const char* folder_text = ValueOf(argc, argv, "-folder");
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
  const std::string folder = folder_text;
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
  if (!parked.empty() && ::GetFileAttributesA(parked.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // A read-only install's program stays read-only when moved.
    (void)::SetFileAttributesA(parked.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Scheduled otherwise, before the copy's folder (ScheduleCopyRemoval).
    if (!::DeleteFileA(parked.c_str())) {
      (void)::MoveFileExA(parked.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    return;
  }
  // Not moved (the temporary folder is on another volume): the file and
  // then the folder, when nothing else is in it, go now.
  if (::DeleteFileA((install.folder + "\\" + install.exe_name).c_str())) {
    (void)::RemoveDirectoryA(install.folder.c_str());
  }
}

void ScheduleCopyRemoval() {
  if (!RunsInCopyFolder()) return;
  // In this order: the folder is empty by the time its turn comes.
  (void)::MoveFileExA(OwnExePath().c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  (void)::MoveFileExA(OwnFolder().c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace qvr
