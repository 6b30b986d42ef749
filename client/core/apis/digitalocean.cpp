#include "client/core/apis/digitalocean.h"

#include <string>

#include "client/core/apis/json_reader.h"

namespace qvr::dyndns::digitalocean {
namespace {

constexpr RefusalShape kRefusal{kName, "DigitalOcean refused the token",
                                ": it needs domain read and update", false, "", "", "message"};

std::string RecordsPath(const RecordName& record) {
  return "/v2/domains/" + EncodePathSegment(record.zone) + "/records";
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
  if (Refused(answer, kRefusal, MissingRecordReason(record, kName), doc, step.verdict)) return step;
  // The server chose the records by the full name; they name themselves
  // relative to the domain.
  constexpr RecordFields kFields{"", false, "id", true, "data", "ttl", false};
  return ReadRecordList(answer.status, doc.Root()["domain_records"], kFields, record, address,
                        kName);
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
  if (Refused(answer, kRefusal, MissingRecordReason(record, kName), doc, verdict)) return verdict;
  if (!doc.Root()["domain_record"].IsObject()) return Unreadable(answer.status, kName);
  return Updated(answer.status);
}

}  // namespace qvr::dyndns::digitalocean
