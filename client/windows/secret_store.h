// Where the machine configuration's password lives: a subkey of the
// machine's settings key whose access list gives the local system account
// (the service) and administrators full control, nobody else anything, and
// inherits nothing. The rest of the settings stay readable by every user,
// because the unelevated window shows them.
//
// Not the system's private-data store for services: a key with its own access
// list behaves the same for the service and an elevated process, and is
// removed with the settings by the uninstaller's one tree deletion.
//
// The blob inside is still protected with the machine-scope data protection:
// the access list keeps other accounts out while Windows runs, the
// protection keeps a copy of the registry (a backup, a disk read elsewhere)
// from giving the password away.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace qvr {

// Below the machine's settings key.
inline constexpr char kSecretSubkey[] = "Secret";
inline constexpr char kSecretValue[] = "Password";
// A provider's second secret (the AAAA record's own token), beside it.
inline constexpr char kSecondSecretValue[] = "Password2";
// The access list: local system and administrators full control, protected
// from inheritance.
inline constexpr char kSecretAccessList[] = "D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)";

enum class SecretRead {
  kFound,   // `blob` holds the stored (protected) bytes
  kAbsent,  // no password stored there
  kDenied,  // stored out of this account's reach (an unelevated user)
};

// `account`: empty for the first account, whose secrets are the subkey's own
// values; a further account's are in a subkey of its name below it, with
// the same access list.
SecretRead ReadMachineSecret(std::string& blob, const char* value = kSecretValue,
                             const std::string& account = {});

// Stores the protected blob, creating the subkey with its access list; on a
// subkey that is already there the access list is set again, so that one
// made by someone else cannot keep a wider list. The Win32 error of the
// first step that fails, ERROR_SUCCESS when all went in.
[[nodiscard]] LSTATUS StoreMachineSecret(const std::string& blob, const char* value = kSecretValue,
                                         const std::string& account = {});
// Removes one secret; ERROR_SUCCESS when it is gone or was never there.
[[nodiscard]] LSTATUS DeleteMachineSecret(const char* value, const std::string& account = {});
// Removes a further account's secrets with their subkey; ERROR_SUCCESS when
// they are gone or were never there.
[[nodiscard]] LSTATUS DeleteMachineSecrets(const std::string& account);

}  // namespace qvr
