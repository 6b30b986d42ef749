#include "client/core/apis/hetzner.h"

#include <string>

#include "client/core/apis/json_reader.h"

namespace qvr::dyndns::hetzner {
namespace {

// "/v1/zones/{zone}/rrsets/{name}/{type}", "@" naming the zone's own set.
std::string Path(const RecordName& record) {
  std::string name;
  if (!NameInZone(record.name, record.zone, name)) name = record.name;
  if (name.empty()) name.push_back('@');
  return "/v1/zones/" + EncodePathSegment(record.zone) + "/rrsets/" + EncodePathSegment(name) +
         "/" + std::string(RecordType(record.family));
}

// Every answer's common part: true when it ends the step with `verdict`,
// false with `doc` holding a successful answer's body. Errors come as
// {"error":{"code":..., "message":...}}.
bool Failed(const Answer& answer, const RecordName& record, JsonDocument& doc, Verdict& verdict) {
  if (TransientVerdict(answer, verdict)) return true;
  const unsigned status = answer.status;
  if (status == 401 || status == 403) {
    verdict = Stop(status, "Hetzner refused the API token: it needs read and write access to the "
                           "project that holds the zone");
    return true;
  }
  if (status == 404) {
    verdict = Stop(status, MissingRecordReason(record, kName));
    return true;
  }
  if (status >= 400) {
    std::string message;
    if (!doc.Parse(answer.body) || !doc.Root()["error"]["message"].GetString(message)) {
      message.clear();
    }
    verdict = Stop(status, RefusalReason(kName, message));
    return true;
  }
  return !ParseAnswer(answer, kName, doc, verdict);
}

}  // namespace

Request FindRecord(std::string_view token, const RecordName& record) {
  Request request = ApiRequest("GET", kHost, Path(record));
  AddBearer(request, token);
  return request;
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address) {
  Step step;
  JsonDocument doc;
  if (Failed(answer, record, doc, step.verdict)) return step;
  const JsonValue rrset = doc.Root()["rrset"];
  const JsonValue records = rrset["records"];
  if (!records.IsArray()) {
    step.verdict = Unreadable(answer.status, kName);
    return step;
  }
  const std::vector<JsonValue> values = records.Elements();
  if (values.empty()) {
    step.verdict = Stop(answer.status, MissingRecordReason(record, kName));
    return step;
  }
  if (!values.front()["value"].GetString(step.found.address)) {
    step.found = {};
    step.verdict = Unreadable(answer.status, kName);
    return step;
  }
  // A set without a TTL of its own (null) takes the zone's.
  if (!rrset["ttl"].GetInteger(step.found.ttl)) step.found.ttl = 0;
  if (values.size() == 1 && SameAddress(record.family, step.found.address, address)) {
    step.verdict = AlreadySet(answer.status);
  } else {
    step.proceed = true;
  }
  return step;
}

Request SetAddress(std::string_view token, const RecordName& record, std::string_view address) {
  Request request = ApiRequest("POST", kHost, Path(record) + "/actions/set_records");
  AddBearer(request, token);
  std::string body = "{\"records\":[{\"value\":";
  AppendJsonString(body, address);
  body += "}]}";
  SetJsonBody(request, std::move(body));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  Verdict verdict;
  JsonDocument doc;
  if (Failed(answer, record, doc, verdict)) return verdict;
  // The change is an action that runs on; one that failed at once says so.
  const JsonValue action = doc.Root()["action"];
  std::string status;
  if (!action.IsObject() || !action["status"].GetString(status)) {
    return Unreadable(answer.status, kName);
  }
  if (status == "error") {
    verdict.outcome = Outcome::kServerTrouble;
    verdict.code = StatusCode(answer.status);
    std::string message;
    if (!action["error"]["message"].GetString(message)) message.clear();
    verdict.reason = RefusalReason(kName, message);
    return verdict;
  }
  return Updated(answer.status);
}

}  // namespace qvr::dyndns::hetzner
