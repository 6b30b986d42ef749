// The client's settings and the update state it keeps, in
// "Software\Brastow\QVR": below HKEY_LOCAL_MACHINE wherever the machine has
// them (read-only for a process without the right to change them), else
// below HKEY_CURRENT_USER (settings_choice.h has the whole rule).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/accounts.h"
#include "client/core/secret.h"
#include "client/core/settings_values.h"
#include "platform/win32/owned.h"

namespace qvr {

// Several accounts: the first keeps its values in the settings key itself,
// where an earlier client (and the installer) keeps them; each further one
// in a subkey of its name below it, with its own values under the same
// names. Check pages, proxy, tray password and splash are the machine's (or
// the user's), in the settings key alone, and every account's view carries
// them.

// The first account.
Settings ReadSettings();
// The first account, then the others in name order (at most kMaxAccounts).
std::vector<Settings> ReadAccounts();

// Reads and unprotects "Password". A clear-text string value (written by
// hand or by a script) is used once and replaced by its protected form.
// Updates the fingerprint when it replaces the value.
bool ReadPassword(Settings& s, std::string& password);
// The same for "Password2", the second secret of a provider that needs two
// (the AAAA record's token where each record has its own, an API's secret
// key beside its key); false when there is none.
bool ReadSecondSecret(Settings& s, std::string& second_secret);

// What a cycle leaves for the next one and for the window; nothing for
// read-only settings. The first Win32 error of its writes, ERROR_SUCCESS
// when all went in.
[[nodiscard]] LSTATUS SaveState(const Settings& s);
// Only which check page the next shared address check asks first, kept in
// the first account's key (`first`) whichever accounts the cycle ran.
[[nodiscard]] LSTATUS SaveCheckStart(const Settings& first);

// Identifies every value a user edits (not the state the cycles write), the
// machine-wide ones and each account's apart, so that a watcher of the key
// can tell an edit from a cycle's own writes, and which account it was.
SettingsDigest EditedDigests();

// The key ReadSettings reads, opened for change notification only; empty
// when there is none yet.
platform::win32::UniqueHkey OpenSettingsKeyToWatch();

// Drops an account's back-off: new settings deserve a try now. A Win32
// error when the back-off stays (ERROR_SUCCESS for an account that is not
// there: it has none).
[[nodiscard]] LSTATUS ForgetBackoff(const std::string& account_name);

// Drops a stop the server caused (badauth, abuse, ...): the user says the
// account is fixed. True when there was one and it is gone.
bool ClearStop(const std::string& account_name);
// The same for every account; true when some stop went.
bool ClearStops();

// Removes a further account: its secrets first (a later account of the same
// name must not find them), then its subkey. The first account cannot be
// removed while others exist (ERROR_DIR_NOT_EMPTY: its values are where an
// earlier client and the installer look); alone, removing it clears its own
// values and keeps the machine-wide ones. ERROR_FILE_NOT_FOUND for no such
// account, ERROR_ACCESS_DENIED for settings this process may only read.
[[nodiscard]] DWORD RemoveAccount(const std::string& name);

// Lifts the stops (every account's) at most once a minute however often
// Update now is asked for in one window: each lift may send the refused
// request again, and a provider counts a quick series of those as abuse.
class StopLifter {
 public:
  void Lift();

 private:
  unsigned long long last_ = 0;  // GetTickCount64 of the last lift; 0 = none yet
};

// What the settings dialog edits: one account's values, and the
// machine-wide ones (check pages, proxy), which every account shares. An
// empty `password` keeps the stored one; so does an empty `second_secret`,
// unless `forget_second_secret` removes it.
//
// `account_name` empty or the first account's name: the first account.
// `new_account`: an account of that name is made (a plain name, no
// account's name in any case: ERROR_INVALID_NAME, ERROR_ALREADY_EXISTS);
// where the first account holds no values yet, it becomes that account.
struct EditedSettings {
  std::string account_name;
  bool new_account = false;
  std::string provider, server, host_name, user_name, zone, check_ip_url, proxy;
  Secret password;
  Secret second_secret;
  bool forget_second_secret = false;
  bool ipv4 = true;
  bool ipv6 = false;
  std::string ipv6_check_url;
  unsigned interval = dyndns::kDefaultIntervalMinutes;
  unsigned refresh_days = dyndns::kDefaultRefreshDays;
};
// ERROR_SUCCESS, or the Win32 error that kept the settings from being
// saved: ERROR_FILE_NOT_FOUND for an account that is not there, the key cannot be written (the machine's settings without the
// right to change them: nothing goes to the user's key instead), a value
// was refused, or the password cannot be protected (then nothing of it is
// stored in the clear).
[[nodiscard]] DWORD SaveEditedSettings(const EditedSettings& edited);

}  // namespace qvr
