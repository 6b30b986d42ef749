#include "client/core/apis/linode.h"

#include <cstdint>
#include <string>

#include "client/core/apis/json_reader.h"
#include "client/core/plain_text.h"
#include "client/core/server_text.h"

namespace qvr::dyndns::linode {
namespace {

// Records per page: Linode's default, and within what one answer may hold.
constexpr unsigned kPageSize = 100;

// Every answer's common part: true when it ends the step with `verdict`,
// false with `doc` holding a successful answer's body. Errors come as
// {"errors":[{"reason":...}]}.
bool Failed(const Answer& answer, std::string not_found, JsonDocument& doc, Verdict& verdict) {
  if (TransientVerdict(answer, verdict)) return true;
  const unsigned status = answer.status;
  if (status >= 400) {
    std::string reason;
    const std::vector<JsonValue> errors =
        doc.Parse(answer.body) ? doc.Root()["errors"].Elements() : std::vector<JsonValue>{};
    if (errors.empty() || !errors.front()["reason"].GetString(reason)) reason.clear();
    if (status == 401 || status == 403) {
      std::string text = "Linode refused the token";
      if (!reason.empty()) text += " (" + PrintableText(reason.substr(0, 80)) + ")";
      verdict = Stop(status, text + ": create a personal access token with Domains read/write");
    } else if (status == 404) {
      verdict = Stop(status, std::move(not_found));
    } else {
      verdict = Stop(status, RefusalReason(kName, reason));
    }
    return true;
  }
  return !ParseAnswer(answer, kName, doc, verdict);
}

std::string NoDomainReason(std::string_view zone) {
  return "Linode has no domain " + PrintableText(zone) + " for this token";
}

bool ReadId(const JsonValue& item, std::string& id) {
  std::int64_t n = 0;
  if (!item["id"].GetInteger(n) || n <= 0) return false;
  id = std::to_string(n);
  return true;
}

}  // namespace

Request FindDomain(std::string_view token, std::string_view zone) {
  Request request = ApiRequest("GET", kHost, "/v4/domains");
  AddBearer(request, token);
  // Only this domain, where the account holds many; the answer is checked
  // all the same.
  std::string filter = "{\"domain\":";
  AppendJsonString(filter, zone);
  filter += '}';
  request.headers.push_back({"X-Filter", std::move(filter)});
  return request;
}

Step ReadFindDomain(const Answer& answer, std::string_view zone) {
  Step step;
  JsonDocument doc;
  if (Failed(answer, NoDomainReason(zone), doc, step.verdict)) return step;
  const JsonValue data = doc.Root()["data"];
  if (!data.IsArray()) {
    step.verdict = Unreadable(answer.status, kName);
    return step;
  }
  std::string name;
  for (const JsonValue& d : data.Elements()) {
    if (!d["domain"].GetString(name) || !EqualsNoCase(name, zone)) continue;
    if (!ReadId(d, step.found.id)) {
      step.found = {};
      step.verdict = Unreadable(answer.status, kName);
      return step;
    }
    step.proceed = true;
    return step;
  }
  step.verdict = Stop(answer.status, NoDomainReason(zone));
  return step;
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
  if (Failed(answer, MissingRecordReason(record, kName), doc, step.verdict)) return step;
  const JsonValue data = doc.Root()["data"];
  std::string relative;
  if (!data.IsArray() || !NameInZone(record.name, record.zone, relative)) {
    step.verdict = data.IsArray() ? Stop(answer.status, MissingRecordReason(record, kName))
                                  : Unreadable(answer.status, kName);
    return step;
  }
  std::string type;
  std::string name;
  for (const JsonValue& r : data.Elements()) {
    if (!r["type"].GetString(type) || type != RecordType(record.family)) continue;
    if (!r["name"].GetString(name) || !EqualsNoCase(name, relative)) continue;
    if (!ReadId(r, step.found.id) || !r["target"].GetString(step.found.address)) {
      step.found = {};
      step.verdict = Unreadable(answer.status, kName);
      return step;
    }
    if (!r["ttl_sec"].GetInteger(step.found.ttl)) step.found.ttl = 0;
    if (SameAddress(record.family, step.found.address, address)) {
      step.verdict = AlreadySet(answer.status);
    } else {
      step.proceed = true;
    }
    return step;
  }
  step.verdict = Stop(answer.status, MissingRecordReason(record, kName));
  std::int64_t pages = 0;
  if (doc.Root()["pages"].GetInteger(pages) && page >= 1 && page < pages && page < kMaxPages) {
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
  std::string body = "{\"target\":";
  AppendJsonString(body, address);
  body += '}';
  SetJsonBody(request, std::move(body));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  Verdict verdict;
  JsonDocument doc;
  if (Failed(answer, MissingRecordReason(record, kName), doc, verdict)) return verdict;
  return Updated(answer.status);
}

}  // namespace qvr::dyndns::linode
