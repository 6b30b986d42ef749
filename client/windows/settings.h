// The client's settings and the update state it keeps, in
// "Software\Brastow\QVR": below HKEY_LOCAL_MACHINE wherever the machine has
// them (read-only for a process without the right to change them), else
// below HKEY_CURRENT_USER (settings_choice.h has the whole rule).
#pragma once

#include <cstdint>
#include <string>

#include "client/core/dyndns.h"
#include "client/core/secret.h"
#include "client/core/settings_choice.h"
#include "platform/win32/owned.h"

namespace qvr {

struct Settings {
  bool machine = false;  // the key is the machine's
  StoreChoice choice;    // where, whether writable, who runs the cycles
  std::string provider;    // "Provider": a preset's name; empty = Custom
  std::string server;      // "Server": host, optionally ":port" (Custom only)
  std::string host_name;   // "HostName": one or more, comma-separated
  std::string user_name;   // "UserName"
  // "Password": protected, binary; never read here. The machine's lives in
  // a subkey only the system and administrators may read (secret_store.h).
  bool password_set = false;
  // Identifies what the server judged: the fields above, the password by its
  // protected bytes (a hash of the clear text would be a guessable copy).
  std::uint64_t fingerprint = 0;
  // False where the machine's password is out of this process's reach (an
  // unelevated user): the fingerprint then lacks it (JudgedFor below).
  bool fingerprint_complete = true;
  std::string check_ip_url;   // "CheckIPUrl": one or more; empty = the built-in services
  unsigned refresh_days = dyndns::kDefaultRefreshDays;  // "RefreshDays"; 0 = never
  unsigned interval = dyndns::kDefaultIntervalMinutes;  // "Interval", minutes
  std::string proxy;  // "Proxy": "host:port", overrides the system's proxy
  bool ipv4 = true;   // "IPv4": 0 for a host reached over IPv6 only
  bool ipv6 = false;  // "IPv6": 1 to update the IPv6 address too
  // "IPv6CheckUrl": IPv6-only check pages for a computer behind an IPv6 NAT;
  // empty = the address of the computer's own interfaces.
  std::string ipv6_check_url;

  dyndns::State state;
  std::string current_address;  // what the last check found
  std::string current_address6;  // the IPv6 address the last cycle chose
  std::string last_result;      // for the window: what the last cycle did
  std::string last_result_time;

  // Only whether a tray password is stored; the password itself is never
  // kept here, so it cannot reach the window or the log.
  bool tray_password_set = false;
  // "DisplaySplash" absent or "1": bring the window to the front at start.
  bool display_splash = true;
};

Settings ReadSettings();

// The names of the settings a cycle needs and lacks ("Server, Password"),
// empty when all are there.
std::string MissingSettings(const Settings& s);

// The provider the settings name (Custom for none); nullptr for a name this
// client does not know.
const dyndns::Provider* ProviderOf(const Settings& s);
// The user name sent: the setting, or the provider's default where it has one.
std::string UserNameOf(const Settings& s);

// Whether the state's judgement (what was accepted or refused, for
// `judged_for`) belongs to these settings. Without the password's bytes it
// is taken to: the service judges again within seconds of any edit.
bool JudgedFor(const Settings& s, std::uint64_t judged_for);

// Reads and unprotects "Password". A clear-text string value (written by
// hand or by a script) is used once and replaced by its protected form.
// Updates the fingerprint when it replaces the value.
bool ReadPassword(Settings& s, std::string& password);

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

// What the settings dialog edits. An empty `password` keeps the stored one.
struct EditedSettings {
  std::string provider, server, host_name, user_name, check_ip_url, proxy;
  Secret password;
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
