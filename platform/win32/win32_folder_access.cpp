// The install folder's own access list. The client runs as a service under
// the local system account from this folder; a folder that took its parent's
// access (below a drive root: every authenticated user may add and change
// files) would let any user replace the program that system runs. The list
// is given to CreateDirectory itself, so the folder never exists with
// another one, not even for a moment.
#include "platform/win32/win32_files.h"

#include "platform/win32/windows_api.h"
#undef CreateDirectory

#include <sddl.h>

#include "platform/win32/owned.h"

namespace platform::win32 {

// Protected (P): nothing comes from the parent. Object and container inherit
// (OICI): everything created below gets the same. FA = FILE_ALL_ACCESS;
// 0x1200a9 = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE.
const char kProgramFilesAccess[] =
    "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

Error Win32Files::CreateProtectedDirectory(std::string_view path) {
  // The 9x family has no access control; its CreateDirectory ignores the
  // attributes and the conversion does not exist there.
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) && version.dwPlatformId != VER_PLATFORM_WIN32_NT)
    return CreateDirectory(path);

  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kProgramFilesAccess, SDDL_REVISION_1,
                                                            descriptor.Put(), nullptr))
    return GetLastError();
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  const std::string p(path);
  if (!CreateDirectoryA(p.c_str(), &attributes)) return GetLastError();
  return err::kSuccess;
}

}  // namespace platform::win32
