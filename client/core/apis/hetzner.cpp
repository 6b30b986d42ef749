#include "client/core/apis/hetzner.h"

#include <string>

#include "client/core/apis/json_reader.h"

namespace qvr::dyndns::hetzner {
namespace {

constexpr RefusalShape kRefusal{
    kName, "Hetzner refused the API token",
    ": it needs read and write access to the project that holds the zone", false, "", "error",
    "message"};

// "/v1/zones/{zone}/rrsets/{name}/{type}", "@" naming the zone's own set.
std::string Path(const RecordName& record) {
  std::string name;
  if (!NameInZone(record.name, record.zone, name)) name = record.name;
  if (name.empty()) name.push_back('@');
  return "/v1/zones/" + EncodePathSegment(record.zone) + "/rrsets/" + EncodePathSegment(name) +
         "/" + std::string(RecordType(record.family));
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
  if (Refused(answer, kRefusal, MissingRecordReason(record, kName), doc, step.verdict)) return step;
  const JsonValue rrset = doc.Root()["rrset"];
  return ReadRecordSet(answer.status, rrset["records"], "value", rrset["ttl"], record, address,
                       kName);
}

Request SetAddress(std::string_view token, const RecordName& record, std::string_view address) {
  Request request = ApiRequest("POST", kHost, Path(record) + "/actions/set_records");
  AddBearer(request, token);
  SetJsonBody(request, "{\"records\":[" + JsonMember("value", address) + "]}");
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  Verdict verdict;
  JsonDocument doc;
  if (Refused(answer, kRefusal, MissingRecordReason(record, kName), doc, verdict)) return verdict;
  // The change is an action that runs on; one that failed at once says so.
  const JsonValue action = doc.Root()["action"];
  std::string status;
  if (!action["status"].GetString(status)) return Unreadable(answer.status, kName);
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
