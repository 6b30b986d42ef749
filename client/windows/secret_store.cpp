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

SecretRead ReadMachineSecret(std::string& blob) {
  HKEY raw = nullptr;
  const LSTATUS opened =
      ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, SecretPath().c_str(), 0, KEY_QUERY_VALUE, &raw);
  if (opened == ERROR_ACCESS_DENIED) return SecretRead::kDenied;
  if (opened != ERROR_SUCCESS) return SecretRead::kAbsent;
  UniqueHkey key(raw);
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExA(key.Get(), kSecretValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size == 0) {
    return SecretRead::kAbsent;
  }
  std::string data(size, '\0');
  if (::RegQueryValueExA(key.Get(), kSecretValue, nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size == 0) {
    return SecretRead::kAbsent;
  }
  data.resize(size);
  blob = std::move(data);
  return SecretRead::kFound;
}

bool StoreMachineSecret(const std::string& blob) {
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(kSecretAccessList, SDDL_REVISION_1,
                                                              &raw_descriptor, nullptr)) {
    return false;
  }
  platform::win32::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor(raw_descriptor);
  BOOL has_dacl = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(descriptor.Get(), &has_dacl, &dacl, &defaulted) || !has_dacl ||
      dacl == nullptr) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  HKEY raw = nullptr;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, SecretPath().c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE | WRITE_DAC, &attributes, &raw, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  UniqueHkey key(raw);
  // Before the value goes in: the list given at creation applies to a new
  // key only (and Wine ignores it even there).
  if (::SetSecurityInfo(key.Get(), SE_REGISTRY_KEY,
                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, dacl, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return ::RegSetValueExA(key.Get(), kSecretValue, 0, REG_BINARY,
                          reinterpret_cast<const BYTE*>(blob.data()),
                          static_cast<DWORD>(blob.size())) == ERROR_SUCCESS;
}

}  // namespace qvr
