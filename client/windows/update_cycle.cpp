#include "client/windows/update_cycle.h"

#include "platform/win32/windows_api.h"

#include <string>
#include <vector>

#include "client/contract.h"
#include "common/command_line.h"
#include "client/core/account_turn.h"
#include "client/core/accounts.h"
#include "client/core/dyndns2.h"
#include "client/core/update_run.h"
#include "client/core/host_ascii.h"
#include "client/client_version.h"
#include "client/windows/event_log.h"
#include "client/windows/http.h"
#include "client/windows/idn.h"
#include "platform/win32/local_time.h"
#include "platform/win32/owned.h"
#include "client/windows/protect.h"
#include "client/core/secret.h"
#include "client/windows/service_requests.h"
#include "client/windows/settings.h"
#include "client/windows/system_message.h"
#include "client/windows/unix_time.h"

namespace qvr {
namespace {

std::string LocalTimeText() { return common::TimeText(platform::win32::LocalClockTime()); }

std::string Minutes(unsigned minutes) {
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// Every line a cycle logs names the account it is about.
void LogFor(const Settings& s, const std::string& event) {
  LogEvent((s.account_name + ": " + event).c_str());
}

// A refused write of the state is logged: the next cycle would otherwise
// act on a state older than what the server was told.
void KeepState(const Settings& s) {
  const LSTATUS saved = SaveState(s);
  if (saved != ERROR_SUCCESS) {
    LogFor(s, "the update state could not be saved: " + SystemMessage(static_cast<DWORD>(saved)));
  }
}

// Records the result for the window and the log line for Events.log, which
// may say more (the request that failed).
void RecordResult(Settings& s, const std::string& result, const std::string& log_detail = {}) {
  s.last_result = result;
  s.last_result_time = LocalTimeText();
  KeepState(s);
  LogFor(s, result + log_detail);
}

CycleResult ResultOf(dyndns::Outcome outcome) {
  switch (outcome) {
    case dyndns::Outcome::kUpdated:
    case dyndns::Outcome::kUnchanged: return CycleResult::kDone;
    case dyndns::Outcome::kStopped: return CycleResult::kStopped;
    case dyndns::Outcome::kServerTrouble:
    case dyndns::Outcome::kTooOften: return CycleResult::kServerTrouble;
    case dyndns::Outcome::kNetworkError: return CycleResult::kNetworkError;
  }
  return CycleResult::kServerTrouble;
}

std::string ErrorText(const HttpAnswer& answer) {
  if (answer.received) return "HTTP status " + std::to_string(answer.status);
  return "network error " + std::to_string(answer.error);
}

// Asks the check pages in turn, starting with a different one each cycle,
// and takes the first public address. On failure `failure` says what the
// last page did.
bool LearnAddress(Settings& s, const HttpOptions& http, std::string& address,
                  std::string& failure) {
  const std::vector<std::string> urls = dyndns::CheckUrls(s.check_ip_url);
  const std::size_t start = s.state.check_start % urls.size();
  s.state.check_start = static_cast<unsigned>((start + 1) % urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const std::string& page = urls[(start + i) % urls.size()];
    dyndns::Url url;
    dyndns::ParseUrl(page, url);
    const HttpAnswer checked = HttpGet(url, UserAgent().c_str(), Secret(), http);
    std::string found;
    if (!checked.received || checked.status != 200) {
      failure = "address check " + page + " failed (" + ErrorText(checked) + ")";
    } else {
      switch (dyndns::ReadCheckAnswer(checked.body, found)) {
        case dyndns::CheckResult::kPublic:
          address = found;
          return true;
        case dyndns::CheckResult::kNotPublic:
          failure = "address check " + page + " answered " + found + ", which is not a public address";
          break;
        case dyndns::CheckResult::kNoAddress:
          failure = "address check " + page + " gave no IPv4 address";
          break;
        case dyndns::CheckResult::kOtherFamily:
          failure = "address check " + page + " answered with the IPv6 address " + found +
                    " (the IPv4 check needs an IPv4-only page)";
          break;
      }
    }
  }
  if (urls.size() > 1) failure = "no address check answered (last: " + failure + ")";
  return false;
}

// The IPv6 address from the user's IPv6-only check pages (a computer behind
// an IPv6 NAT); empty, with `note` saying why, for none.
std::string CheckAddress6(const std::string& check_urls, const HttpOptions& http, std::string& note) {
  for (const std::string& page : dyndns::CheckUrls(check_urls)) {
    dyndns::Url url;
    dyndns::ParseUrl(page, url);
    const HttpAnswer checked = HttpGet(url, UserAgent().c_str(), Secret(), http);
    std::string found;
    if (!checked.received || checked.status != 200) {
      note = "IPv6 address check " + page + " failed (" + ErrorText(checked) + ")";
      continue;
    }
    switch (dyndns::ReadCheckAnswer6(checked.body, found)) {
      case dyndns::CheckResult::kPublic:
        return found;
      case dyndns::CheckResult::kNotPublic:
        note = "IPv6 address check " + page + " answered " + found +
               ", which is not a global address";
        break;
      case dyndns::CheckResult::kOtherFamily:
        note = "IPv6 address check " + page + " answered with the IPv4 address " + found;
        break;
      case dyndns::CheckResult::kNoAddress:
        note = "IPv6 address check " + page + " gave no IPv6 address";
        break;
    }
  }
  return {};
}

// An account's IPv6 address from the computer's own interfaces, which need
// no outside service: the address its names point at stays while it is
// there.
std::string InterfaceAddress6(const Settings& s,
                              const std::vector<dyndns::NetworkInterface>& interfaces,
                              std::string& note) {
  const std::string& keep =
      s.state.last_address6.empty() ? s.current_address6 : s.state.last_address6;
  std::string address = dyndns::ChooseIPv6(interfaces, keep);
  if (address.empty()) note = "no global IPv6 address on an interface with a default route";
  return address;
}

// What the log says was sent: every address of the cycle's requests.
std::string SentText(const std::vector<dyndns::Sent>& plan) {
  std::string ipv4;
  std::string ipv6;
  for (const dyndns::Sent& sent : plan) {
    if (!sent.ipv4.empty()) ipv4 = sent.ipv4;
    if (!sent.ipv6.empty()) ipv6 = sent.ipv6;
  }
  if (ipv4.empty()) return ipv6;
  return ipv6.empty() ? ipv4 : ipv4 + " and " + ipv6;
}

const char* DueReasonText(dyndns::Due due) {
  switch (due) {
    case dyndns::Due::kSettingsChanged: return " (settings changed)";
    case dyndns::Due::kRefresh: return " (refresh)";
    default: return "";
  }
}

// What the log and the window say about one update's verdict.
std::string VerdictText(const dyndns::Verdict& verdict, const HttpAnswer& last, unsigned wait) {
  if (verdict.outcome == dyndns::Outcome::kNetworkError) {
    return ErrorText(last) + "; next try in " + Minutes(wait);
  }
  std::string said = verdict.code;
  if (last.received && (last.status < 200 || last.status >= 300) &&
      said.rfind("HTTP ", 0) != 0) {
    said = "HTTP " + std::to_string(last.status) + " (" + said + ")";
  }
  switch (verdict.outcome) {
    case dyndns::Outcome::kUpdated:
    case dyndns::Outcome::kUnchanged:
      return said;
    default:
      break;
  }
  // Which name the refusal or the trouble is about.
  if (!verdict.host.empty()) said += " for " + verdict.host;
  const std::string why = verdict.reason.empty() ? dyndns::Explain(verdict.code) : verdict.reason;
  switch (verdict.outcome) {
    case dyndns::Outcome::kStopped:
      return said + " (" + why + "); updates stop until the settings change";
    default:
      return said + " (" + why + "); next try in " + Minutes(wait);
  }
}

}  // namespace

std::string UserAgent() {
  // Built per call, not kept in a static: a cycle abandoned by a stop may
  // still be running while the process's statics are torn down.
  return std::string("Brastow - ") + kProductName + " - " + kClientVersion;
}

namespace {

// An account's way through one cycle.
struct Turn {
  Settings* s = nullptr;
  std::vector<std::string> names;  // the host list in its ASCII form
  Secret password;
  bool going = false;  // passed every check before the address is learnt
  CycleOutcome outcome;
};

// What ends an account's turn before the address check, if anything: its
// settings, who runs its cycles, its password, its names, its stop or wait.
void Prepare(const CycleContext& context, bool service_running, Turn& turn) {
  Settings& s = *turn.s;
  if (!MissingSettings(s).empty()) {
    turn.outcome = {CycleResult::kSettingsMissing, s.interval};
    return;
  }
  // Read-only settings are the service's alone: a cycle here could not keep
  // what the server accepted and would send the same address again.
  if (s.choice.cycles == CycleOwner::kServiceOnly ||
      (context.leave_to_service && s.choice.cycles == CycleOwner::kUnlessServiceRuns &&
       service_running)) {
    turn.outcome = {CycleResult::kLeftToService, s.interval};
    return;
  }
  if (!ReadPassword(s, turn.password.mutable_text())) {
    // Protected for another user or machine: only entering it again helps.
    s.last_result = "the stored password cannot be read; enter it again in the settings";
    s.last_result_time = LocalTimeText();
    KeepState(s);
    turn.outcome = {CycleResult::kSettingsMissing, s.interval};
    return;
  }
  // A name that has no ASCII form refuses the account's turn before
  // anything is sent: the server would judge a list other than the one
  // configured, and the state would record it as accepted for that list.
  // Logged once, not at every interval until the settings change.
  std::string refused;
  if (!dyndns::AsciiHostNames(dyndns::HostNames(s.host_name), IdnToAsciiName, turn.names,
                              refused)) {
    const std::string result = "the host name " + refused +
                               " has no international (IDNA) form; nothing was sent. "
                               "Correct it in the settings";
    if (s.last_result != result) LogFor(s, result);
    s.last_result = result;
    s.last_result_time = LocalTimeText();
    KeepState(s);
    turn.password.Clear();
    turn.outcome = {CycleResult::kSettingsMissing, s.interval};
    return;
  }
  const std::int64_t now = UnixNow();
  bool bounded = false;
  const dyndns::Gate gate = GateOf(s, now, bounded);
  if (bounded) KeepState(s);
  switch (gate) {
    case dyndns::Gate::kBlocked:
      turn.outcome = {CycleResult::kStopped, s.interval};
      break;
    case dyndns::Gate::kWaiting:
      turn.outcome = {CycleResult::kWaiting, dyndns::MinutesUntil(s.state.retry_after, now)};
      break;
    case dyndns::Gate::kGo:
      turn.going = true;
      return;
  }
  turn.password.Clear();
}

// The addresses the cycle's shared checks found.
struct Found {
  bool ipv4_checked = false;
  bool ipv4_ok = false;
  std::string ipv4;
  std::string ipv4_failure;
  bool ipv6_from_pages = false;
  std::string ipv6;  // from the pages
  std::string ipv6_note;
  std::vector<dyndns::NetworkInterface> interfaces;
};

// The account's updates for the addresses found.
void Update(const CycleContext& context, const HttpOptions& http, const Found& found,
            dyndns::ProviderPacing& pacing, Turn& turn) {
  Settings& s = *turn.s;
  const std::int64_t now = UnixNow();
  if (s.ipv4 && !found.ipv4_ok) {
    const dyndns::Verdict verdict{dyndns::Outcome::kNetworkError, "", "", 0};
    const unsigned wait = dyndns::Apply(s.state, verdict, dyndns::Sent{s.current_address, {}},
                                        s.fingerprint, now, s.interval);
    RecordResult(s, found.ipv4_failure + "; next try in " + Minutes(wait));
    turn.outcome = {CycleResult::kNetworkError, wait};
    return;
  }
  const std::string address = s.ipv4 ? found.ipv4 : std::string();
  const dyndns::Provider& provider = *ProviderOf(s);
  std::string note6;
  std::string address6;
  if (s.ipv6 && provider.v6 != dyndns::V6Style::kNone) {
    if (found.ipv6_from_pages) {
      address6 = found.ipv6;
      note6 = found.ipv6_note;
    } else {
      address6 = InterfaceAddress6(s, found.interfaces, note6);
    }
  } else if (s.ipv6) {
    note6 = "the provider takes IPv4 only";
  }
  (void)context;

  const bool address_changed = address != s.current_address || address6 != s.current_address6;
  s.current_address = address;
  s.current_address6 = address6;
  const dyndns::Sent current{address, address6};
  const dyndns::Held as_read = s.held;
  dyndns::Due due = dyndns::Due::kNo;
  std::vector<dyndns::Job> jobs = PlanAccount(s, turn.names, current, now, due);
  const unsigned room = pacing.Room(provider, ::GetTickCount64());
  if (jobs.empty() || room == 0) {
    // Nothing is sent; only what changed is recorded (a recovery from
    // earlier failures, records read from the family state or of names no
    // longer listed).
    dyndns::KeepResults(s.held, {}, turn.names, s.account, now);
    const bool recovered = jobs.empty() && (s.state.failures != 0 || s.state.retry_after != 0);
    if (address_changed || recovered || !(as_read == s.held)) {
      if (jobs.empty()) {
        s.state.failures = 0;
        s.state.retry_after = 0;
      }
      KeepState(s);
    }
    turn.password.Clear();
    if (jobs.empty()) {
      turn.outcome = {CycleResult::kDone, s.interval};
    } else {
      // The provider's limit is used up by other accounts: a turn within
      // a minute, when it has room again.
      LogFor(s, "waits a minute: " + std::string(provider.name) +
                    " has had as many requests as it takes in one");
      turn.outcome = {CycleResult::kWaiting, 1};
    }
    return;
  }

  Secret second_secret;
  if (dyndns::UsesSecondSecret(provider) && s.second_secret_set) {
    (void)ReadSecondSecret(s, second_secret.mutable_text());
  }
  const std::string user = UserNameOf(s);
  dyndns::Account account;
  account.provider = &provider;
  account.server = s.server;
  account.zone = s.zone;
  account.user = user;
  account.password = &turn.password;
  account.second_secret = &second_secret;
  account.names_in_list = turn.names.size();
  account.fingerprint = s.account;

  // More names than the provider takes at once go in several requests, and
  // a provider that takes one family at a time gets one request per family;
  // a request that is not accepted ends the account's turn, since the next
  // would only meet the same refusal or trouble. The protocol builds each
  // request; here it is only sent, and wiped after, since it may carry a
  // secret. The provider's bound and spacing count every account's
  // requests to it.
  dyndns::UpdateRun run(account, std::move(jobs), s.held,
                        room == dyndns::ProviderPacing::kUnbounded ? 0 : room);
  HttpAnswer last;
  dyndns::Request request;
  std::string last_sent;  // as the log may show it: never the path that carries a secret
  while (run.NextRequest(request)) {
    const std::uint64_t wait_ms = pacing.WaitBefore(provider, ::GetTickCount64());
    if (wait_ms != 0) ::Sleep(static_cast<DWORD>(wait_ms));
    pacing.Sent(provider, ::GetTickCount64());
    last_sent = request.method + " " + request.url.host + request.loggable_path;
    last = HttpSend(request, UserAgent().c_str(), http);
    WipeText(request.url.path);
    for (dyndns::Header& header : request.headers) WipeText(header.value);
    WipeText(request.body);
    if (last.received) {
      const dyndns::Answer answer{last.status, last.retry_after, last.body, last.cut};
      run.TakeAnswer(&answer);
    } else {
      run.TakeAnswer(nullptr);
    }
  }
  turn.password.Clear();
  second_secret.Clear();

  const dyndns::Verdict verdict = run.Worst();
  dyndns::KeepResults(s.held, run.results(), turn.names, s.account, now);
  dyndns::KeepFamilyState(s.state, s.held, turn.names, current, s.fingerprint, s.account);
  const unsigned wait =
      dyndns::ApplyCycle(s.state, verdict, dyndns::Sent{}, s.fingerprint, now, s.interval);
  // Every address the account's requests carried.
  std::vector<dyndns::Sent> carried;
  for (const dyndns::NameResult& result : run.results()) carried.push_back(result.sent);
  const std::string unsent6 = note6.empty() ? std::string() : " (IPv6 not sent: " + note6 + ")";
  // Which names failed, where some of several did.
  const std::string failed = dyndns::FailedNames(run.results());
  const std::string per_name =
      turn.names.size() > 1 && !failed.empty() ? " [failed: " + failed + "]" : std::string();
  const std::string left = run.capped() ? " (more names next cycle)" : std::string();
  const std::string detail = dyndns::IsAcceptance(verdict.outcome) || last_sent.empty()
                                 ? std::string()
                                 : " (request " + last_sent + ")";
  RecordResult(s, "update " + s.host_name + " to " + SentText(carried) + unsent6 +
                      DueReasonText(due) + ": " + VerdictText(verdict, last, wait) + per_name + left,
               detail);
  turn.outcome = {ResultOf(verdict.outcome), wait};
}

}  // namespace

AccountsRun RunAccounts(const CycleContext& context, const AccountPick& pick) {
  std::vector<Settings> accounts = ReadAccounts();
  AccountsRun run;
  std::vector<Turn> turns;
  turns.reserve(accounts.size());
  // Asked once, and only where some account's cycles may be left to it.
  int service_running = -1;
  for (Settings& s : accounts) {
    run.present.push_back(s.account_name);
    if (!pick.Picks(s.account_name)) continue;
    if (service_running < 0 && context.leave_to_service &&
        s.choice.cycles == CycleOwner::kUnlessServiceRuns) {
      service_running = ServiceRunning() ? 1 : 0;
    }
    Turn& turn = turns.emplace_back();
    turn.s = &s;
    Prepare(context, service_running == 1, turn);
  }

  std::vector<const Settings*> going;
  for (const Turn& turn : turns) {
    if (turn.going) going.push_back(turn.s);
  }
  if (!going.empty()) {
    HttpOptions http;
    http.proxy = context.as_service ? ProxySource::kMachine : ProxySource::kUser;
    // Machine-wide: every account's view carries the same.
    http.named_proxy = going.front()->proxy;
    const CheckFamilies families = ChecksFor(going);
    Found found;
    if (families.ipv4) {
      // The first account's key keeps which page the next check asks
      // first, whichever accounts this cycle runs.
      Settings& first = accounts.front();
      const unsigned check_start = first.state.check_start;
      first.check_ip_url = going.front()->check_ip_url;
      found.ipv4_checked = true;
      found.ipv4_ok = LearnAddress(first, http, found.ipv4, found.ipv4_failure);
      if (first.state.check_start != check_start) {
        const LSTATUS saved = SaveCheckStart(first);
        if (saved != ERROR_SUCCESS) {
          LogFor(first, "the update state could not be saved: " +
                            SystemMessage(static_cast<DWORD>(saved)));
        }
      }
    }
    if (families.ipv6) {
      const std::string& pages = going.front()->ipv6_check_url;
      if (!pages.empty()) {
        found.ipv6_from_pages = true;
        found.ipv6 = CheckAddress6(pages, http, found.ipv6_note);
      } else if (context.interfaces) {
        found.interfaces = context.interfaces();
      }
    }
    dyndns::ProviderPacing own;
    dyndns::ProviderPacing& pacing = context.pacing != nullptr ? *context.pacing : own;
    for (Turn& turn : turns) {
      if (turn.going) Update(context, http, found, pacing, turn);
    }
  }
  for (Turn& turn : turns) {
    turn.password.Clear();
    run.ran.push_back({turn.s->account_name, turn.outcome});
  }
  return run;
}

CycleOutcome RunCycle(const CycleContext& context) {
  AccountPick all;
  all.all = true;
  const AccountsRun run = RunAccounts(context, all);
  std::vector<CycleResult> results;
  CycleOutcome combined{CycleResult::kDone, 0};
  for (const AccountOutcome& account : run.ran) {
    results.push_back(account.outcome.result);
    if (combined.wait_minutes == 0 || account.outcome.wait_minutes < combined.wait_minutes) {
      combined.wait_minutes = account.outcome.wait_minutes;
    }
  }
  combined.result = static_cast<CycleResult>(OnceExitCode(results));
  return combined;
}

int RunOnce(int argc, const char* const* argv) {
  const char* name = common::ValueAfter(argc, argv, kOnceSwitch);
  // Another switch after "-once" is no account's name: names never start so.
  if (name == nullptr || name[0] == '-' || name[0] == '/') {
    return static_cast<int>(RunCycle(CycleContext{}).result);
  }
  AccountPick one;
  one.names.push_back(name);
  const AccountsRun run = RunAccounts(CycleContext{}, one);
  if (run.ran.empty()) {
    LogEvent(("-once: no account is named " + std::string(name)).c_str());
    return kUnknownAccountExitCode;
  }
  return static_cast<int>(run.ran.front().outcome.result);
}

}  // namespace qvr
