// The client's settings and update state as read from the registry, and the
// rules that judge them: which a cycle lacks, which provider and user name
// they name, and what identifies them to the server. Free of the system's
// headers, so that the rules are tested natively; settings.h reads and
// writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client/core/held_state.h"
#include "client/core/providers.h"
#include "client/core/schedule.h"
#include "client/core/settings_choice.h"

namespace qvr {

// One account's view: its own values and state, with the machine-wide
// values (check pages, proxy, tray password, splash) filled in.
struct Settings {
  StoreChoice choice;  // where, whether writable, who runs the cycles
  // The account: the first one keeps its values in the settings key itself
  // (its name in "AccountName", or the default), each further one in a
  // subkey of its name.
  std::string account_name;
  bool first_account = true;
  std::string provider;    // "Provider": a preset's name; empty = Custom
  std::string server;      // "Server": host, optionally ":port" (Custom only)
  std::string host_name;   // "HostName": one or more, comma-separated
  std::string user_name;   // "UserName"
  // "Zone": the domain the host names are in, for a provider whose API
  // addresses records within a zone (or that zone's id, where the provider
  // lets the user paste it); empty for the others.
  std::string zone;
  // "Password": protected, binary; never read here. The machine's lives in
  // a subkey only the system and administrators may read (secret_store.h).
  bool password_set = false;
  // Identifies what the server judged: the fields above, the password by its
  // protected bytes (a hash of the clear text would be a guessable copy).
  std::uint64_t fingerprint = 0;
  // The same without the host list: what the records kept per name were
  // accepted for, so that a name added to the list leaves the others be.
  std::uint64_t account = 0;
  // "Password2": a second secret beside the password, protected and stored
  // the same way, for a provider that needs two (a token per record, a key
  // and its secret key); only whether it is set is read here.
  bool second_secret_set = false;
  // False where the machine's password is out of this process's reach (an
  // unelevated user): the fingerprint then lacks it (JudgedFor).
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
  dyndns::Held held;  // "HeldRecords", "HeldFor": what the server holds per name
  std::string current_address;  // what the last check found
  std::string current_address6;  // the IPv6 address the last cycle chose
  std::string last_result;      // for the window: what the last cycle did
  std::string last_result_time;

  // Only whether a tray password is stored; the password itself is never
  // kept here, so it cannot reach the window or the log.
  bool tray_password_set = false;
  // "DisplaySplash" absent or "1": bring the window to the front at start.
  bool display_splash = true;

  // The key is the machine's.
  bool machine_wide() const { return choice.store == Store::kMachine; }
};

// The names of the settings a cycle needs and lacks ("Server, Password"),
// empty when all are there.
std::string MissingSettings(const Settings& s);

// ---- What each value may be, for the reader and the settings dialog alike

// The longest interval between cycles, in minutes (about ten weeks).
inline constexpr unsigned kMaxIntervalMinutes = 100000;

// The dialog takes an interval from dyndns::kMinIntervalMinutes to
// kMaxIntervalMinutes and a refresh from 0 (never) to dyndns::kMaxRefreshDays.
bool IsAcceptedInterval(unsigned long long minutes);
bool IsAcceptedRefreshDays(unsigned long long days);
// A stored number as the cycles use it, whoever wrote it: an interval
// beyond the longest is the longest, one below the shortest the shortest,
// 0 the default; a refresh beyond the longest is the longest.
unsigned IntervalOf(unsigned long long stored_minutes);
unsigned RefreshDaysOf(unsigned long long stored_days);

// "CheckIPUrl": empty (the built-in check services) or one or more pages.
bool IsUsableCheckUrls(std::string_view urls);
// "IPv6CheckUrl": empty (the interfaces' own address) or one or more pages.
bool IsUsableIPv6CheckUrls(std::string_view urls);
// "Proxy": empty (the system's) or host, optionally with ":port".
bool IsUsableProxy(std::string_view proxy);

// The provider the settings name (Custom for none); nullptr for a name this
// client does not know.
const dyndns::Provider* ProviderOf(const Settings& s);
// The user name sent: the setting, or the provider's default where it has one.
std::string UserNameOf(const Settings& s);

// Whether the state's judgement (what was accepted or refused, for
// `judged_for`) belongs to these settings. Without the password's bytes it
// is taken to: the service judges again within seconds of any edit.
bool JudgedFor(const Settings& s, std::uint64_t judged_for);

// What identifies the settings to the server (dyndns::Fingerprint): the
// provider and, for Custom, the server, with the families sent where they
// differ from IPv4 alone; and the host list as sent. `password` is the
// password's protected bytes.
std::string ServerIdentity(const Settings& s);
std::string HostIdentity(const Settings& s);
// `password` is the password's protected bytes, followed by the second
// secret's where there is one (SecretsIdentity).
std::uint64_t FingerprintOf(const Settings& s, std::string_view password);
std::uint64_t AccountFingerprintOf(const Settings& s, std::string_view password);
// The secrets' part of the fingerprints: the password's protected bytes
// alone where there is no second secret, so that settings from before it
// keep their identity.
std::string SecretsIdentity(std::string_view password, std::string_view second_secret);

}  // namespace qvr
