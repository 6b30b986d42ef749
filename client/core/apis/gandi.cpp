#include "client/core/apis/gandi.h"

#include <string>

#include "client/core/apis/json_reader.h"

namespace qvr::dyndns::gandi {
namespace {

// "/v5/livedns/domains/{domain}/records/{name}/{type}", "@" naming the
// domain's own record.
std::string Path(const RecordName& record) {
  std::string name;
  if (!NameInZone(record.name, record.zone, name)) name = record.name;
  if (name.empty()) name.push_back('@');
  return "/v5/livedns/domains/" + EncodePathSegment(record.zone) + "/records/" +
         EncodePathSegment(name) + "/" + std::string(RecordType(record.family));
}

// Every answer's common part: true when it ends the step with `verdict`,
// false with `doc` holding a successful answer's body.
bool Failed(const Answer& answer, const RecordName& record, JsonDocument& doc, Verdict& verdict) {
  if (TransientVerdict(answer, verdict)) return true;
  const unsigned status = answer.status;
  if (status == 401 || status == 403) {
    verdict = Stop(status, "Gandi refused the token: personal access tokens expire; create a new "
                           "one that may manage the domain's DNS records");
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
  Request request = ApiRequest("GET", kHost, Path(record));
  AddBearer(request, token);
  return request;
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address) {
  Step step;
  JsonDocument doc;
  if (Failed(answer, record, doc, step.verdict)) return step;
  const std::vector<JsonValue> values = doc.Root()["rrset_values"].Elements();
  if (values.empty()) {
    step.verdict = doc.Root()["rrset_values"].IsArray()
                       ? Stop(answer.status, MissingRecordReason(record, kName))
                       : Unreadable(answer.status, kName);
    return step;
  }
  if (!values.front().GetString(step.found.address)) {
    step.found = {};
    step.verdict = Unreadable(answer.status, kName);
    return step;
  }
  if (!doc.Root()["rrset_ttl"].GetInteger(step.found.ttl)) step.found.ttl = 0;
  // Done only when the set is the address alone: a PUT makes it so.
  if (values.size() == 1 && SameAddress(record.family, step.found.address, address)) {
    step.verdict = AlreadySet(answer.status);
  } else {
    step.proceed = true;
  }
  return step;
}

Request SetAddress(std::string_view token, const RecordName& record, std::string_view address,
                   std::int64_t ttl) {
  Request request = ApiRequest("PUT", kHost, Path(record));
  AddBearer(request, token);
  std::string body = "{\"rrset_values\":[";
  AppendJsonString(body, address);
  body += ']';
  if (ttl > 0) body += ",\"rrset_ttl\":" + std::to_string(ttl);
  body += '}';
  SetJsonBody(request, std::move(body));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  Verdict verdict;
  JsonDocument doc;
  if (Failed(answer, record, doc, verdict)) return verdict;
  return Updated(answer.status);
}

}  // namespace qvr::dyndns::gandi
