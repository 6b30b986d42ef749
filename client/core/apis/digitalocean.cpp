/*
 * Builds DigitalOcean's two request/read pairs for one record: a listing of the domain's records
 * filtered by type and full name, then a PATCH of the chosen record id. Both reads go to the
 * shared readers with kRefusal.
 */
#include "client/core/apis/digitalocean.h"

#include <string>

#include "client/core/apis/json_reader.h"

namespace qvr::dyndns::digitalocean {
namespace {

constexpr RefusalShape kRefusal{kName, "DigitalOcean refused the token",
                                ": it needs domain read and update", false, "", "", "message"};

// The domain is taken from record.zone. The path is "/v2/domains", then that segment, then
// "/records".
std::string RecordsPath(const RecordName& record) {
  std::string path = "/v2/domains";
  AppendSegment(path, record.zone);
  path += "/records";
  return path;
}

}  // namespace

Request FindRecord(std::string_view token, const RecordName& record) {
  std::string path = RecordsPath(record);
  AppendTypeAndName(path, record);
  return BearerRequest("GET", kHost, std::move(path), token);
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address) {
  // The server chose the records by the full name; they name themselves
  // relative to the domain.
  constexpr RecordAnswer kShape{"", "domain_records", false, "", "",
                                {"", false, "id", true, "data", "ttl", false}, {}};
  return ReadRecordAnswer(answer, kRefusal, kShape, record, address);
}

Request SetAddress(std::string_view token, const RecordName& record, std::string_view record_id,
                   std::string_view address) {
  std::string path = RecordsPath(record);
  AppendSegment(path, record_id);
  Request request = BearerRequest("PATCH", kHost, std::move(path), token);
  std::string body = "{\"type\":";
  AppendJsonString(body, RecordType(record.family));
  body += ",\"data\":";
  AppendJsonString(body, address);
  body += '}';
  SetJsonBody(request, std::move(body));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  return ReadWriteAnswer(answer, kRefusal, record, "domain_record");
}

}  // namespace qvr::dyndns::digitalocean
