#include "client/core/apis/digitalocean.h"

#include <cstdint>
#include <string>

#include "client/core/apis/json_reader.h"

namespace qvr::dyndns::digitalocean {
namespace {

std::string RecordsPath(const RecordName& record) {
  return "/v2/domains/" + EncodePathSegment(record.zone) + "/records";
}

// Every answer's common part: true when it ends the step with `verdict`,
// false with `doc` holding a successful answer's body.
bool Failed(const Answer& answer, const RecordName& record, JsonDocument& doc, Verdict& verdict) {
  if (TransientVerdict(answer, verdict)) return true;
  const unsigned status = answer.status;
  if (status == 401 || status == 403) {
    verdict = Stop(status, "DigitalOcean refused the token: it needs domain read and update");
    return true;
  }
  if (status == 404) {
    verdict = Stop(status, MissingRecordReason(record, kName));
    return true;
  }
  if (status >= 400) {
    std::string message;
    if (!doc.Parse(answer.body) || !doc.Root()["message"].GetString(message)) message.clear();
    verdict = Stop(status, RefusalReason(kName, message));
    return true;
  }
  return !ParseAnswer(answer, kName, doc, verdict);
}

}  // namespace

Request FindRecord(std::string_view token, const RecordName& record) {
  Request request = ApiRequest("GET", kHost,
                               RecordsPath(record) + "?type=" +
                                   std::string(RecordType(record.family)) +
                                   "&name=" + EncodeQueryValue(record.name));
  AddBearer(request, token);
  return request;
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address) {
  Step step;
  JsonDocument doc;
  if (Failed(answer, record, doc, step.verdict)) return step;
  const JsonValue records = doc.Root()["domain_records"];
  if (!records.IsArray()) {
    step.verdict = Unreadable(answer.status, kName);
    return step;
  }
  // The server filters by the full name; the records name themselves
  // relative to the domain, so only the type is checked here.
  std::string type;
  for (const JsonValue& r : records.Elements()) {
    if (!r["type"].GetString(type) || type != RecordType(record.family)) continue;
    std::int64_t id = 0;
    if (!r["id"].GetInteger(id) || id <= 0 || !r["data"].GetString(step.found.address)) {
      step.found = {};
      step.verdict = Unreadable(answer.status, kName);
      return step;
    }
    step.found.id = std::to_string(id);
    if (!r["ttl"].GetInteger(step.found.ttl)) step.found.ttl = 0;
    if (SameAddress(record.family, step.found.address, address)) {
      step.verdict = AlreadySet(answer.status);
    } else {
      step.proceed = true;
    }
    return step;
  }
  step.verdict = Stop(answer.status, MissingRecordReason(record, kName));
  return step;
}

Request SetAddress(std::string_view token, const RecordName& record, std::string_view record_id,
                   std::string_view address) {
  Request request =
      ApiRequest("PATCH", kHost, RecordsPath(record) + "/" + EncodePathSegment(record_id));
  AddBearer(request, token);
  std::string body = "{\"type\":\"" + std::string(RecordType(record.family)) + "\",\"data\":";
  AppendJsonString(body, address);
  body += '}';
  SetJsonBody(request, std::move(body));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  Verdict verdict;
  JsonDocument doc;
  if (Failed(answer, record, doc, verdict)) return verdict;
  if (!doc.Root()["domain_record"].IsObject()) return Unreadable(answer.status, kName);
  return Updated(answer.status);
}

}  // namespace qvr::dyndns::digitalocean
