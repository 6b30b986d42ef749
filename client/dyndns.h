// The dyndns2 update protocol as the client speaks it: reading the public
// address, deciding whether an update is due, reading the server's answer and
// choosing the wait before the next try. Plain C++ without the system's
// headers, so that every rule here is tested natively; the Windows side only
// moves bytes and keeps the state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvr::dyndns {

// ---- Addresses

// A dotted-quad IPv4 address, strictly: four decimal parts 0-255, no sign, no
// blank, no leading zero (which some parsers read as octal). Returns false
// for anything else, IPv6 included.
bool ParseIPv4(std::string_view text, std::string& address);

// The body of a check-IP answer: either the bare address (blanks and line ends
// around it allowed) or the usual small page that says
// "Current IP Address: a.b.c.d". Anything longer than kMaxCheckIpAnswer, or
// without exactly one such address, is refused.
inline constexpr std::size_t kMaxCheckIpAnswer = 2048;
bool ParseCheckIpAnswer(std::string_view body, std::string& address);

// ---- Where requests go

struct Url {
  bool secure = true;  // https
  std::string host;
  std::uint16_t port = 443;
  std::string path = "/";  // with the query, if any
};

// "host" or "host:port" (the "Server" setting). Plain HTTP is used only for a
// loopback host, which is what the tests run against; everything else is
// HTTPS.
bool ParseServer(std::string_view server, Url& url);
// An absolute http:// or https:// URL (the "CheckIPUrl" setting). http:// is
// accepted only for a loopback host: the answer decides what we publish.
bool ParseUrl(std::string_view text, Url& url);
bool IsLoopbackHost(std::string_view host);
// The check-IP address used when the setting is empty: on the update server.
inline constexpr char kDefaultCheckIpPath[] = "/checkip";

// ---- The update request

// "hostname=a,b&myip=1.2.3.4", the names as configured (comma-separated,
// blanks around them dropped) and percent-encoded where they need it.
// Empty when no name is left.
std::string UpdateQuery(std::string_view host_names, std::string_view address);
inline constexpr char kUpdatePath[] = "/nic/update";
// RFC 4648 base64, for "Authorization: Basic base64(user:password)".
std::string Base64(std::string_view data);

// ---- The answer

enum class Outcome {
  kUpdated,     // good: the server took the new address
  kUnchanged,   // nochg: it already had it
  kStopped,     // badauth, notfqdn, nohost, numhost, abuse, badagent, !donator
  kServerTrouble,  // dnserr, 911, or an answer we do not know
  kNetworkError,   // no answer at all (or not HTTP 200 with a body)
};

struct Verdict {
  Outcome outcome = Outcome::kNetworkError;
  std::string code;  // the first word of the deciding answer line
};

// The answer has one line per host name; the worst line decides (stopped over
// server trouble over updated over unchanged). An empty answer is server
// trouble.
Verdict ReadAnswer(std::string_view body);

// A sentence for the window and the log saying what a stopping answer means.
const char* Explain(std::string_view code);

// ---- Waits

inline constexpr unsigned kMinIntervalMinutes = 5;
inline constexpr unsigned kDefaultIntervalMinutes = 10;
inline constexpr unsigned kServerTroubleMinutes = 30;
inline constexpr unsigned kMaxServerTroubleMinutes = 8 * 60;
inline constexpr unsigned kFirstNetworkRetryMinutes = 1;
inline constexpr unsigned kMaxNetworkRetryMinutes = 30;

// The configured interval, raised to the minimum; 0 (unset) is the default.
unsigned EffectiveInterval(unsigned configured_minutes);

// Minutes until the next try after `failures` failures of one kind in a row
// (1 for the first). Server trouble: 30, 60, 120, ... up to 8 hours. Network
// errors: 1, 2, 4, ... up to 30 minutes, and never longer than the interval.
unsigned ServerTroubleWait(unsigned failures);
unsigned NetworkRetryWait(unsigned failures, unsigned interval_minutes);

// ---- The cycle's decisions

// What is kept between cycles (in the settings key on Windows).
struct State {
  std::string last_address;  // the last address the server accepted
  std::string blocked_code;  // a stopping answer, while the settings stay as they were
  std::uint64_t blocked_for = 0;  // fingerprint of the settings that got it
  std::int64_t retry_after = 0;   // seconds since 1970 (UTC); no try before
  unsigned failures = 0;          // failures of the kind that set retry_after
};

// Identifies the settings the server judged; a stop lasts while it matches.
std::uint64_t Fingerprint(std::string_view server, std::string_view host_names,
                          std::string_view user_name, std::string_view password);

enum class Gate { kGo, kBlocked, kWaiting };
// Whether a cycle may talk to the server now.
Gate CanRun(const State& state, std::uint64_t fingerprint, std::int64_t now);

// Only a changed address is sent: a repeated update of the same address is
// what providers count as abuse.
inline bool NeedsUpdate(std::string_view current, std::string_view last_accepted) {
  return current != last_accepted;
}

// Applies one cycle's result to the state; returns the minutes until the
// next cycle. `address` is the address that was sent (or found unchanged).
unsigned Apply(State& state, Outcome outcome, std::string_view code, std::string_view address,
               std::uint64_t fingerprint, std::int64_t now, unsigned interval_minutes);

}  // namespace qvr::dyndns
