/*
 * Keeps protected password blobs as REG_BINARY values below the machine settings key, in a shared
 * subkey or in an account's subkey beneath it. Storing builds a security descriptor from
 * kSecretAccessList and passes its DACL to CreateProtected for each key on the way, shared subkey
 * first. CreateProtected then sets that list again as protected, whether the key is new or not.
 * Reading tells access denied apart from absent. Both deletions count a key or value that is not
 * found as success.
 */
#include "client/windows/secret_store.h"

#include "platform/win32/windows_api.h"
#include <aclapi.h>
#include <sddl.h>

#include <utility>

#include "client/contract.h"
#include "platform/win32/owned.h"

namespace qvr {
namespace {

using platform::win32::UniqueHkey;

// Account "b" gives the settings key + "\Secret\b"; an empty account gives the shared subkey
// itself.
std::string SecretPath(const std::string& account = {}) {
  std::string path = std::string(kMachineSettingsKey) + "\\" + kSecretSubkey;
  if (!account.empty()) path += "\\" + account;
  return path;
}

// Creates (or opens) a key of the secrets and gives it the protected list:
// the list given at creation applies to a new key only (and Wine ignores it
// even there), and nothing may be left to inheritance.
LSTATUS CreateProtected(const std::string& path, PACL dacl, SECURITY_ATTRIBUTES& attributes,
                        UniqueHkey& opened) {
  HKEY raw = nullptr;
  // WRITE_DAC is needed for SetSecurityInfo below, and KEY_SET_VALUE for the value the caller then
  // writes.
  const LSTATUS created = ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                            KEY_SET_VALUE | WRITE_DAC, &attributes, &raw, nullptr);
  if (created != ERROR_SUCCESS) return created;
  UniqueHkey key(raw);
  // PROTECTED_DACL_SECURITY_INFORMATION cuts off inheritance from the parent, on a key that
  // already existed as well as on a new one.
  const DWORD protected_list = ::SetSecurityInfo(key.Get(), SE_REGISTRY_KEY,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, dacl, nullptr);
  if (protected_list != ERROR_SUCCESS) return static_cast<LSTATUS>(protected_list);
  // The key reaches the caller only once its list is set, so nothing is written into a key whose
  // list failed.
  opened = std::move(key);
  return ERROR_SUCCESS;
}

}  // namespace

SecretRead ReadMachineSecret(std::string& blob, const char* value, const std::string& account) {
  HKEY raw = nullptr;
  const LSTATUS opened =
      ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, SecretPath(account).c_str(), 0, KEY_QUERY_VALUE, &raw);
  // Denied is reported apart from absent: an unelevated caller cannot open a key that does hold a
  // secret.
  if (opened == ERROR_ACCESS_DENIED) return SecretRead::kDenied;
  if (opened != ERROR_SUCCESS) return SecretRead::kAbsent;
  UniqueHkey key(raw);
  DWORD type = 0;
  DWORD size = 0;
  // The first query, with no buffer, gets only the type and size; a value that is not binary or is
  // empty counts as absent.
  if (::RegQueryValueExA(key.Get(), value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size == 0) {
    return SecretRead::kAbsent;
  }
  std::string data(size, '\0');
  // Type and size are checked again because the value may change between the two queries; the data
  // is then cut to the size written.
  if (::RegQueryValueExA(key.Get(), value, nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size == 0) {
    return SecretRead::kAbsent;
  }
  data.resize(size);
  blob = std::move(data);
  return SecretRead::kFound;
}

LSTATUS StoreMachineSecret(const std::string& blob, const char* value, const std::string& account) {
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(kSecretAccessList, SDDL_REVISION_1,
                                                              &raw_descriptor, nullptr)) {
    return static_cast<LSTATUS>(::GetLastError());
  }
  platform::win32::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor(raw_descriptor);
  BOOL has_dacl = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  // A descriptor with no DACL, or with a null one that grants everyone, is refused.
  if (!::GetSecurityDescriptorDacl(descriptor.Get(), &has_dacl, &dacl, &defaulted) || !has_dacl ||
      dacl == nullptr) {
    return ERROR_INVALID_SECURITY_DESCR;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  // The shared subkey first, protected before anything is made inside it.
  UniqueHkey key;
  LSTATUS status = CreateProtected(SecretPath(), dacl, attributes, key);
  if (status == ERROR_SUCCESS && !account.empty()) {
    status = CreateProtected(SecretPath(account), dacl, attributes, key);
  }
  if (status != ERROR_SUCCESS) return status;
  // Writes into the last key opened: the account's subkey when one is named, else the shared one.
  return ::RegSetValueExA(key.Get(), value, 0, REG_BINARY,
                          reinterpret_cast<const BYTE*>(blob.data()),
                          static_cast<DWORD>(blob.size()));
}

LSTATUS DeleteMachineSecret(const char* value, const std::string& account) {
  HKEY raw = nullptr;
  const LSTATUS opened =
      ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, SecretPath(account).c_str(), 0, KEY_SET_VALUE, &raw);
  // No key means nothing to delete.
  if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return opened;
  UniqueHkey key(raw);
  const LSTATUS deleted = ::RegDeleteValueA(key.Get(), value);
  return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

LSTATUS DeleteMachineSecrets(const std::string& account) {
  // An empty name would make RegDeleteTree act on the shared subkey itself, which holds the first
  // account's values.
  if (account.empty()) return ERROR_INVALID_PARAMETER;
  HKEY raw = nullptr;
  // Opened on the shared subkey with the enumeration and delete rights that RegDeleteTree needs
  // for the account's subtree.
  const LSTATUS opened = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, SecretPath().c_str(), 0,
                                         KEY_READ | KEY_WRITE | DELETE, &raw);
  if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return opened;
  UniqueHkey key(raw);
  const LSTATUS deleted = ::RegDeleteTreeA(key.Get(), account.c_str());
  // A subtree that is already gone is not an error; the key itself is still removed.
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return deleted;
  // RegDeleteTree empties the key; the key itself goes with RegDeleteKey.
  const LSTATUS gone = ::RegDeleteKeyA(key.Get(), account.c_str());
  return gone == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : gone;
}

}  // namespace qvr
