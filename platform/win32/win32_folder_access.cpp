// The install folder's own access list. The client runs as a service under
// the local system account from this folder; a folder that took its parent's
// access (below a drive root: every authenticated user may add and change
// files) would let any user replace the program that system runs. The list
// is given to CreateDirectory itself, so the folder never exists with
// another one, not even for a moment.
//
// Measured with Wine 8: Wine keeps no access lists on files. Asked, it
// reports every file's owner as the account that runs the program
// (S-1-5-21-0-0-0-1000, the process token's user) and makes the list up from
// the Unix mode: the local system account and that owner full access, and
// "everyone" read and execute (0x1200a9) when others may read the folder,
// Modify and delete (0x1301ff) when they may write it (a mode of 1777 such as
// /tmp), nothing when they may not. A list given at creation only changes
// the mode (others lose all access); SetNamedSecurityInfo succeeds and
// changes nothing. Those answers are taken as they are: the owner is the
// administrator who runs the installer (judged as such by the caller), and a
// folder whose mode lets others write reads as writable by everyone.
#include "platform/win32/win32_files.h"

#include "platform/win32/windows_api.h"
#undef CreateDirectory

#include <aclapi.h>
#include <sddl.h>

#include "platform/win32/owned.h"
#include "platform/win32/write_beside.h"

namespace platform::win32 {

// Protected (P): nothing comes from the parent. Object and container inherit
// (OICI): everything created below gets the same. FA = FILE_ALL_ACCESS;
// 0x1200a9 = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE.
const char kProgramFilesAccess[] =
    "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

namespace {

// The same for a file of its own, and with the Administrators group as the
// owner for a folder made safe.
constexpr char kProtectedFileAccess[] = "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
constexpr char kSecuredFolder[] =
    "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// The 9x family has no access control; its calls ignore security attributes
// and the conversions do not exist there.
bool HasAccessControl() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return !GetVersionExA(&version) || version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

Error Descriptor(const char* text, UniqueLocal<PSECURITY_DESCRIPTOR>& descriptor) {
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(text, SDDL_REVISION_1,
                                                            descriptor.Put(), nullptr))
    return GetLastError();
  return err::kSuccess;
}

std::string SidText(PSID sid) {
  UniqueLocal<char*> text;
  if (sid == nullptr || !ConvertSidToStringSidA(sid, text.Put())) return "";
  return text.Get();
}

// Enabled for the life of the object where the token holds it: the right
// to take ownership of a folder whose list gives administrators nothing.
class EnabledPrivilege {
 public:
  explicit EnabledPrivilege(const char* name) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
      return;
    token_.Reset(token);
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueA(nullptr, name, &wanted.Privileges[0].Luid)) return;
    DWORD size = sizeof previous_;
    enabled_ = AdjustTokenPrivileges(token_.Get(), FALSE, &wanted, sizeof previous_, &previous_,
                                     &size) &&
               GetLastError() == ERROR_SUCCESS;
  }
  ~EnabledPrivilege() {
    if (enabled_) AdjustTokenPrivileges(token_.Get(), FALSE, &previous_, 0, nullptr, nullptr);
  }
  EnabledPrivilege(const EnabledPrivilege&) = delete;
  EnabledPrivilege& operator=(const EnabledPrivilege&) = delete;

 private:
  UniqueHandle token_;
  TOKEN_PRIVILEGES previous_{};
  bool enabled_ = false;
};

}  // namespace

Error Win32Files::CreateProtectedDirectory(std::string_view path) {
  if (!HasAccessControl()) return CreateDirectory(path);
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  if (Error e = Descriptor(kProgramFilesAccess, descriptor)) return e;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  const std::string p(path);
  if (!CreateDirectoryA(p.c_str(), &attributes)) return GetLastError();
  return err::kSuccess;
}

Error Win32Files::WriteProtectedFile(std::string_view path, std::span<const std::uint8_t> bytes) {
  if (!HasAccessControl()) return WriteFile(path, bytes);
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  if (Error e = Descriptor(kProtectedFileAccess, descriptor)) return e;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  return WriteBesideAndReplace(std::string(path), bytes, &attributes);
}

// Read through a handle opened on the name itself: a link or junction there
// is read as what it is, not as the folder it leads to.
Error Win32Files::QueryAccess(std::string_view path, FolderAccess& access) {
  if (!HasAccessControl()) return err::kCallNotImplemented;
  const std::string p(path);
  UniqueHandle object(CreateFileA(p.c_str(), READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
  if (!object) return GetLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(object.Get(), &info)) return GetLastError();

  PSID owner = nullptr;
  PACL dacl = nullptr;
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  const DWORD rc = GetSecurityInfo(object.Get(), SE_FILE_OBJECT,
                                   OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                   nullptr, &dacl, nullptr, descriptor.Put());
  if (rc != ERROR_SUCCESS) return rc;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor.Get(), &control, &revision)) return GetLastError();

  FolderAccess result;
  result.owner = SidText(owner);
  result.protected_from_parent = (control & SE_DACL_PROTECTED) != 0;
  result.reparse_point = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (dacl == nullptr) {
    // No list at all (FAT, or set so): everyone may do everything.
    result.entries.push_back({"S-1-1-0", GENERIC_ALL, ace::kPassedOn});
  }
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return GetLastError();
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    AccessEntry read;
    read.sid = SidText(reinterpret_cast<PSID>(&allowed->SidStart));
    if (read.sid.empty()) return GetLastError();
    read.mask = allowed->Mask;
    read.flags = static_cast<std::uint8_t>(
        header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE |
                            NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE | INHERITED_ACE));
    result.entries.push_back(std::move(read));
  }
  access = std::move(result);
  return err::kSuccess;
}

// Owner and list in one call; the entries the folder's contents took from
// it follow. A folder whose list gives administrators no right to change
// its owner is taken over with the privilege administrators hold for that.
Error Win32Files::SecureDirectory(std::string_view path) {
  if (!HasAccessControl()) return err::kSuccess;
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  if (Error e = Descriptor(kSecuredFolder, descriptor)) return e;
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorOwner(descriptor.Get(), &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted))
    return GetLastError();
  std::string p(path);
  const SECURITY_INFORMATION what =
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  DWORD rc = SetNamedSecurityInfoA(p.data(), SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr);
  if (rc == ERROR_ACCESS_DENIED) {
    const EnabledPrivilege take_ownership("SeTakeOwnershipPrivilege");
    rc = SetNamedSecurityInfoA(p.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner,
                               nullptr, nullptr, nullptr);
    // As the owner now, the list may be written.
    if (rc == ERROR_SUCCESS)
      rc = SetNamedSecurityInfoA(p.data(), SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr);
  }
  return rc;
}

}  // namespace platform::win32
