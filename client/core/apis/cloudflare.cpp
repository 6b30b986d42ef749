/*
 * Builds the requests for Cloudflare's DNS API and reads their answers, in three request/read
 * pairs: the zone by name, the zone's records filtered by type and name, and a PATCH of one record
 * by zone and record id. Every read hands the answer to the shared readers together with kRefusal,
 * whose ReadRefusal hook settles any answer that is not a plain success. For a refusal,
 * ReadRefusal gathers the codes from errors and their error_chain and turns the known ones into a
 * specific message; any other refusal is worded from its status, or from the first message and
 * code.
 */
#include "client/core/apis/cloudflare.h"

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/apis/json_reader.h"
#include "client/core/server_text.h"

namespace qvr::dyndns::cloudflare {
namespace {

// These are matched against the codes gathered from a refusal. ReadRefusal tests them in a fixed
// order, so when several are present, the earlier test decides the message.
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

// Walks the array `list`; anything else has no elements, so a missing or malformed errors member
// leaves `errors` empty. Only entries at depth 0 are followed into their error_chain, so a chain
// inside a chain is not read.
void Collect(const JsonValue& list, Errors& errors, int depth) {
  for (const JsonValue& e : list.Elements()) {
    std::int64_t code = 0;
    if (e["code"].GetInteger(code)) errors.codes.push_back(code);
    // The message comes from the first entry whose message decodes. Clearing after a failed decode
    // drops any partial text, so a later entry may still supply the message.
    if (errors.message.empty() && !e["message"].GetString(errors.message)) errors.message.clear();
    // The chain is one level deep where the API sends one.
    if (depth == 0) Collect(e["error_chain"], errors, depth + 1);
  }
}

// Cloudflare says what went wrong in codes: a refusal (4xx) is read by
// them, and a successful answer says "success": true.
bool ReadRefusal(const Answer& answer, const RefusalShape& /*shape*/, std::string_view not_found,
                 JsonDocument& doc, Verdict& verdict) {
  // An answer that TransientVerdict claims keeps the verdict it set, and its body is not read.
  if (TransientVerdict(answer, verdict)) return true;
  const unsigned status = answer.status;
  // False is returned only here, for a status under 400 whose "success" is literally true. Every
  // other path sets `verdict` and returns true.
  if (status < 400) {
    if (!ParseAnswer(answer, kName, doc, verdict)) return true;
    bool success = false;
    if (doc.Root()["success"].GetBool(success) && success) return false;
    verdict = Unreadable(status, kName);
    return true;
  }
  Errors errors;
  // A body that does not parse leaves no codes, and the status alone picks among the branches
  // below. Example: errors [{"code":6003,"error_chain":[{"code":6111}]}] gives codes {6003, 6111},
  // so Has(kBadAuthorizationFormat) picks the Global API Key message.
  if (doc.Parse(answer.body)) Collect(doc.Root()["errors"], errors, 0);
  // Cloudflare chains these under 6003 (invalid request headers) when the
  // account's Global API Key, or an e-mail login, stands where a token goes.
  if (errors.Has(kBadAuthorizationFormat) || errors.Has(kBadAuthKeyFormat)) {
    verdict = Stop(status, "this is a Global API Key; create an API token with Zone DNS Edit");
  } else if (errors.Has(kAuthenticationError)) {
    verdict = Stop(status, "Cloudflare refused the API token (10000): check that it is current "
                           "and has Zone DNS Edit");
  } else if (errors.Has(kBadTtl)) {
    verdict = Stop(status, "Cloudflare refused the record's TTL (9021): check the record's TTL "
                           "at Cloudflare");
  } else if (status == 404) {
    verdict = Stop(status, std::string(not_found));
  } else if (status == 401 || status == 403) {
    verdict = Stop(status, "Cloudflare refused the API token: it needs Zone DNS Edit, and Zone "
                           "Read to find the zone by name");
  } else {
    // The first code is appended to the first message: "bad request" with codes {1234, 5678} reads
    // "bad request (1234)". An empty message becomes " (1234)" alone.
    if (!errors.codes.empty()) errors.message += " (" + std::to_string(errors.codes.front()) + ")";
    verdict = Stop(status, RefusalReason(kName, errors.message));
  }
  return true;
}

constexpr RefusalShape kRefusal{kName, "", "", false, "", "", "", ReadRefusal};

std::string ZonesPath() { return "/client/v4/zones"; }

std::string RecordsPath(std::string_view zone_id) {
  std::string path = ZonesPath();
  AppendSegment(path, zone_id);
  path += "/dns_records";
  return path;
}

}  // namespace

Request FindZone(std::string_view token, std::string_view zone) {
  return BearerRequest("GET", kHost, ZonesPath() + "?name=" + EncodeQueryValue(zone), token);
}

Step ReadFindZone(const Answer& answer, std::string_view zone) {
  return ReadZoneAnswer(answer, kRefusal, "result", "name", false, zone,
                        "Cloudflare has no zone " + PrintableText(zone) +
                            " that this token can read: give it Zone Read, or enter the zone ID");
}

Request FindRecord(std::string_view token, std::string_view zone_id, const RecordName& record) {
  std::string path = RecordsPath(zone_id);
  AppendTypeAndName(path, record);
  return BearerRequest("GET", kHost, std::move(path), token);
}

// The zone ID quoted in the not-found text is cut to its first 64 characters before PrintableText,
// so the message stays bounded however long a pasted ID is.
Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view zone_id,
                    std::string_view address) {
  // A 404 of the list is a zone that is not there; a missing record is an
  // empty list.
  const std::string no_zone = "Cloudflare does not know the zone ID " +
                              PrintableText(zone_id.substr(0, 64)) +
                              ": check the zone ID, or leave it empty to find the zone by its name";
  constexpr RecordAnswer kShape{"", "result", false, "", "",
                                {"name", false, "id", false, "content", "ttl", false}, {}};
  return ReadRecordAnswer(answer, kRefusal, kShape, record, address, no_zone);
}

Request SetAddress(std::string_view token, std::string_view zone_id, std::string_view record_id,
                   std::string_view address) {
  std::string path = RecordsPath(zone_id);
  AppendSegment(path, record_id);
  // The body holds only the content member, so no other field of the record is sent with the
  // change.
  Request request = BearerRequest("PATCH", kHost, std::move(path), token);
  SetJsonBody(request, JsonMember("content", address));
  return request;
}

Verdict ReadSetAddress(const Answer& answer, const RecordName& record) {
  return ReadWriteAnswer(answer, kRefusal, record, "");
}

}  // namespace qvr::dyndns::cloudflare
