#include "client/windows/secret_store.h"

#include "platform/win32/windows_api.h"
#include <aclapi.h>
#include <sddl.h>

#include "client/contract.h"
#include "platform/win32/owned.h"

namespace qvr {
namespace {

using platform::win32::UniqueHkey;

std::string SecretPath() { return std::string(kMachineSettingsKey) + "\\" + kSecretSubkey; }

}  // namespace

SecretRead ReadMachineSecret(std::string& blob, const char* value) {
  HKEY raw = nullptr;
  const LSTATUS opened =
      ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, SecretPath().c_str(), 0, KEY_QUERY_VALUE, &raw);
  if (opened == ERROR_ACCESS_DENIED) return SecretRead::kDenied;
  if (opened != ERROR_SUCCESS) return SecretRead::kAbsent;
  UniqueHkey key(raw);
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExA(key.Get(), value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size == 0) {
    return SecretRead::kAbsent;
  }
  std::string data(size, '\0');
  if (::RegQueryValueExA(key.Get(), value, nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size == 0) {
    return SecretRead::kAbsent;
  }
  data.resize(size);
  blob = std::move(data);
  return SecretRead::kFound;
}

LSTATUS StoreMachineSecret(const std::string& blob, const char* value) {
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(kSecretAccessList, SDDL_REVISION_1,
                                                              &raw_descriptor, nullptr)) {
    return static_cast<LSTATUS>(::GetLastError());
  }
  platform::win32::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor(raw_descriptor);
  BOOL has_dacl = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(descriptor.Get(), &has_dacl, &dacl, &defaulted) || !has_dacl ||
      dacl == nullptr) {
    return ERROR_INVALID_SECURITY_DESCR;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  HKEY raw = nullptr;
  const LSTATUS created = ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, SecretPath().c_str(), 0, nullptr, 0,
                                            KEY_SET_VALUE | WRITE_DAC, &attributes, &raw, nullptr);
  if (created != ERROR_SUCCESS) return created;
  UniqueHkey key(raw);
  // Before the value goes in: the list given at creation applies to a new
  // key only (and Wine ignores it even there).
  const DWORD protected_list = ::SetSecurityInfo(key.Get(), SE_REGISTRY_KEY,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, dacl, nullptr);
  if (protected_list != ERROR_SUCCESS) return static_cast<LSTATUS>(protected_list);
  return ::RegSetValueExA(key.Get(), value, 0, REG_BINARY,
                          reinterpret_cast<const BYTE*>(blob.data()),
                          static_cast<DWORD>(blob.size()));
}

LSTATUS DeleteMachineSecret(const char* value) {
  HKEY raw = nullptr;
  const LSTATUS opened =
      ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, SecretPath().c_str(), 0, KEY_SET_VALUE, &raw);
  if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return opened;
  UniqueHkey key(raw);
  const LSTATUS deleted = ::RegDeleteValueA(key.Get(), value);
  return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

}  // namespace qvr
