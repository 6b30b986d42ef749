// When the client talks to the server, whatever the protocol: what is kept
// between cycles, whether an update is due and what it carries, how an
// answer's outcome moves the state, and the waits before the next try. Plain
// C++ without the system's headers; the Windows side keeps the state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/providers.h"

namespace qvr::dyndns {

// ---- What one request carries and what came of it

enum class Family { kIPv4, kIPv6 };

// The addresses one request carries; an empty one is not sent.
struct Sent {
  std::string ipv4;
  std::string ipv6;
  bool operator==(const Sent&) const = default;
};

enum class Outcome {
  kUpdated,        // good: the server took the new address
  kUnchanged,      // nochg: it already had it
  kStopped,        // the settings or the account are wrong: no more tries until they change
  kServerTrouble,  // dnserr, 911, 5xx, an answer we do not know: the long back-off
  kTooOften,       // interval, 429: wait what the server asks
  kNetworkError,   // no answer at all
};

struct Verdict {
  Verdict() = default;
  // Built as {outcome, code, host, wait} where no sentence of its own is
  // needed.
  // Out of line: built in one place rather than at every answer it names.
  Verdict(Outcome o, std::string_view c, std::string_view h = {}, unsigned wait = 0,
          std::string_view why = {});

  Outcome outcome = Outcome::kNetworkError;
  std::string code;  // the answer word or "HTTP 404"; empty for a network error
  std::string host;  // the name whose line decided, when the answer names one per line
  unsigned wait_minutes = 0;  // kTooOften: how long the server asks us to wait
  // What the window and the log say of a stop or a failure, where the answer
  // word alone does not say it (the APIs' own error codes); empty: the
  // sentence for `code`.
  std::string reason;
};

// Whether outcome `a` is worse than `b`: the worst of several decides.
bool IsWorse(Outcome a, Outcome b);
// The worse of two verdicts (several requests in one cycle).
const Verdict& Worse(const Verdict& a, const Verdict& b);

// The longest a server may ask us to wait (Retry-After, "interval").
inline constexpr unsigned kMaxRetryAfterMinutes = 8 * 60;
// A Retry-After header in seconds, as minutes within [1, the longest];
// false for an HTTP date or anything else, which gets the long back-off
// instead. Every protocol reads it so.
bool RetryAfterMinutes(std::string_view retry_after, unsigned& minutes);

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
// Whether an update of one family's address is due, against that family's
// own accepted address. A same-address update only for changed settings or
// a refresh: repeating an address providers count as abuse.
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

// Whether an outcome means the server has the addresses sent.
bool IsAcceptance(Outcome outcome);
// Adds the families `sent` carried to `accepted`: a request the server took
// for every name.
void AddFamilies(Sent& accepted, const Sent& sent);
// Applies the end of a cycle of several requests: the worst verdict moves
// the state, and the families of `accepted` stay the server's even where a
// later request failed. Returns the minutes until the next cycle.
unsigned ApplyCycle(State& state, const Verdict& worst, const Sent& accepted,
                    std::uint64_t fingerprint, std::int64_t now, unsigned interval_minutes);

// Applies one request's verdict to the state, an accepted one recording
// every family that was sent; returns the minutes until the next cycle.
unsigned Apply(State& state, const Verdict& verdict, const Sent& sent, std::uint64_t fingerprint,
               std::int64_t now, unsigned interval_minutes);

}  // namespace qvr::dyndns
