// The interfaces through which wizard, globals and toolkit reach the
// operating system. platform/win32 implements them with the real API,
// platform/sim with an in-memory Windows for tests.
//
// Conventions: every effectful call returns its Win32 error or COM result,
// captured where it happened; out-parameters are untouched on failure; no
// call throws.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_user_start.h"
#include "platform/native_ui.h"
#include "platform/types.h"
#include "platform/unique_handle.h"
#include "platform/win_macro_guard.h"

namespace platform {

class Registry;
class ServiceControl;
class Security;

// Traits of the interfaces' opaque handles: zero is "no handle", and the
// owner keeps the interface that opened the handle to close it with. The
// conversion is implicit so that an implementation hands out an owner as
// `out.Reset(handle, *this)`.
template <class Interface>
struct OpenedBy {
  OpenedBy() = default;
  OpenedBy(Interface& api) : opener(&api) {}
  static Handle Invalid() { return 0; }
  static bool IsValid(Handle h) { return h != 0; }
  void Close(Handle h) const;  // below, once the interfaces are complete

  Interface* opener = nullptr;
};
using UniqueRegKey = Unique<Handle, OpenedBy<Registry>>;
using UniqueScHandle = Unique<Handle, OpenedBy<ServiceControl>>;
using UniqueToken = Unique<Handle, OpenedBy<Security>>;

// ---------------------------------------------------------------- registry
class Registry {
 public:
  virtual ~Registry() = default;
  // Opens `path` below `parent` (a RegRoot value or an open key). With
  // `create`, a missing key is created (RegCreateKeyEx), else only opened
  // (RegOpenKeyEx). An empty path opens `parent` itself again.
  [[nodiscard]] virtual Error OpenKey(Handle parent, std::string_view path,
                                      std::uint32_t access, bool create,
                                      UniqueRegKey& out) = 0;
  // Type and size in bytes of a value (RegQueryValueEx without a buffer).
  [[nodiscard]] virtual Error QueryValueInfo(Handle key, std::string_view name,
                                             ValueType& type,
                                             std::uint32_t& size) = 0;
  // Type and data of a value; `data` is resized to what was read.
  [[nodiscard]] virtual Error QueryValue(Handle key, std::string_view name,
                                         ValueType& type,
                                         std::vector<std::uint8_t>& data) = 0;
  // REG_SZ with its terminating zero.
  [[nodiscard]] virtual Error SetStringValue(Handle key, std::string_view name,
                                             std::string_view text) = 0;
  // Any type and raw data (tests use it to prepare other types).
  [[nodiscard]] virtual Error SetValue(Handle key, std::string_view name,
                                       ValueType type,
                                       std::span<const std::uint8_t> data) = 0;
  [[nodiscard]] virtual Error DeleteValue(Handle key, std::string_view name) = 0;
  [[nodiscard]] virtual Error FlushKey(Handle key) = 0;
  virtual Error CloseKey(Handle key) = 0;
};

// ------------------------------------------------- service control manager
struct ServiceConfig {
  std::string name;
  std::string display_name;
  std::uint32_t desired_access = 0;
  std::uint32_t service_type = 0;
  std::uint32_t start_type = 0;
  std::uint32_t error_control = 0;
  std::string binary_path;
  // Load order group, tag, dependencies, account and password: none.
};

class ServiceControl {
 public:
  virtual ~ServiceControl() = default;
  // OpenSCManager(NULL, SERVICES_ACTIVE_DATABASE, access).
  [[nodiscard]] virtual Error OpenManager(std::uint32_t access, UniqueScHandle& out) = 0;
  [[nodiscard]] virtual Error OpenService(Handle manager, std::string_view name,
                                          std::uint32_t access, UniqueScHandle& out) = 0;
  [[nodiscard]] virtual Error CreateService(Handle manager, const ServiceConfig& config,
                                            UniqueScHandle& out) = 0;
  [[nodiscard]] virtual Error QueryStatus(Handle service, ServiceState& state) = 0;
  // ControlService; `state` receives the status the manager returned.
  [[nodiscard]] virtual Error Control(Handle service, std::uint32_t control,
                                      ServiceState& state) = 0;
  [[nodiscard]] virtual Error Delete(Handle service) = 0;
  // StartService with no arguments.
  [[nodiscard]] virtual Error Start(Handle service) = 0;
  // The registered binary path (QueryServiceConfig), for checks.
  [[nodiscard]] virtual Error QueryBinaryPath(Handle service, std::string& path) = 0;
  // The id of the process the service runs in (QueryServiceStatusEx); 0
  // while it is stopped.
  [[nodiscard]] virtual Error QueryProcessId(Handle service, std::uint32_t& process_id) = 0;
  virtual Error CloseHandle(Handle h) = 0;
};

// ------------------------------------------------------- top-level windows
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // FindWindow: class and caption compared without regard to case; 0 = none.
  virtual Handle FindTopLevel(std::string_view class_name, std::string_view caption) = 0;
  // SendMessageTimeout(SMTO_NORMAL): waits for the window to answer, at most
  // `timeout_ms`. kTimeout when it did not answer in time.
  [[nodiscard]] virtual Error SendMessageWait(Handle window, std::uint32_t message,
                                              std::uintptr_t wparam, std::intptr_t lparam,
                                              std::uint32_t timeout_ms,
                                              std::intptr_t& result) = 0;
};

// ------------------------------------------------------------------ shell
struct FolderBrowseRequest {
  Handle owner = 0;
  std::string prompt;
  std::string start_folder;  // selected when the browser opens
  bool new_folder_button = true;
  bool centred = true;
};

// The shell link object seen through IShellLinkA and IPersistFile: what the
// program writes. (Tests read links back through tests/support.)
class ShellLink {
 public:
  virtual ~ShellLink() = default;  // releases the interface
  [[nodiscard]] virtual HResult SetPath(std::string_view path) = 0;
  [[nodiscard]] virtual HResult SetDescription(std::string_view text) = 0;
  [[nodiscard]] virtual HResult SetArguments(std::string_view args) = 0;
  [[nodiscard]] virtual HResult SetIconLocation(std::string_view path, int index) = 0;
};
class PersistFile {
 public:
  virtual ~PersistFile() = default;  // releases the interface
  // IPersistFile::Save(name, remember). `name` is zero-terminated UTF-16.
  [[nodiscard]] virtual HResult Save(const char16_t* name, bool remember) = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  [[nodiscard]] virtual HResult InitializeCom() = 0;  // single-threaded apartment
  virtual void UninitializeCom() = 0;
  // ShellExecute; returns its instance value (> 32 = success).
  virtual std::intptr_t Execute(Handle owner, std::string_view verb, std::string_view file,
                                std::string_view parameters, std::string_view directory,
                                int show) = 0;
  // WinExec; returns its value (> 31 = success).
  virtual std::uint32_t Exec(std::string_view command_line, int show) = 0;
  // Starts a program or opens a document as the logged-on user at the
  // desktop (desktop_user_start.h): through the desktop's shell when this
  // process is elevated and that shell is there, else as Exec or Execute
  // would. Says which way it went.
  virtual DesktopUserStartResult StartForDesktopUser(const DesktopUserStart& request) = 0;
  // SHBrowseForFolder; false when cancelled. `chosen` is a file-system path
  // or, for a virtual folder, its parsing name; empty for an accepted folder
  // that has neither.
  virtual bool BrowseForFolder(const FolderBrowseRequest& request, std::string& chosen) = 0;
  // CoCreateInstance(CLSID_ShellLink, in-process, IID_IShellLinkA).
  [[nodiscard]] virtual HResult CreateShellLink(std::unique_ptr<ShellLink>& out) = 0;
  // QueryInterface(IID_IPersistFile) on a link made above.
  [[nodiscard]] virtual HResult QueryPersistFile(ShellLink& link,
                                                 std::unique_ptr<PersistFile>& out) = 0;
};

// ------------------------------------------------------------------ files
// The inheritance flags of an access entry, with Windows' values.
namespace ace {
inline constexpr std::uint8_t kObjectInherit = 0x1;     // passed on to files below
inline constexpr std::uint8_t kContainerInherit = 0x2;  // passed on to folders below
inline constexpr std::uint8_t kNoPropagate = 0x4;       // one level only
inline constexpr std::uint8_t kInheritOnly = 0x8;       // not for the object itself
inline constexpr std::uint8_t kInherited = 0x10;        // came from the parent
inline constexpr std::uint8_t kPassedOn = kObjectInherit | kContainerInherit;
}  // namespace ace

// One allow entry of a file's or folder's access list, in the terms the
// simulation keeps it and the tests read it back. Deny entries are not
// reported: whoever reads the list for safety judges without them, which can
// only make it stricter.
struct AccessEntry {
  std::string sid;         // "S-1-5-32-544"
  std::uint32_t mask = 0;  // the rights granted
  std::uint8_t flags = 0;  // ace::k...
  bool operator==(const AccessEntry&) const = default;
};
struct FolderAccess {
  std::string owner;                   // a SID; empty when the object has none (FAT)
  bool protected_from_parent = false;  // the parent's entries do not apply
  bool reparse_point = false;          // a link or junction, read as itself
  std::vector<AccessEntry> entries;    // the object's own first, then inherited ones
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool DirectoryExists(std::string_view path) = 0;
  virtual bool FileExists(std::string_view path) = 0;  // a file, not a directory
  // One level only: the parent must exist.
  [[nodiscard]] virtual Error CreateDirectory(std::string_view path) = 0;
  // The same, with the access of the system's program files folder instead
  // of the parent's: administrators and the local system account full
  // control, users read and execute, passed on to everything below. A
  // program that runs as the local system account from the folder must not
  // be replaceable by any user. Where the system has no access control (the
  // 9x family) the folder is a plain one.
  [[nodiscard]] virtual Error CreateProtectedDirectory(std::string_view path) = 0;
  // An empty folder.
  [[nodiscard]] virtual Error RemoveDirectory(std::string_view path) = 0;
  // The names of the files and folders directly in a folder, without "."
  // and "..", in no particular order.
  [[nodiscard]] virtual Error ListDirectory(std::string_view path,
                                            std::vector<std::string>& names) = 0;
  // Owner and allow entries of a file or folder as the system keeps them; a
  // link at the last name is read itself, never what it points to. Where
  // the system keeps no access lists (the 9x family) kCallNotImplemented.
  [[nodiscard]] virtual Error QueryAccess(std::string_view path, FolderAccess& access) = 0;
  // Makes an existing folder what CreateProtectedDirectory makes, in one
  // call: owner the Administrators group, the same protected list, passed
  // on to what is in it.
  [[nodiscard]] virtual Error SecureDirectory(std::string_view path) = 0;
  [[nodiscard]] virtual Error DeleteFile(std::string_view path) = 0;
  // Writes beside the target and then replaces it, so a failure never leaves
  // a half-written file in place of the old one. The file beside is always
  // made new: a file or link found under its name is never opened. A link
  // in the target's place is replaced, never followed.
  [[nodiscard]] virtual Error WriteFile(std::string_view path,
                                        std::span<const std::uint8_t> bytes) = 0;
  // The same, with the protected list of CreateProtectedDirectory as the
  // file's own instead of what its folder passes on.
  [[nodiscard]] virtual Error WriteProtectedFile(std::string_view path,
                                                 std::span<const std::uint8_t> bytes) = 0;
};

// ---------------------------------------- resources of the running program
class Resources {
 public:
  virtual ~Resources() = default;
  // FindResource/LoadResource/LockResource; the bytes stay valid for the life
  // of the process.
  [[nodiscard]] virtual Error Find(std::string_view name, std::string_view type,
                                   std::span<const std::uint8_t>& bytes) = 0;
};

// ------------------------------------------------------ the access token
class Security {
 public:
  virtual ~Security() = default;
  // kNoToken when the thread has no token of its own.
  [[nodiscard]] virtual Error OpenThreadToken(UniqueToken& out) = 0;
  [[nodiscard]] virtual Error OpenProcessToken(UniqueToken& out) = 0;
  // The token's group identifiers as strings ("S-1-5-32-544"), any attributes.
  [[nodiscard]] virtual Error TokenGroups(Handle token, std::vector<std::string>& sids) = 0;
  // The token's user as a string ("S-1-5-21-...").
  [[nodiscard]] virtual Error TokenUser(Handle token, std::string& sid) = 0;
  virtual Error CloseToken(Handle token) = 0;
};

// ----------------------------------------------------- system information
class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // GetVersionEx with an OSVERSIONINFO of size 148: dwPlatformId.
  [[nodiscard]] virtual Error PlatformId(std::uint32_t& id) = 0;
  virtual void Sleep(std::uint32_t ms) = 0;
  // Milliseconds since an arbitrary start (virtual in sim).
  virtual std::uint64_t TickCount() = 0;
  // MultiByteToWideChar(CP_ACP) of `ansi` plus its terminating zero into
  // `buffer` of `capacity` characters; `written` counts the zero too.
  // kInsufficientBuffer when it does not fit (the buffer is then unspecified).
  [[nodiscard]] virtual Error AnsiToWide(std::string_view ansi, char16_t* buffer,
                                         std::size_t capacity, std::size_t& written) = 0;
  // Full path of the running executable.
  virtual std::string ModulePath() = 0;
  // The current directory (used for "the root of the current drive").
  virtual std::string CurrentDirectory() = 0;
};

// ------------------------------------------------------- the whole system
class Platform {
 public:
  virtual ~Platform() = default;
  virtual Registry& registry() = 0;
  virtual ServiceControl& services() = 0;
  virtual WindowSystem& windows() = 0;
  virtual Shell& shell() = 0;
  virtual FileSystem& files() = 0;
  virtual Resources& resources() = 0;
  virtual Security& security() = 0;
  virtual SystemInfo& system() = 0;
  virtual NativeUi& ui() = 0;
};

template <>
inline void OpenedBy<Registry>::Close(Handle h) const {
  (void)opener->CloseKey(h);
}
template <>
inline void OpenedBy<ServiceControl>::Close(Handle h) const {
  (void)opener->CloseHandle(h);
}
template <>
inline void OpenedBy<Security>::Close(Handle h) const {
  (void)opener->CloseToken(h);
}

// The platform in use by this process. Set once at start-up (win32) or by
// each test (sim). Handle owners do not depend on it: they close through the
// interface that opened them.
Platform& Current();
void SetCurrent(Platform* platform);
// Whether a platform is installed; state that may be set before one is (the
// application title in a test) checks this instead of calling Current.
bool HasCurrent();

}  // namespace platform
