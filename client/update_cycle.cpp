#include "update_cycle.h"

#include "platform/win32/windows_api.h"

#include <string>

#include "client/contract.h"
#include "client/dyndns.h"
#include "client_version.h"
#include "event_log.h"
#include "http.h"
#include "platform/win32/owned.h"
#include "protect.h"
#include "settings.h"

namespace qvr {
namespace {

using platform::win32::UniqueServiceHandle;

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

bool ServiceRunning() {
  UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  UniqueServiceHandle service(::OpenServiceA(manager.Get(), kServiceName, SERVICE_QUERY_STATUS));
  SERVICE_STATUS status{};
  return service && ::QueryServiceStatus(service.Get(), &status) &&
         status.dwCurrentState == SERVICE_RUNNING;
}

// Records the result for the window and the log line for Events.log.
void Finish(Settings& s, const std::string& result) {
  s.last_result = result;
  s.last_result_time = LocalTimeText();
  SaveState(s);
  LogEvent(result.c_str());
}

CycleOutcome Failed(Settings& s, dyndns::Outcome outcome, const std::string& what,
                    const std::string& code) {
  const unsigned wait = dyndns::Apply(s.state, outcome, code, s.current_address, s.fingerprint,
                                      UnixNow(), s.interval);
  Finish(s, what + "; next try in " + Minutes(wait));
  return {outcome == dyndns::Outcome::kNetworkError ? CycleResult::kNetworkError
                                                    : CycleResult::kServerTrouble,
          wait};
}

std::string ErrorText(const HttpAnswer& answer) {
  if (answer.received) return "HTTP status " + std::to_string(answer.status);
  return "network error " + std::to_string(answer.error);
}

}  // namespace

std::string UserAgent() {
  // Built per call, not kept in a static: a cycle abandoned by a stop may
  // still be running while the process's statics are torn down.
  return std::string("Brastow - ") + kProductName + " - " + kClientVersion;
}

CycleOutcome RunCycle(const CycleContext& context) {
  const bool leave_to_service = context.leave_to_service;
  Settings s = ReadSettings();
  if (!MissingSettings(s).empty()) return {CycleResult::kSettingsMissing, s.interval};
  if (leave_to_service && s.machine && ServiceRunning()) {
    return {CycleResult::kLeftToService, s.interval};
  }
  std::string password;
  if (!ReadPassword(s, password)) {
    // Protected for another user or machine: only entering it again helps.
    s.last_result = "the stored password cannot be read; enter it again in the settings";
    s.last_result_time = LocalTimeText();
    SaveState(s);
    return {CycleResult::kSettingsMissing, s.interval};
  }

  HttpOptions http;
  http.proxy = context.as_service ? ProxySource::kMachine : ProxySource::kUser;
  http.named_proxy = s.proxy;
  const std::int64_t now = UnixNow();
  switch (dyndns::CanRun(s.state, s.fingerprint, now)) {
    case dyndns::Gate::kBlocked:
      Wipe(password);
      return {CycleResult::kStopped, s.interval};
    case dyndns::Gate::kWaiting:
      Wipe(password);
      return {CycleResult::kWaiting,
              static_cast<unsigned>((s.state.retry_after - now + 59) / 60)};
    case dyndns::Gate::kGo:
      break;
  }

  dyndns::Url server;
  dyndns::ParseServer(s.server, server);
  dyndns::Url check = server;
  check.path = dyndns::kDefaultCheckIpPath;
  if (!s.check_ip_url.empty()) dyndns::ParseUrl(s.check_ip_url, check);
  const HttpAnswer checked = HttpGet(check, UserAgent().c_str(), Secret(), http);
  std::string address;
  if (!checked.received || checked.status != 200) {
    Wipe(password);
    return Failed(s, dyndns::Outcome::kNetworkError,
                  "address check failed (" + ErrorText(checked) + ")", "");
  }
  if (!dyndns::ParseCheckIpAnswer(checked.body, address)) {
    Wipe(password);
    return Failed(s, dyndns::Outcome::kNetworkError,
                  "address check gave no IPv4 address", "");
  }

  const bool address_changed = address != s.current_address;
  s.current_address = address;
  if (!dyndns::NeedsUpdate(address, s.state.last_address)) {
    Wipe(password);
    // Nothing is sent; only a recovery from earlier failures is recorded.
    if (address_changed || s.state.failures != 0 || s.state.retry_after != 0) {
      dyndns::Apply(s.state, dyndns::Outcome::kUnchanged, "nochg", address, s.fingerprint, now,
                    s.interval);
      SaveState(s);
    }
    return {CycleResult::kDone, s.interval};
  }

  server.path = std::string(dyndns::kUpdatePath) + "?" + dyndns::UpdateQuery(s.host_name, address);
  std::string credentials = s.user_name + ":" + password;
  Wipe(password);
  Secret authorization("Basic " + dyndns::Base64(credentials));
  Wipe(credentials);
  const HttpAnswer answer = HttpGet(server, UserAgent().c_str(), authorization, http);

  const std::string update = "update " + s.host_name + " to " + address + ": ";
  if (!answer.received) {
    return Failed(s, dyndns::Outcome::kNetworkError, update + ErrorText(answer), "");
  }
  dyndns::Verdict verdict;
  if (answer.status == 200) {
    verdict = dyndns::ReadAnswer(answer.body);
  } else if (answer.status == 401) {
    verdict = {dyndns::Outcome::kStopped, "badauth"};
  } else {
    verdict = {dyndns::Outcome::kServerTrouble, ""};
  }
  const std::string said = verdict.code.empty() ? ErrorText(answer) : verdict.code;
  switch (verdict.outcome) {
    case dyndns::Outcome::kUpdated:
    case dyndns::Outcome::kUnchanged: {
      const unsigned wait = dyndns::Apply(s.state, verdict.outcome, verdict.code, address,
                                          s.fingerprint, now, s.interval);
      Finish(s, update + said);
      return {CycleResult::kDone, wait};
    }
    case dyndns::Outcome::kStopped: {
      const unsigned wait = dyndns::Apply(s.state, verdict.outcome, verdict.code, address,
                                          s.fingerprint, now, s.interval);
      Finish(s, update + said + " (" + dyndns::Explain(verdict.code) +
                    "); updates stop until the settings change");
      return {CycleResult::kStopped, wait};
    }
    case dyndns::Outcome::kServerTrouble:
    case dyndns::Outcome::kNetworkError:
      break;
  }
  return Failed(s, verdict.outcome,
                update + said + " (" + dyndns::Explain(verdict.code) + ")", verdict.code);
}

}  // namespace qvr
