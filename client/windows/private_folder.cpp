#include "client/windows/private_folder.h"

#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>
#include <winternl.h>

namespace qvr {

using platform::win32::UniqueHandle;
using platform::win32::UniqueLocal;

namespace {

// The native call that makes a folder and opens it at once; Win32 has only
// CreateDirectory, which leaves a gap before the folder can be opened.
// ntdll is in every process: no library is loaded for it.
using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);
constexpr ULONG kCreateOnly = 2;                  // FILE_CREATE
constexpr ULONG kDirectory = 0x00000001;          // FILE_DIRECTORY_FILE
constexpr ULONG kSynchronous = 0x00000020;        // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kOpenLinkItself = 0x00200000;     // FILE_OPEN_REPARSE_POINT
constexpr NTSTATUS kNameTaken = static_cast<NTSTATUS>(0xC0000035);  // OBJECT_NAME_COLLISION

NtCreateFileCall NtCreateFileEntry() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<NtCreateFileCall>(
                     reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtCreateFile")))
               : nullptr;
}

// The native name of a full Win32 path: "\??\C:\..." or "\??\UNC\srv\...".
std::wstring NativeName(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + path.substr(4);
  if (path.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + path.substr(2);
  return L"\\??\\" + path;
}

bool RandomName(const wchar_t* prefix, std::wstring& name) {
  unsigned char bytes[16];
  if (!RtlGenRandom(bytes, sizeof bytes)) return false;
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  name = prefix;
  for (unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return true;
}

// Full access for the system and for the owner this process gives what it
// makes (the user, or the Administrators group when elevated), for nobody
// else and nothing from the parent: the parent may be open to others (an
// unelevated process of the same user, or every user in the system's
// temporary folder), and a program started from a folder loads DLLs from
// it.
bool OwnerOnlyAccess(UniqueLocal<PSECURITY_DESCRIPTOR>& descriptor) {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return false;
  UniqueHandle token(raw_token);
  alignas(TOKEN_OWNER) unsigned char buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_OWNER)];
  DWORD size = 0;
  if (!::GetTokenInformation(token.Get(), TokenOwner, buffer, sizeof buffer, &size)) return false;
  UniqueLocal<wchar_t*> owner;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner, owner.Put())) {
    return false;
  }
  const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;") + owner.Get() + L")";
  return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                descriptor.Put(), nullptr) != FALSE;
}

}  // namespace

bool MakeHeldFolder(const std::wstring& parent, const wchar_t* prefix, bool inheritable,
                    HeldFolder& made) {
  const NtCreateFileCall create = NtCreateFileEntry();
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  if (!create || parent.empty() || !OwnerOnlyAccess(descriptor)) return false;
  const std::wstring base = parent.back() == L'\\' ? parent : parent + L'\\';
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::wstring name;
    if (!RandomName(prefix, name)) return false;
    const std::wstring path = base + name;
    std::wstring native = NativeName(path);
    UNICODE_STRING object_name{};
    object_name.Buffer = native.data();
    object_name.Length = static_cast<USHORT>(native.size() * sizeof(wchar_t));
    object_name.MaximumLength = object_name.Length;
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.ObjectName = &object_name;
    attributes.Attributes = OBJ_CASE_INSENSITIVE | (inheritable ? OBJ_INHERIT : 0);
    attributes.SecurityDescriptor = descriptor.Get();
    IO_STATUS_BLOCK io{};
    HANDLE raw = nullptr;
    // A name already there is never taken over: FILE_CREATE makes a new
    // folder or fails, and a link in its place is not followed.
    const NTSTATUS status =
        create(&raw, FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE, &attributes, &io, nullptr,
               FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, kCreateOnly,
               kDirectory | kSynchronous | kOpenLinkItself, nullptr, 0);
    if (status >= 0) {
      made.path = path;
      made.handle.Reset(raw);
      return true;
    }
    if (status != kNameTaken) return false;
  }
  return false;
}

}  // namespace qvr
