/*
 * Decides, for one account's State, when an update runs, which address families it sends, and how
 * long to wait afterwards. CanRun gates a run on a block tied to the settings fingerprint and on
 * retry_after. PlanUpdates asks UpdateDue, per family, whether the address or the settings changed
 * or the refresh age passed, then shapes the requests by the provider's V6Style. After the
 * answers, ApplyCycle and Apply fold the worst Verdict into State: they accept the addresses,
 * block on a stop, or set retry_after from a back-off. Times in State are seconds, and arithmetic
 * on them saturates.
 */
#include "client/core/schedule.h"

#include "client/core/plain_text.h"

#include <limits>
#include <utility>

namespace qvr::dyndns {
namespace {

// Outcomes from best to worst; the worst line of an answer decides.
int Severity(Outcome o) {
  switch (o) {
    case Outcome::kUnchanged: return 0;
    case Outcome::kUpdated: return 1;
    case Outcome::kNetworkError: return 2;
    case Outcome::kTooOften: return 3;
    case Outcome::kServerTrouble: return 4;
    case Outcome::kStopped: return 5;
  }
  // An Outcome outside the listed values ranks as server trouble.
  return 4;
}

}  // namespace

Verdict::Verdict(Outcome o, std::string_view c, std::string_view h, unsigned wait,
                 std::string_view why)
    : outcome(o), code(c), host(h), wait_minutes(wait), reason(why) {}

bool IsWorse(Outcome a, Outcome b) { return Severity(a) > Severity(b); }

const Verdict& Worse(const Verdict& a, const Verdict& b) {
  // On equal severity `a` is returned, so when verdicts are folded in order the earlier one
  // stands.
  return IsWorse(b.outcome, a.outcome) ? b : a;
}

unsigned EffectiveInterval(unsigned configured_minutes) {
  if (configured_minutes == 0) return kDefaultIntervalMinutes;
  return configured_minutes < kMinIntervalMinutes ? kMinIntervalMinutes : configured_minutes;
}

unsigned ServerTroubleWait(unsigned failures) {
  unsigned wait = kServerTroubleMinutes;
  // The wait doubles per failure beyond the first: a base of 5 with three failures gives 20. The
  // loop stops once the cap is reached, so the doubling cannot overflow, and the next line clamps
  // an overshoot.
  for (unsigned i = 1; i < failures && wait < kMaxServerTroubleMinutes; ++i) wait *= 2;
  return wait < kMaxServerTroubleMinutes ? wait : kMaxServerTroubleMinutes;
}

unsigned NetworkRetryWait(unsigned failures, unsigned interval_minutes) {
  unsigned wait = kFirstNetworkRetryMinutes;
  for (unsigned i = 1; i < failures && wait < kMaxNetworkRetryMinutes; ++i) wait *= 2;
  if (wait > kMaxNetworkRetryMinutes) wait = kMaxNetworkRetryMinutes;
  const unsigned interval = EffectiveInterval(interval_minutes);
  // A network retry never waits longer than the effective interval, so it comes no later than the
  // next regular cycle.
  return wait < interval ? wait : interval;
}

std::uint64_t Fingerprint(std::string_view server, std::string_view host_names,
                          std::string_view user_name, std::string_view password) {
  // FNV-1a over the fields, each closed by a byte no text contains, so that
  // moving characters from one field to the next changes the result.
  std::uint64_t h = 14695981039346656037ull;
  for (std::string_view field : {server, host_names, user_name, password}) {
    for (char c : field) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    h ^= 0xffu;
    h *= 1099511628211ull;
  }
  return h;
}

namespace {

// Time arithmetic on stored values, which may be anything: saturating
// instead of overflowing (which would be undefined, and in practice a wait
// that wraps into the far past or future).
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();

std::int64_t AddSeconds(std::int64_t when, std::int64_t seconds) {
  // Near the ends the result saturates: kLatest - 10 plus 60 seconds gives kLatest instead of
  // wrapping.
  if (seconds > 0 && when > kLatest - seconds) return kLatest;
  if (seconds < 0 && when < kEarliest - seconds) return kEarliest;
  return when + seconds;
}

std::int64_t SecondsBetween(std::int64_t later, std::int64_t earlier) {
  // later - earlier would overflow when the operands lie far apart with opposite signs; the result
  // is clamped to the nearer limit.
  if (earlier < 0 && later > kLatest + earlier) return kLatest;
  if (earlier > 0 && later < kEarliest + earlier) return kEarliest;
  return later - earlier;
}

}  // namespace

unsigned StoredWaitBoundMinutes(unsigned interval_minutes) {
  const unsigned interval = EffectiveInterval(interval_minutes);
  // The furthest ahead a stored retry_after may lie: the longer of the effective interval and the
  // server-trouble cap.
  return interval > kMaxServerTroubleMinutes ? interval : kMaxServerTroubleMinutes;
}

bool BoundStoredWait(State& state, std::int64_t now, unsigned interval_minutes) {
  const std::int64_t latest =
      AddSeconds(now, static_cast<std::int64_t>(StoredWaitBoundMinutes(interval_minutes)) * 60);
  // A wait within the bound is left alone; only a larger one is lowered, and the true return tells
  // the caller that state changed.
  if (state.retry_after <= latest) return false;
  state.retry_after = latest;
  return true;
}

unsigned MinutesUntil(std::int64_t when, std::int64_t now) {
  const std::int64_t seconds = SecondsBetween(when, now);
  if (seconds <= 0) return 0;
  // Partial minutes round up: 61 seconds give 2 and 60 give 1.
  const std::int64_t minutes = seconds / 60 + (seconds % 60 != 0 ? 1 : 0);
  return minutes > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                       : static_cast<unsigned>(minutes);
}

Gate CanRun(const State& state, std::uint64_t fingerprint, std::int64_t now) {
  // A block holds only for the fingerprint it was recorded with, so changing any fingerprinted
  // setting lifts it without clearing blocked_code.
  if (!state.blocked_code.empty() && state.blocked_for == fingerprint) return Gate::kBlocked;
  if (now < state.retry_after) return Gate::kWaiting;
  return Gate::kGo;
}

namespace {

Due DueFor(std::string_view last_address, std::uint64_t accepted_for, std::int64_t last_update,
           std::string_view address, std::uint64_t fingerprint, std::int64_t now,
           unsigned refresh_days) {
  if (address != last_address) return Due::kAddressChanged;
  if (fingerprint != accepted_for) return Due::kSettingsChanged;
  // With refresh_days 0, an unchanged address and unchanged settings are never resent.
  if (refresh_days == 0) return Due::kNo;
  constexpr std::int64_t kDay = 24 * 60 * 60;
  const std::int64_t age = SecondsBetween(now, last_update);
  // A time of the last update from the future means the clock went back: we
  // cannot know the age, and one refresh too many costs less than a host the
  // provider dropped.
  if (last_update <= 0 || age >= static_cast<std::int64_t>(refresh_days) * kDay || age < -kDay) {
    return Due::kRefresh;
  }
  return Due::kNo;
}

}  // namespace

Due UpdateDue(const State& state, Family family, std::string_view address,
              std::uint64_t fingerprint, std::int64_t now, unsigned refresh_days) {
  if (family == Family::kIPv6) {
    return DueFor(state.last_address6, state.accepted_for6, state.last_update6, address,
                  fingerprint, now, refresh_days);
  }
  return DueFor(state.last_address, state.accepted_for, state.last_update, address, fingerprint,
                now, refresh_days);
}

std::vector<Sent> PlanUpdates(const Provider& provider, const Sent& current, const State& state,
                              std::uint64_t fingerprint, std::int64_t now, unsigned refresh_days,
                              Due& why) {
  // A provider without IPv6 support never has IPv6 due and never has it sent.
  const std::string ipv6 = provider.v6 == V6Style::kNone ? std::string() : current.ipv6;
  const Due due4 = current.ipv4.empty() ? Due::kNo
                                        : UpdateDue(state, Family::kIPv4, current.ipv4,
                                                    fingerprint, now, refresh_days);
  const Due due6 =
      ipv6.empty() ? Due::kNo
                   : UpdateDue(state, Family::kIPv6, ipv6, fingerprint, now, refresh_days);
  // When both families are due, IPv4's reason is the one reported.
  why = due4 != Due::kNo ? due4 : due6;
  if (why == Due::kNo) return {};
  // Every style except kOnePerRequest sends one request carrying both current addresses, so a
  // change in IPv4 alone still resends the IPv6 address.
  if (provider.v6 != V6Style::kOnePerRequest) return {Sent{current.ipv4, ipv6}};
  std::vector<Sent> plan;
  if (due4 != Due::kNo) plan.push_back(Sent{current.ipv4, {}});
  // kOnePerRequest sends only the due families, each in its own request, IPv4 first.
  if (due6 != Due::kNo) plan.push_back(Sent{{}, ipv6});
  return plan;
}

void Accept(State& state, const Sent& sent, std::uint64_t fingerprint, std::int64_t now) {
  // A family the request did not carry keeps its recorded address, fingerprint and time.
  if (!sent.ipv4.empty()) {
    state.last_address = sent.ipv4;
    state.accepted_for = fingerprint;
    state.last_update = now;
  }
  if (!sent.ipv6.empty()) {
    state.last_address6 = sent.ipv6;
    state.accepted_for6 = fingerprint;
    state.last_update6 = now;
  }
}

std::int64_t NextRefresh(const State& state, unsigned refresh_days) {
  // 0 means no refresh is scheduled; it is also the result when neither family has a recorded
  // update.
  if (refresh_days == 0) return 0;
  const std::int64_t age = static_cast<std::int64_t>(refresh_days) * 24 * 60 * 60;
  // The earlier of the two families' refreshes.
  std::int64_t next = 0;
  for (const auto& [address, when] : {std::pair<const std::string&, std::int64_t>{
                                          state.last_address, state.last_update},
                                      {state.last_address6, state.last_update6}}) {
    // Families never accepted set no refresh time.
    if (address.empty() || when <= 0) continue;
    const std::int64_t due = AddSeconds(when, age);
    if (next == 0 || due < next) next = due;
  }
  return next;
}

unsigned Apply(State& state, const Verdict& verdict, const Sent& sent, std::uint64_t fingerprint,
               std::int64_t now, unsigned interval_minutes) {
  const unsigned interval = EffectiveInterval(interval_minutes);
  unsigned wait = interval;
  switch (verdict.outcome) {
    case Outcome::kUpdated:
    case Outcome::kUnchanged:
      Accept(state, sent, fingerprint, now);
      state.blocked_code.clear();
      state.blocked_for = 0;
      state.failures = 0;
      state.retry_after = 0;
      return interval;
    // The block keeps the server's code and the current fingerprint; retry_after is cleared
    // because CanRun refuses by the block until the settings change.
    case Outcome::kStopped:
      state.blocked_code = verdict.code;
      state.blocked_for = fingerprint;
      state.failures = 0;
      state.retry_after = 0;
      return interval;
    case Outcome::kServerTrouble:
      // The count is capped, so repeated failures cannot overflow it, and server trouble and
      // network errors share it.
      if (state.failures < kMaxCountedFailures) ++state.failures;
      wait = ServerTroubleWait(state.failures);
      break;
    case Outcome::kNetworkError:
      if (state.failures < kMaxCountedFailures) ++state.failures;
      wait = NetworkRetryWait(state.failures, interval);
      break;
    case Outcome::kTooOften:
      // What the server asked for, within the bounds; not a failure of ours,
      // so the back-off does not grow.
      wait = verdict.wait_minutes == 0 ? 1 : verdict.wait_minutes;
      if (wait > kMaxRetryAfterMinutes) wait = kMaxRetryAfterMinutes;
      break;
  }
  state.retry_after = AddSeconds(now, static_cast<std::int64_t>(wait) * 60);
  return wait;
}

bool IsAcceptance(Outcome outcome) {
  return outcome == Outcome::kUpdated || outcome == Outcome::kUnchanged;
}

void AddFamilies(Sent& accepted, const Sent& sent) {
  if (!sent.ipv4.empty()) accepted.ipv4 = sent.ipv4;
  if (!sent.ipv6.empty()) accepted.ipv6 = sent.ipv6;
}

unsigned ApplyCycle(State& state, const Verdict& worst, const Sent& accepted,
                    std::uint64_t fingerprint, std::int64_t now, unsigned interval_minutes) {
  // Apply records addresses only for an accepting outcome. Families accepted earlier in the cycle
  // are therefore stored here first: if IPv4 was updated and IPv6 got kTooOften, the IPv4 address
  // is kept and retry_after follows the wait.
  if (!IsAcceptance(worst.outcome)) Accept(state, accepted, fingerprint, now);
  return Apply(state, worst, accepted, fingerprint, now, interval_minutes);
}

bool RetryAfterMinutes(std::string_view retry_after, unsigned& minutes) {
  retry_after = Trim(retry_after);
  // Nine digits at most keep seconds * 10 within an unsigned long, so the parse cannot overflow.
  if (retry_after.empty() || retry_after.size() > 9) return false;
  unsigned long seconds = 0;
  for (char c : retry_after) {
    // Only a delay in whole seconds is taken; any other form of the value returns false.
    if (!IsDigit(c)) return false;
    seconds = seconds * 10 + static_cast<unsigned>(c - '0');
  }
  unsigned long m = (seconds + 59) / 60;
  // Seconds round up to minutes: 90 give 2, and 0 gives 0, which is raised to 1.
  if (m < 1) m = 1;
  if (m > kMaxRetryAfterMinutes) m = kMaxRetryAfterMinutes;
  minutes = static_cast<unsigned>(m);
  return true;
}

}  // namespace qvr::dyndns
