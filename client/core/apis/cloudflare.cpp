#include "client/core/apis/cloudflare.h"

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/apis/json_reader.h"
#include "client/core/server_text.h"

namespace qvr::dyndns::cloudflare {
namespace {

constexpr std::string_view kBase = "/client/v4/zones";

constexpr std::int64_t kAuthenticationError = 10000;
constexpr std::int64_t kBadAuthorizationFormat = 6111;
constexpr std::int64_t kBadAuthKeyFormat = 6103;
constexpr std::int64_t kBadTtl = 9021;

// The codes of `errors` and of their `error_chain`, and the first message.
struct Errors {
  std::vector<std::int64_t> codes;
  std::string message;
  bool Has(std::int64_t code) const {
    for (std::int64_t c : codes) {
      if (c == code) return true;
    }
    return false;
  }
};

void Collect(const JsonValue& list, Errors& errors, int depth) {
  for (const JsonValue& e : list.Elements()) {
    std::int64_t code = 0;
    if (e["code"].GetInteger(code)) errors.codes.push_back(code);
    if (errors.message.empty() && !e["message"].GetString(errors.message)) errors.message.clear();
    // The chain is one level deep where the API sends one.
    if (depth == 0) Collect(e["error_chain"], errors, depth + 1);
  }
}

// A refusal (a 4xx) in Cloudflare's words; `not_found` is the stop for a 404.
Verdict Refusal(const Answer& answer, std::string not_found) {
  Errors errors;
  JsonDocument doc;
  if (doc.Parse(answer.body)) Collect(doc.Root()["errors"], errors, 0);
  const unsigned status = answer.status;
  // Cloudflare chains these under 6003 (invalid request headers) when the
  // account's Global API Key, or an e-mail login, stands where a token goes.
  if (errors.Has(kBadAuthorizationFormat) || errors.Has(kBadAuthKeyFormat)) {
    return Stop(status, "this is a Global API Key; create an API token with Zone DNS Edit");
  }
  if (errors.Has(kAuthenticationError)) {
    return Stop(status,
                "Cloudflare refused the API token (10000): check that it is current and has Zone "
                "DNS Edit");
  }
  if (errors.Has(kBadTtl)) {
    return Stop(status, "Cloudflare refused the record's TTL (9021): check the record's TTL at "
                        "Cloudflare");
  }
  if (status == 404) return Stop(status, std::move(not_found));
  if (status == 401 || status == 403) {
    return Stop(status,
                "Cloudflare refused the API token: it needs Zone DNS Edit, and Zone Read to find "
                "the zone by name");
  }
  std::string message = errors.message;
  if (!errors.codes.empty()) message += " (" + std::to_string(errors.codes.front()) + ")";
  return Stop(status, RefusalReason(kName, message));
}

// Every answer's common part: true when it ends the step with `verdict`,
// false with `doc` holding a successful answer's body.
bool Failed(const Answer& answer, std::string not_found, JsonDocument& doc, Verdict& verdict) {
  if (TransientVerdict(answer, verdict)) return true;
  if (answer.status >= 400) {
    verdict = Refusal(answer, std::move(not_found));
    return true;
  }
  if (!ParseAnswer(answer, kName, doc, verdict)) return true;
  bool success = false;
  if (!doc.Root()["success"].GetBool(success) || !success) {
    verdict = Unreadable(answer.status, kName);
    return true;
  }
  return false;
}

std::string ZoneIdReason(std::string_view zone_id) {
  return "Cloudflare does not know the zone ID " + PrintableText(zone_id.substr(0, 64)) +
         ": check the zone ID, or leave it empty to find the zone by its name";
}

}  // namespace

Request FindZone(std::string_view token, std::string_view zone) {
  Request request = ApiRequest("GET", kHost, std::string(kBase) + "?name=" + EncodeQueryValue(zone));
  AddBearer(request, token);
  return request;
}

Step ReadFindZone(const Answer& answer, std::string_view zone) {
  Step step;
  JsonDocument doc;
  std::string none = "Cloudflare has no zone " + PrintableText(zone) +
                     " that this token can read: give it Zone Read, or enter the zone ID";
  if (Failed(answer, none, doc, step.verdict)) return step;
  return ReadZoneList(answer.status, doc.Root()["result"], "name", false, zone, std::move(none),
                      kName);
}

Request FindRecord(std::string_view token, std::string_view zone_id, const RecordName& record) {
  Request request = ApiRequest("GET", kHost,
                               std::string(kBase) + "/" + EncodePathSegment(zone_id) +
                                   "/dns_records?type=" + std::string(RecordType(record.family)) +
                                   "&name=" + EncodeQueryValue(record.name));
  AddBearer(request, token);
  return request;
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view zone_id,
                    std::string_view address) {
  Step step;
  JsonDocument doc;
  if (Failed(answer, ZoneIdReason(zone_id), doc, step.verdict)) return step;
  constexpr RecordFields kFields{"name", false, "id", false, "content", "ttl", false};
  return ReadRecordList(answer.status, doc.Root()["result"], kFields, record, address, kName);
}

Request SetAddress(std::string_view token, std::string_view zone_id, std::string_view record_id,
                   std::string_view address) {
  Request request = ApiRequest("PATCH", kHost,
                               std::string(kBase) + "/" + EncodePathSegment(zone_id) +
                                   "/dns_records/" + EncodePathSegment(record_id));
  AddBearer(request, token);
  SetJsonBody(request, JsonMember("content", address));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  Verdict verdict;
  JsonDocument doc;
  if (Failed(answer, MissingRecordReason(record, kName), doc, verdict)) return verdict;
  return Updated(answer.status);
}

}  // namespace qvr::dyndns::cloudflare
