#include "update_cycle.h"

#include "platform/win32/windows_api.h"

#include <string>
#include <vector>

#include "client/contract.h"
#include "client/dyndns.h"
#include "client_version.h"
#include "event_log.h"
#include "http.h"
#include "platform/win32/owned.h"
#include "protect.h"
#include "client/secret.h"
#include "service_control.h"
#include "settings.h"

namespace qvr {
namespace {

std::int64_t UnixNow() {
  FILETIME ft{};
  ::GetSystemTimeAsFileTime(&ft);
  const unsigned long long ticks =
      (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>((ticks - 116444736000000000ull) / 10000000ull);
}

std::string LocalTimeText() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  char text[32];
  ::wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
              t.wSecond);
  return text;
}

std::string Minutes(unsigned minutes) {
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// Records the result for the window and the log line for Events.log.
void Finish(Settings& s, const std::string& result) {
  s.last_result = result;
  s.last_result_time = LocalTimeText();
  SaveState(s);
  LogEvent(result.c_str());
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
      }
    }
  }
  if (urls.size() > 1) failure = "no address check answered (last: " + failure + ")";
  return false;
}

// "Basic base64(user:password)", built in owners sized up front so that no
// copy of the credentials is left behind in a freed buffer.
Secret BasicAuthorization(const std::string& user, const Secret& password) {
  Secret credentials;
  credentials.mutable_text().reserve(user.size() + 1 + password.text().size());
  credentials.mutable_text().append(user).append(1, ':').append(password.text());
  const Secret encoded(dyndns::Base64(credentials.text()));
  Secret header;
  header.mutable_text().reserve(6 + encoded.text().size());
  header.mutable_text().append("Basic ").append(encoded.text());
  return header;
}

const char* Why(dyndns::Due due) {
  switch (due) {
    case dyndns::Due::kSettingsChanged: return " (settings changed)";
    case dyndns::Due::kRefresh: return " (refresh)";
    default: return "";
  }
}

// What the log and the window say about one update's verdict.
std::string Said(const dyndns::Verdict& verdict, const HttpAnswer& last, unsigned wait) {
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
  switch (verdict.outcome) {
    case dyndns::Outcome::kStopped:
      return said + " (" + dyndns::Explain(verdict.code) +
             "); updates stop until the settings change";
    default:
      return said + " (" + dyndns::Explain(verdict.code) + "); next try in " + Minutes(wait);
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
    SaveState(s);
    return {CycleResult::kSettingsMissing, s.interval};
  }

  const std::int64_t now = UnixNow();
  switch (dyndns::CanRun(s.state, s.fingerprint, now)) {
    case dyndns::Gate::kBlocked:
      return {CycleResult::kStopped, s.interval};
    case dyndns::Gate::kWaiting:
      return {CycleResult::kWaiting, static_cast<unsigned>((s.state.retry_after - now + 59) / 60)};
    case dyndns::Gate::kGo:
      break;
  }

  HttpOptions http;
  http.proxy = context.as_service ? ProxySource::kMachine : ProxySource::kUser;
  http.named_proxy = s.proxy;

  std::string address;
  std::string failure;
  const unsigned check_start = s.state.check_start;
  if (!LearnAddress(s, http, address, failure)) {
    const dyndns::Verdict verdict{dyndns::Outcome::kNetworkError, "", "", 0};
    const unsigned wait = dyndns::Apply(s.state, verdict, s.current_address, s.fingerprint, now,
                                        s.interval);
    Finish(s, failure + "; next try in " + Minutes(wait));
    return {CycleResult::kNetworkError, wait};
  }

  const bool address_changed = address != s.current_address;
  s.current_address = address;
  const dyndns::Due due = dyndns::UpdateDue(s.state, address, s.fingerprint, now, s.refresh_days);
  if (due == dyndns::Due::kNo) {
    // Nothing is sent; only what changed is recorded (a recovery from
    // earlier failures, the next check page).
    if (address_changed || s.state.failures != 0 || s.state.retry_after != 0 ||
        s.state.check_start != check_start) {
      s.state.failures = 0;
      s.state.retry_after = 0;
      SaveState(s);
    }
    return {CycleResult::kDone, s.interval};
  }

  const dyndns::Provider& provider = *ProviderOf(s);
  dyndns::Url server;
  dyndns::UpdateServer(provider, s.server, server);
  const Secret authorization = BasicAuthorization(UserNameOf(s), password);
  password.Clear();

  // More names than the provider takes at once go in several requests; a
  // request that is not accepted ends the cycle, since the next would only
  // meet the same refusal or trouble.
  dyndns::Verdict verdict;
  HttpAnswer last;
  bool first = true;
  for (const std::vector<std::string>& batch :
       dyndns::Batches(dyndns::HostNames(s.host_name), provider.hosts_per_request)) {
    server.path = dyndns::UpdateTarget(provider, batch, address);
    last = HttpGet(server, UserAgent().c_str(), authorization, http);
    const dyndns::Verdict judged =
        last.received ? dyndns::Judge({last.status, last.retry_after, last.body}, batch, address,
                                      provider)
                      : dyndns::Verdict{dyndns::Outcome::kNetworkError, "", "", 0};
    verdict = first ? judged : dyndns::Worse(verdict, judged);
    first = false;
    if (judged.outcome != dyndns::Outcome::kUpdated &&
        judged.outcome != dyndns::Outcome::kUnchanged) {
      break;
    }
  }

  const unsigned wait = dyndns::Apply(s.state, verdict, address, s.fingerprint, now, s.interval);
  Finish(s, "update " + s.host_name + " to " + address + Why(due) + ": " + Said(verdict, last, wait));
  return {ResultOf(verdict.outcome), wait};
}

}  // namespace qvr
