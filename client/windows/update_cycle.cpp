#include "client/windows/update_cycle.h"

#include "platform/win32/windows_api.h"

#include <string>
#include <vector>

#include "client/contract.h"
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
#include "client/windows/service_control.h"
#include "client/windows/settings.h"
#include "client/windows/system_message.h"
#include "client/windows/unix_time.h"

namespace qvr {
namespace {

std::string LocalTimeText() { return common::TimeText(platform::win32::LocalClockTime()); }

std::string Minutes(unsigned minutes) {
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// A refused write of the state is logged: the next cycle would otherwise
// act on a state older than what the server was told.
void KeepState(const Settings& s) {
  const LSTATUS saved = SaveState(s);
  if (saved != ERROR_SUCCESS) {
    LogEvent(("the update state could not be saved: " + SystemMessage(static_cast<DWORD>(saved))).c_str());
  }
}

// Records the result for the window and the log line for Events.log, which
// may say more (the request that failed).
void RecordResult(Settings& s, const std::string& result, const std::string& log_detail = {}) {
  s.last_result = result;
  s.last_result_time = LocalTimeText();
  KeepState(s);
  LogEvent((result + log_detail).c_str());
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

// The IPv6 address: from the user's IPv6-only check pages where set (a
// computer behind an IPv6 NAT), else from the computer's own interfaces,
// which need no outside service. Empty, with `note` saying why, for none.
std::string LearnAddress6(const Settings& s, const HttpOptions& http, const CycleContext& context,
                          std::string& note) {
  if (s.ipv6_check_url.empty()) {
    const std::vector<dyndns::NetworkInterface> interfaces =
        context.interfaces ? context.interfaces() : std::vector<dyndns::NetworkInterface>{};
    // The address the name points at stays while it is there.
    const std::string& keep =
        s.state.last_address6.empty() ? s.current_address6 : s.state.last_address6;
    std::string address = dyndns::ChooseIPv6(interfaces, keep);
    if (address.empty()) note = "no global IPv6 address on an interface with a default route";
    return address;
  }
  for (const std::string& page : dyndns::CheckUrls(s.ipv6_check_url)) {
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

CycleOutcome RunCycle(const CycleContext& context) {
  Settings s = ReadSettings();
  if (!MissingSettings(s).empty()) return {CycleResult::kSettingsMissing, s.interval};
  // Read-only settings are the service's alone: a cycle here could not keep
  // what the server accepted and would send the same address again.
  if (s.choice.cycles == CycleOwner::kServiceOnly ||
      (context.leave_to_service && s.choice.cycles == CycleOwner::kUnlessServiceRuns &&
       ServiceRunning())) {
    return {CycleResult::kLeftToService, s.interval};
  }
  Secret password;
  if (!ReadPassword(s, password.mutable_text())) {
    // Protected for another user or machine: only entering it again helps.
    s.last_result = "the stored password cannot be read; enter it again in the settings";
    s.last_result_time = LocalTimeText();
    KeepState(s);
    return {CycleResult::kSettingsMissing, s.interval};
  }

  // A name that has no ASCII form refuses the whole cycle before anything
  // is sent: the server would judge a list other than the one configured,
  // and the state would record it as accepted for that list. Logged once,
  // not at every interval until the settings change.
  std::vector<std::string> names;
  std::string refused;
  if (!dyndns::AsciiHostNames(dyndns::HostNames(s.host_name), IdnToAsciiName, names, refused)) {
    const std::string result = "the host name " + refused +
                               " has no international (IDNA) form; nothing was sent. "
                               "Correct it in the settings";
    if (s.last_result != result) LogEvent(result.c_str());
    s.last_result = result;
    s.last_result_time = LocalTimeText();
    KeepState(s);
    return {CycleResult::kSettingsMissing, s.interval};
  }

  const std::int64_t now = UnixNow();
  // Kept, so that the bound counts from the first cycle that saw the wait,
  // not from every one after it.
  if (dyndns::BoundStoredWait(s.state, now, s.interval)) KeepState(s);
  switch (dyndns::CanRun(s.state, s.fingerprint, now)) {
    case dyndns::Gate::kBlocked:
      return {CycleResult::kStopped, s.interval};
    case dyndns::Gate::kWaiting:
      return {CycleResult::kWaiting, dyndns::MinutesUntil(s.state.retry_after, now)};
    case dyndns::Gate::kGo:
      break;
  }

  HttpOptions http;
  http.proxy = context.as_service ? ProxySource::kMachine : ProxySource::kUser;
  http.named_proxy = s.proxy;

  std::string address;
  std::string failure;
  const unsigned check_start = s.state.check_start;
  if (s.ipv4 && !LearnAddress(s, http, address, failure)) {
    const dyndns::Verdict verdict{dyndns::Outcome::kNetworkError, "", "", 0};
    const unsigned wait = dyndns::Apply(s.state, verdict, dyndns::Sent{s.current_address, {}},
                                        s.fingerprint, now, s.interval);
    RecordResult(s, failure + "; next try in " + Minutes(wait));
    return {CycleResult::kNetworkError, wait};
  }
  const dyndns::Provider& provider = *ProviderOf(s);
  std::string note6;
  std::string address6;
  if (s.ipv6 && provider.v6 != dyndns::V6Style::kNone) {
    address6 = LearnAddress6(s, http, context, note6);
  } else if (s.ipv6) {
    note6 = "the provider takes IPv4 only";
  }

  const bool address_changed = address != s.current_address || address6 != s.current_address6;
  s.current_address = address;
  s.current_address6 = address6;
  const dyndns::Sent current{address, address6};
  // Before records were kept per name, the family state said what every
  // name held: read so, an upgrade sends nothing.
  const dyndns::Held as_read = s.held;
  dyndns::AdoptFamilyState(s.held, s.state, names, s.fingerprint, s.account);
  dyndns::Due due = dyndns::Due::kNo;
  std::vector<dyndns::Job> jobs = dyndns::PlanJobs(provider, names, current, s.held, s.account, now,
                                                   s.refresh_days, due);
  // A name added to a list whose address is otherwise current: the log
  // says the settings changed, as it does for any other edit.
  if (due == dyndns::Due::kAddressChanged && !address.empty() && address == s.state.last_address &&
      s.state.accepted_for != s.fingerprint) {
    due = dyndns::Due::kSettingsChanged;
  }
  if (jobs.empty()) {
    // Nothing is sent; only what changed is recorded (a recovery from
    // earlier failures, the next check page, records read from the family
    // state or of names no longer listed).
    dyndns::KeepResults(s.held, {}, names, s.account, now);
    if (address_changed || s.state.failures != 0 || s.state.retry_after != 0 ||
        s.state.check_start != check_start || !(as_read == s.held)) {
      s.state.failures = 0;
      s.state.retry_after = 0;
      KeepState(s);
    }
    return {CycleResult::kDone, s.interval};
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
  account.password = &password;
  account.second_secret = &second_secret;
  account.names_in_list = names.size();
  account.fingerprint = s.account;

  // More names than the provider takes at once go in several requests, and
  // a provider that takes one family at a time gets one request per family;
  // a request that is not accepted ends the cycle, since the next would only
  // meet the same refusal or trouble. The protocol builds each request; here
  // it is only sent, and wiped after, since it may carry a secret.
  dyndns::UpdateRun run(account, std::move(jobs), s.held, provider.requests_per_cycle);
  HttpAnswer last;
  dyndns::Request request;
  std::string last_sent;  // as the log may show it: never the path that carries a secret
  bool first_request = true;
  while (run.NextRequest(request)) {
    // A provider that takes about one request a second gets no more.
    if (!first_request && provider.request_gap_ms != 0) ::Sleep(provider.request_gap_ms);
    first_request = false;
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
  password.Clear();
  second_secret.Clear();

  const dyndns::Verdict verdict = run.Worst();
  dyndns::KeepResults(s.held, run.results(), names, s.account, now);
  dyndns::KeepFamilyState(s.state, s.held, names, current, s.fingerprint, s.account);
  const unsigned wait =
      dyndns::ApplyCycle(s.state, verdict, dyndns::Sent{}, s.fingerprint, now, s.interval);
  // Every address the cycle's requests carried.
  std::vector<dyndns::Sent> carried;
  for (const dyndns::NameResult& result : run.results()) carried.push_back(result.sent);
  const std::string unsent6 = note6.empty() ? std::string() : " (IPv6 not sent: " + note6 + ")";
  // Which names failed, where some of several did.
  const std::string failed = dyndns::FailedNames(run.results());
  const std::string per_name =
      names.size() > 1 && !failed.empty() ? " [failed: " + failed + "]" : std::string();
  const std::string left = run.capped() ? " (more names next cycle)" : std::string();
  const std::string detail = dyndns::IsAcceptance(verdict.outcome) || last_sent.empty()
                                 ? std::string()
                                 : " (request " + last_sent + ")";
  RecordResult(s, "update " + s.host_name + " to " + SentText(carried) + unsent6 +
                      DueReasonText(due) + ": " + VerdictText(verdict, last, wait) + per_name + left,
               detail);
  return {ResultOf(verdict.outcome), wait};
}

}  // namespace qvr
