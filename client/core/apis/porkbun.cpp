#include "client/core/apis/porkbun.h"

#include <string>
#include <utility>

#include "client/core/apis/json_reader.h"
#include "client/core/plain_text.h"

namespace qvr::dyndns::porkbun {
namespace {

constexpr std::string_view kNotOptedIn = "Domain is not opted in to API access.";

// Porkbun says what went wrong in "status" and "message", mostly with HTTP
// 400; an overload comes as 503 with a page of HTML.
bool ReadRefusal(const Answer& answer, const RefusalShape& /*shape*/,
                 std::string_view /*not_found*/, JsonDocument& doc, Verdict& verdict) {
  if (TransientVerdict(answer, verdict)) return true;
  const unsigned status = answer.status;
  const bool readable = doc.Parse(answer.body) && doc.Root().IsObject();
  std::string outcome;
  if (readable && doc.Root()["status"].GetString(outcome) && outcome == "SUCCESS" &&
      status < 300) {
    return false;
  }
  std::string message;
  if (readable && !doc.Root()["message"].GetString(message)) message.clear();
  if (Trim(message) == kNotOptedIn) {
    verdict = Stop(status, "the domain is not opted in to API access: turn on API Access for it "
                           "at Porkbun");
  } else if (status < 300 && (!readable || outcome != "ERROR")) {
    verdict = Unreadable(status, kName);
  } else if ((status == 401 || status == 403) && message.empty()) {
    verdict = Stop(status, "Porkbun refused the API key or the secret key");
  } else {
    verdict = Stop(status, RefusalReason(kName, message));
  }
  return true;
}

constexpr RefusalShape kRefusal{kName, "", "", false, "", "", "", ReadRefusal};

// ".../{domain}/{type}" and "/{sub}" unless the record is the domain's own.
std::string Path(std::string_view action, const RecordName& record) {
  std::string sub;
  if (!NameInZone(record.name, record.zone, sub)) sub = record.name;
  std::string path = "/api/json/v3/dns/";
  path += action;
  AppendSegment(path, record.zone);
  AppendSegment(path, RecordType(record.family));
  if (!sub.empty()) AppendSegment(path, sub);
  return path;
}

// The body's start with the keys, room for `more` reserved at once: a
// buffer that grows leaves a copy of the keys behind in freed memory. An
// escaped character takes six at most.
std::string KeysBody(const Keys& keys, std::size_t more) {
  std::string body;
  body.reserve(32 + 6 * (keys.api_key.size() + keys.secret_key.size()) + more);
  body += "{\"apikey\":";
  AppendJsonString(body, keys.api_key);
  body += ",\"secretapikey\":";
  AppendJsonString(body, keys.secret_key);
  return body;
}

}  // namespace

Request FindRecord(const Keys& keys, const RecordName& record) {
  Request request = ApiRequest("POST", kHost, Path("retrieveByNameType", record));
  std::string body = KeysBody(keys, 1);
  body += '}';
  SetJsonBody(request, std::move(body));
  return request;
}

Step ReadFindRecord(const Answer& answer, const RecordName& record, std::string_view address) {
  // The path chose the records by name; ids and TTLs come as strings.
  constexpr RecordAnswer kShape{"", "records", false, "", "",
                                {"", false, "id", false, "content", "ttl", true}, {}};
  return ReadRecordAnswer(answer, kRefusal, kShape, record, address);
}

Request SetAddress(const Keys& keys, const RecordName& record, std::string_view address,
                   std::int64_t ttl) {
  Request request = ApiRequest("POST", kHost, Path("editByNameType", record));
  std::string body = KeysBody(keys, 48 + 6 * address.size());
  body += ",\"content\":";
  AppendJsonString(body, address);
  body += ",\"ttl\":";
  AppendJsonString(body, std::to_string(ttl < kMinTtl ? kMinTtl : ttl));
  body += '}';
  SetJsonBody(request, std::move(body));
  return request;
}

Verdict ReadSetAddress(const Answer& answer) {
  return ReadWriteAnswer(answer, kRefusal, RecordName{}, "");
}

}  // namespace qvr::dyndns::porkbun
