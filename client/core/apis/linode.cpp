#include "client/core/apis/linode.h"

#include <cstdint>
#include <string>

#include "client/core/apis/json_reader.h"
#include "client/core/server_text.h"

namespace qvr::dyndns::linode {
namespace {

// Records per page: Linode's default, and within what one answer may hold.
constexpr unsigned kPageSize = 100;

constexpr RefusalShape kRefusal{kName, "Linode refused the token",
                                ": create a personal access token with Domains read/write", true,
                                "errors", "", "reason"};

std::string NoDomainReason(std::string_view zone) {
  return "Linode has no domain " + PrintableText(zone) + " for this token";
}

}  // namespace

Request FindDomain(std::string_view token, std::string_view zone) {
  Request request = ApiRequest("GET", kHost, "/v4/domains");
  AddBearer(request, token);
  // Only this domain, where the account holds many; the answer is checked
  // all the same.
  request.headers.push_back({"X-Filter", JsonMember("domain", zone)});
  return request;
}

Step ReadFindDomain(const Answer& answer, std::string_view zone) {
  Step step;
  JsonDocument doc;
  std::string none = NoDomainReason(zone);
  if (Refused(answer, kRefusal, none, doc, step.verdict)) return step;
  return ReadZoneList(answer.status, doc.Root()["data"], "domain", true, zone, std::move(none),
                      kName);
}

Request FindRecord(std::string_view token, std::string_view domain_id, unsigned page) {
  Request request = ApiRequest("GET", kHost,
                               "/v4/domains/" + EncodePathSegment(domain_id) +
                                   "/records?page=" + std::to_string(page < 1 ? 1 : page) +
                                   "&page_size=" + std::to_string(kPageSize));
  AddBearer(request, token);
  return request;
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address,
                    unsigned page) {
  Step step;
  JsonDocument doc;
  if (Refused(answer, kRefusal, MissingRecordReason(record, kName), doc, step.verdict)) return step;
  constexpr RecordFields kFields{"name", true, "id", true, "target", "ttl_sec", false};
  step = ReadRecordList(answer.status, doc.Root()["data"], kFields, record, address, kName);
  std::int64_t pages = 0;
  if (!step.proceed && step.verdict.outcome == Outcome::kStopped &&
      doc.Root()["pages"].GetInteger(pages) && page >= 1 && page < pages && page < kMaxPages) {
    step.next_page = page + 1;
  }
  return step;
}

Request SetAddress(std::string_view token, std::string_view domain_id, std::string_view record_id,
                   std::string_view address) {
  Request request = ApiRequest("PUT", kHost,
                               "/v4/domains/" + EncodePathSegment(domain_id) + "/records/" +
                                   EncodePathSegment(record_id));
  AddBearer(request, token);
  SetJsonBody(request, JsonMember("target", address));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  Verdict verdict;
  JsonDocument doc;
  if (Refused(answer, kRefusal, MissingRecordReason(record, kName), doc, verdict)) return verdict;
  return Updated(answer.status);
}

}  // namespace qvr::dyndns::linode
