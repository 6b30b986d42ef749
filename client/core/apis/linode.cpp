/*
 * Builds Linode's three request/read pairs: the domain found by name through an X-Filter header,
 * the domain's records listed a page at a time, and a PUT of one record's target by domain and
 * record id. The reads go to the shared readers with kRefusal. ReadFindRecord also sets next_page
 * when the record was not on this page and the answer reports more pages.
 */
#include "client/core/apis/linode.h"

#include <cstdint>
#include <string>

#include "client/core/apis/json_reader.h"
#include "client/core/server_text.h"

namespace qvr::dyndns::linode {
namespace {

// Records per page: Linode's default, and within what one answer may hold.
constexpr std::string_view kPageSize = "100";

constexpr RefusalShape kRefusal{kName, "Linode refused the token",
                                ": create a personal access token with Domains read/write", true,
                                "errors", "", "reason"};

std::string DomainsPath() { return "/v4/domains"; }

std::string RecordsPath(std::string_view domain_id) {
  std::string path = DomainsPath();
  AppendSegment(path, domain_id);
  path += "/records";
  return path;
}

}  // namespace

Request FindDomain(std::string_view token, std::string_view zone) {
  Request request = BearerRequest("GET", kHost, DomainsPath(), token);
  // Only this domain, where the account holds many; the answer is checked
  // all the same.
  request.headers.push_back({"X-Filter", JsonMember("domain", zone)});
  return request;
}

Step ReadFindDomain(const Answer& answer, std::string_view zone) {
  return ReadZoneAnswer(answer, kRefusal, "data", "domain", true, zone,
                        "Linode has no domain " + PrintableText(zone) + " for this token");
}

Request FindRecord(std::string_view token, std::string_view domain_id, unsigned page) {
  std::string path = RecordsPath(domain_id);
  path += "?page=";
  // Pages count from 1, so page 0 is sent as 1 and gives "?page=1&page_size=100".
  path += std::to_string(page < 1 ? 1 : page);
  path += "&page_size=";
  path += kPageSize;
  return BearerRequest("GET", kHost, std::move(path), token);
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address,
                    unsigned page) {
  constexpr RecordAnswer kShape{"", "data", false, "", "",
                                {"name", true, "id", true, "target", "ttl_sec", false}, {}};
  Step step = ReadRecordAnswer(answer, kRefusal, kShape, record, address);
  // Not on this page: on a later one, while there is one to look at.
  JsonDocument doc;
  std::int64_t pages = 0;
  // Every condition must hold: the shared reader stopped without proceeding, the status was below
  // 300, and "pages" shows a later page below kMaxPages. Example: page 3 with "pages": 5 sets
  // next_page to 4, while page 20 never goes on, since kMaxPages is 20.
  if (!step.proceed && step.verdict.outcome == Outcome::kStopped && answer.status < 300 &&
      page >= 1 && page < kMaxPages && doc.Parse(answer.body) &&
      doc.Root()["pages"].GetInteger(pages) && page < pages) {
    step.next_page = page + 1;
  }
  return step;
}

Request SetAddress(std::string_view token, std::string_view domain_id, std::string_view record_id,
                   std::string_view address) {
  std::string path = RecordsPath(domain_id);
  AppendSegment(path, record_id);
  Request request = BearerRequest("PUT", kHost, std::move(path), token);
  // Only target is sent, so none of the record's other fields are in the body.
  SetJsonBody(request, JsonMember("target", address));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  return ReadWriteAnswer(answer, kRefusal, record, "");
}

}  // namespace qvr::dyndns::linode
