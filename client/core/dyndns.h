// The dyndns2 update protocol as the client speaks it: reading the public
// address, deciding whether an update is due, reading the server's answer and
// choosing the wait before the next try. Plain C++ without the system's
// headers, so that every rule here is tested natively; the Windows side only
// moves bytes and keeps the state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/providers.h"

namespace qvr::dyndns {

// ASCII letters compared without regard to case (host names, URL schemes,
// preset names); no locale.
bool EqualsNoCase(std::string_view a, std::string_view b);

// ---- Addresses

// A dotted-quad IPv4 address, strictly: four decimal parts 0-255, no sign, no
// blank, no leading zero (which some parsers read as octal). Returns false
// for anything else, IPv6 included.
bool ParseIPv4(std::string_view text, std::string& address);

// False for an address that cannot be the computer's public one: private,
// shared (carrier NAT), loopback, link-local, documentation, benchmarking,
// protocol assignments, multicast, reserved, "this network".
bool IsPublicIPv4(std::string_view address);

// The body of a check-IP answer: either the bare address (blanks and line ends
// around it allowed) or the usual small page that says
// "Current IP Address: a.b.c.d". Anything longer than kMaxCheckIpAnswer, or
// without exactly one such address, is refused.
inline constexpr std::size_t kMaxCheckIpAnswer = 2048;
bool ParseCheckIpAnswer(std::string_view body, std::string& address);

enum class CheckResult {
  kPublic,
  kNotPublic,
  kNoAddress,
  kOtherFamily,  // a bare address of the other family: a dual-stack page answered
};
// Reads a check answer and judges the address in it; `address` is set for
// kPublic, kNotPublic and kOtherFamily (the window and the log name what was
// refused).
CheckResult ReadCheckAnswer(std::string_view body, std::string& address);
// The same for an IPv6-only check page: a bare IPv6 address (blanks and line
// ends around it allowed), public when global (IsGlobalIPv6); `address` is
// set in its canonical form.
CheckResult ReadCheckAnswer6(std::string_view body, std::string& address);

// ---- Where requests go

struct Url {
  bool secure = true;  // https
  std::string host;
  std::uint16_t port = 443;
  std::string path = "/";  // with the query, if any
};

// "host" or "host:port" (the "Server" setting of a custom provider). Plain
// HTTP is used only for a loopback host, which is what the tests run
// against; everything else is HTTPS, because the request carries the
// credentials.
bool ParseServer(std::string_view server, Url& url);
// An absolute http:// or https:// URL (a check page). Plain HTTP is the
// user's choice: some providers publish their check pages only so.
bool ParseUrl(std::string_view text, Url& url);
// "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(std::string_view host);

// The check pages a cycle asks, in this order before the rotation: the
// user's ("CheckIPUrl", one or more separated by blanks or commas) alone
// when set, else the built-in services. Empty when a URL of the user's is
// not usable.
std::vector<std::string> CheckUrls(std::string_view setting);
// Whether the user's check pages include one over plain HTTP to another
// computer (the window says the address check is unencrypted).
bool HasPlainCheck(std::string_view setting);

// ---- The update request

enum class Family { kIPv4, kIPv6 };

// The addresses one request carries; an empty one is not sent.
struct Sent {
  std::string ipv4;
  std::string ipv6;
  bool operator==(const Sent&) const = default;
};

// The host names as configured: comma-separated, blanks around them dropped,
// empty ones skipped.
std::vector<std::string> HostNames(std::string_view host_names);
// The names in groups of at most `per_request` (at least one), in order.
std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& names,
                                              std::size_t per_request);
// Where the provider's updates go: its own server, or for Custom the
// "Server" setting. False when Custom has no usable server.
bool UpdateServer(const Provider& provider, std::string_view server_setting, Url& url);
// The path and query of one update: "/nic/update?hostname=a,b&myip=1.2.3.4",
// with the provider's fixed parameters first; both families the provider's
// way ("myip=v4,v6", or a parameter each, with its "absent" value for a
// family not sent); the names percent-encoded where they need it.
std::string UpdateTarget(const Provider& provider, std::span<const std::string> names,
                         const Sent& sent);
// IPv4 alone, as the client sends it with IPv6 off.
std::string UpdateTarget(const Provider& provider, std::span<const std::string> names,
                         std::string_view ipv4);
// The address the answer is judged against (the "good 127.0.0.1" refusal).
std::string_view JudgedAddress(const Sent& sent);
// RFC 4648 base64, for "Authorization: Basic base64(user:password)".
std::string Base64(std::string_view data);

// ---- The answer

enum class Outcome {
  kUpdated,        // good: the server took the new address
  kUnchanged,      // nochg: it already had it
  kStopped,        // the settings or the account are wrong: no more tries until they change
  kServerTrouble,  // dnserr, 911, 5xx, an answer we do not know: the long back-off
  kTooOften,       // interval, 429: wait what the server asks
  kNetworkError,   // no answer at all
};

struct Verdict {
  Outcome outcome = Outcome::kNetworkError;
  std::string code;  // the answer word or "HTTP 404"; empty for a network error
  std::string host;  // the name whose line decided, when the answer names one per line
  unsigned wait_minutes = 0;  // kTooOften: how long the server asks us to wait
};

// What came back for one update request.
struct Reply {
  unsigned status = 200;
  std::string_view retry_after;  // the Retry-After header, or empty
  std::string_view body;
};

inline constexpr unsigned kMaxRetryAfterMinutes = 8 * 60;

// Judges one update request's reply: the HTTP status first, then one answer
// line per name sent, in order (or one line for all, where the provider
// answers so). The worst line decides; a name without its line is server
// trouble.
Verdict Judge(const Reply& reply, std::span<const std::string> names, std::string_view address_sent,
              const Provider& provider);

// The worse of two verdicts (several requests in one cycle).
const Verdict& Worse(const Verdict& a, const Verdict& b);

// A sentence for the window and the log saying what an answer means.
const char* Explain(std::string_view code);

// ---- Waits

inline constexpr unsigned kMinIntervalMinutes = 5;
inline constexpr unsigned kDefaultIntervalMinutes = 10;
inline constexpr unsigned kServerTroubleMinutes = 30;
inline constexpr unsigned kMaxServerTroubleMinutes = 8 * 60;
inline constexpr unsigned kFirstNetworkRetryMinutes = 1;
inline constexpr unsigned kMaxNetworkRetryMinutes = 30;
// A same-address update keeps a quiet host from being dropped; providers
// allow about one a month.
inline constexpr unsigned kDefaultRefreshDays = 25;
inline constexpr unsigned kMaxRefreshDays = 365;
// Failures in a row are counted this far (the count is kept in 16 bits); the
// back-offs reach their longest long before.
inline constexpr unsigned kMaxCountedFailures = 0xffff;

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
  std::string last_address;       // the last address the server accepted
  std::uint64_t accepted_for = 0;  // fingerprint of the settings it was accepted for
  std::int64_t last_update = 0;   // when (seconds since 1970, UTC)
  // The same for the IPv6 address, kept apart so that a change of either
  // family alone is seen.
  std::string last_address6;
  std::uint64_t accepted_for6 = 0;
  std::int64_t last_update6 = 0;
  std::string blocked_code;  // a stopping answer, while the settings stay as they were
  std::uint64_t blocked_for = 0;  // fingerprint of the settings that got it
  std::int64_t retry_after = 0;   // seconds since 1970 (UTC); no try before
  unsigned failures = 0;          // failures of the kind that set retry_after
  unsigned check_start = 0;       // the check page the next cycle asks first
};

// Identifies the settings the server judged: the provider and server, the
// host list and the account. A stop lasts while it matches; a change sends.
std::uint64_t Fingerprint(std::string_view server, std::string_view host_names,
                          std::string_view user_name, std::string_view password);

enum class Gate { kGo, kBlocked, kWaiting };
// Whether a cycle may talk to the server now.
Gate CanRun(const State& state, std::uint64_t fingerprint, std::int64_t now);

enum class Due {
  kNo,               // the server has this address for these settings, recently enough
  kAddressChanged,   // the address differs from the accepted one
  kSettingsChanged,  // the accepted one was for another server, host list or account
  kRefresh,          // the accepted one is older than the refresh age
};
// Whether an update is due. A same-address update only for changed settings
// or a refresh: repeating an address providers count as abuse.
Due UpdateDue(const State& state, std::string_view address, std::uint64_t fingerprint,
              std::int64_t now, unsigned refresh_days);
// The same for one family's own accepted address.
Due UpdateDue(const State& state, Family family, std::string_view address,
              std::uint64_t fingerprint, std::int64_t now, unsigned refresh_days);

// What one cycle sends, request by request, for the addresses it found
// (`current`; an empty one is off or not known): nothing when neither
// family is due; else one request with both families where the provider
// takes them together (the one not due goes along, so the server gets the
// whole current picture), or one request per due family where it takes one
// at a time. IPv6 never goes to a provider that takes IPv4 only. `why` is
// the reason of the first due family.
std::vector<Sent> PlanUpdates(const Provider& provider, const Sent& current, const State& state,
                              std::uint64_t fingerprint, std::int64_t now, unsigned refresh_days,
                              Due& why);
// Records the addresses of an accepted request as the server's, each family
// on its own.
void Accept(State& state, const Sent& sent, std::uint64_t fingerprint, std::int64_t now);
// When the next same-address refresh falls due (seconds since 1970), or 0
// when none will (refresh off, or nothing accepted yet).
std::int64_t NextRefresh(const State& state, unsigned refresh_days);

// The furthest ahead a stored wait may lie: the longest back-off any answer
// sets, or the interval where that is longer.
unsigned StoredWaitBoundMinutes(unsigned interval_minutes);
// A stored wait further ahead than the bound (the clock was set far ahead
// once, or the value is damaged) is brought back to the bound from `now`, so
// that it cannot hold the cycles for longer. True when it changed the state,
// which is then worth keeping.
bool BoundStoredWait(State& state, std::int64_t now, unsigned interval_minutes);
// Whole minutes from `now` until `when`, rounded up; 0 when it has passed.
// Saturates rather than overflows for any pair of times.
unsigned MinutesUntil(std::int64_t when, std::int64_t now);

// Applies one cycle's verdict to the state; returns the minutes until the
// next cycle. `address` is the address that was sent.
unsigned Apply(State& state, const Verdict& verdict, std::string_view address,
               std::uint64_t fingerprint, std::int64_t now, unsigned interval_minutes);
// The same, where an accepted verdict records every family that was sent.
unsigned Apply(State& state, const Verdict& verdict, const Sent& sent, std::uint64_t fingerprint,
               std::int64_t now, unsigned interval_minutes);

}  // namespace qvr::dyndns
