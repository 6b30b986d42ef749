/*
 * Builds Gandi LiveDNS requests for one record set and reads their answers with kRefusal; the
 * set's path comes from RecordSetPath by zone, name and type. The set is read first. SetAddress
 * then PUTs a set that holds only the new address, with the TTL it is given.
 */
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
  return RecordSetPath("/v5/livedns/domains", "/records", record);
}

}  // namespace

Request FindRecord(std::string_view token, const RecordName& record) {
  return BearerRequest("GET", kHost, Path(record), token);
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address) {
  constexpr RecordAnswer kShape{"", "rrset_values", true, "", "rrset_ttl", {}, {}};
  return ReadRecordAnswer(answer, kRefusal, kShape, record, address);
}

Request SetAddress(std::string_view token, const RecordName& record, std::string_view address,
                   std::int64_t ttl) {
  Request request = BearerRequest("PUT", kHost, Path(record), token);
  std::string body = "{\"rrset_values\":[";
  AppendJsonString(body, address);
  body += ']';
  if (ttl > 0) {
    body += ",\"rrset_ttl\":";
    body += std::to_string(ttl);
  }
  body += '}';
  SetJsonBody(request, std::move(body));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  return ReadWriteAnswer(answer, kRefusal, record, "");
}

}  // namespace qvr::dyndns::gandi
