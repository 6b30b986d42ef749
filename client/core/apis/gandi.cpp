#include "client/core/apis/gandi.h"

#include <string>

#include "client/core/apis/json_reader.h"

namespace qvr::dyndns::gandi {
namespace {

constexpr RefusalShape kRefusal{
    kName, "Gandi refused the token: personal access tokens expire",
    "; create a new one that may manage the domain's DNS records", false, "", "", "message"};

// "/v5/livedns/domains/{domain}/records/{name}/{type}", "@" naming the
// domain's own record.
std::string Path(const RecordName& record) {
  std::string name;
  if (!NameInZone(record.name, record.zone, name)) name = record.name;
  if (name.empty()) name.push_back('@');
  return "/v5/livedns/domains/" + EncodePathSegment(record.zone) + "/records/" +
         EncodePathSegment(name) + "/" + std::string(RecordType(record.family));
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
  return ReadRecordSet(answer.status, doc.Root()["rrset_values"], "", doc.Root()["rrset_ttl"],
                       record, address, kName);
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
  if (Refused(answer, kRefusal, MissingRecordReason(record, kName), doc, verdict)) return verdict;
  return Updated(answer.status);
}

}  // namespace qvr::dyndns::gandi
