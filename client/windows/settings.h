// The client's settings and the update state it keeps, in
// "Software\Brastow\QVR": below HKEY_LOCAL_MACHINE wherever the machine has
// them (read-only for a process without the right to change them), else
// below HKEY_CURRENT_USER (settings_choice.h has the whole rule).
#pragma once

#include <cstdint>
#include <string>

#include "client/core/secret.h"
#include "client/core/settings_values.h"
#include "platform/win32/owned.h"

namespace qvr {


Settings ReadSettings();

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

// Identifies every value a user edits (not the state the cycles write), so
// that a watcher of the key can tell an edit from a cycle's own writes.
std::uint64_t EditedDigest();

// The key ReadSettings reads, opened for change notification only; empty
// when there is none yet.
platform::win32::UniqueHkey OpenSettingsKeyToWatch();

// Drops a back-off: new settings deserve a try now. A Win32 error when the
// back-off stays.
[[nodiscard]] LSTATUS ForgetBackoff();

// Drops a stop the server caused (badauth, abuse, ...): the user says the
// account is fixed. True when there was one and it is gone.
bool ClearStop();

// Lifts a stop at most once a minute however often Update now is asked for
// in one window: each lift may send the refused request again, and a
// provider counts a quick series of those as abuse.
class StopLifter {
 public:
  void Lift();

 private:
  unsigned long long last_ = 0;  // GetTickCount64 of the last lift; 0 = none yet
};

// What the settings dialog edits. An empty `password` keeps the stored one;
// so does an empty `second_secret`, unless `forget_second_secret` removes it.
struct EditedSettings {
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
// saved: the key cannot be written (the machine's settings without the
// right to change them: nothing goes to the user's key instead), a value
// was refused, or the password cannot be protected (then nothing of it is
// stored in the clear).
[[nodiscard]] DWORD SaveEditedSettings(const EditedSettings& edited);

}  // namespace qvr
