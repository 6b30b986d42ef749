/*
 * Shared helpers for the provider DNS APIs: they build HTTPS requests with percent-encoded paths
 * and bearer tokens, turn HTTP answers into verdicts, and read lookup and write answers. Each
 * reader first passes the answer through ReadRefusal, which calls the shape's own reader or
 * Refused. Refused handles transient statuses, then 4xx refusals, and otherwise parses a 2xx body
 * into `doc`. Only when that returns false does a reader walk `doc`. A record lookup goes to
 * ReadRecordList or ReadRecordSet, and both end in Judge, which chooses between kUnchanged and
 * going on to the write.
 */
#include "client/core/apis/api_step.h"

#include <utility>
#include <vector>

#include "client/core/apis/json_reader.h"
#include "client/core/plain_text.h"
#include "client/core/ipv4.h"
#include "client/core/ipv6.h"
#include "client/core/server_text.h"

namespace qvr::dyndns {
namespace {

// What of a provider's message the window and the log show.
constexpr std::size_t kMaxMessage = 160;

// The RFC 3986 unreserved characters, which never need percent-encoding.
bool IsUnreserved(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Escapes byte by byte, so a multi-byte UTF-8 character becomes several escapes: a space gives
// "%20", and "@" stays as it is only when `keep_at` is set, else it gives "%40". The reserve is
// only a lower bound, since each escape takes three bytes.
std::string Encode(std::string_view text, bool keep_at) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsUnreserved(c) || (keep_at && c == '@')) {
      out += c;
    } else {
      // Unsigned, so a byte of 0x80 or more indexes the table by its two nibbles: 0xC3 gives "%C3"
      // and never a negative index.
      const auto u = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// Strips at most one trailing dot, so "example.com.." keeps one.
std::string_view WithoutFinalDot(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

}  // namespace

std::string_view RecordType(Family family) { return family == Family::kIPv6 ? "AAAA" : "A"; }

// Example: "home.example.com" in "example.com" gives dot = 16 - 11 - 1 = 4, name[4] is '.', so
// `relative` becomes "home". On false, `relative` is left as it was.
bool NameInZone(std::string_view name, std::string_view zone, std::string& relative) {
  name = WithoutFinalDot(name);
  zone = WithoutFinalDot(zone);
  if (zone.empty() || name.empty()) return false;
  if (EqualsNoCase(name, zone)) {
    relative.clear();
    return true;
  }
  if (name.size() <= zone.size() + 1) return false;
  const std::size_t dot = name.size() - zone.size() - 1;
  if (name[dot] != '.' || !EqualsNoCase(name.substr(dot + 1), zone)) return false;
  relative = std::string(name.substr(0, dot));
  return true;
}

std::string EncodePathSegment(std::string_view text) { return Encode(text, true); }
std::string EncodeQueryValue(std::string_view text) { return Encode(text, false); }

// Ids go into request paths unencoded, so only this small alphabet passes; a 65-character or empty
// id fails.
bool IsPlainId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!IsDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '-' && c != '_') {
      return false;
    }
  }
  return true;
}

// Compares the parsed forms rather than the text, so "::1" and "0:0::1" match. Only `content`, the
// provider's value, is trimmed. Any family other than kIPv4 is parsed as IPv6.
bool SameAddress(Family family, std::string_view content, std::string_view address) {
  if (family == Family::kIPv4) {
    std::string a;
    std::string b;
    return ParseIPv4(Trim(content), a) && ParseIPv4(address, b) && a == b;
  }
  IPv6Bytes a{};
  IPv6Bytes b{};
  return ParseIPv6(Trim(content), a) && ParseIPv6(address, b) && a == b;
}

// The loggable path is copied before `path` is moved into the URL; the other order would log an
// empty path.
Request ApiRequest(std::string_view method, std::string_view host, std::string path) {
  Request request;
  request.method = std::string(method);
  request.url.secure = true;
  request.url.host = std::string(host);
  request.url.port = 443;
  request.loggable_path = path;
  request.url.path = std::move(path);
  return request;
}

Request BearerRequest(std::string_view method, std::string_view host, std::string path,
                      std::string_view token) {
  Request request = ApiRequest(method, host, std::move(path));
  AddBearer(request, token);
  return request;
}

void AddBearer(Request& request, std::string_view token) {
  // Built in place: no temporary copy of the token is freed unwiped.
  Header header{"Authorization", {}};
  // Seven is the length of "Bearer ", so the buffer is sized once and the two appends never
  // reallocate.
  header.value.reserve(7 + token.size());
  header.value.append("Bearer ").append(token);
  request.headers.push_back(std::move(header));
}

void SetJsonBody(Request& request, std::string body) {
  // Appends rather than replaces, so a second call adds a second Content-Type header.
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = std::move(body);
}

std::string StatusCode(unsigned status) { return "HTTP " + std::to_string(status); }

// Examples: 429 or 503 with a readable Retry-After gives kTooOften with its minutes; 500, 302, 101
// or 408 gives kServerTrouble; 200 or 404 returns false with `verdict` untouched.
bool TransientVerdict(const Answer& answer, Verdict& verdict) {
  const unsigned status = answer.status;
  const bool too_many = status == 429;
  const bool overloaded = status == 503;
  const bool server = status < 200 || (status >= 300 && status < 400) || status >= 500 ||
                      status == 408;
  if (!too_many && !server) return false;
  // Reset first, so no reason or wait from an earlier verdict survives.
  verdict = Verdict{};
  verdict.code = StatusCode(status);
  unsigned minutes = 0;
  // Retry-After counts only for 429 and 503; a 500 that carries it is still plain server trouble.
  if ((too_many || overloaded) && RetryAfterMinutes(answer.retry_after, minutes)) {
    verdict.outcome = Outcome::kTooOften;
    verdict.wait_minutes = minutes;
  } else {
    verdict.outcome = Outcome::kServerTrouble;
  }
  return true;
}

// Only Stop and Unreadable carry a reason; AlreadySet and Updated leave it empty.
Verdict Stop(unsigned status, std::string reason) {
  Verdict v;
  v.outcome = Outcome::kStopped;
  v.code = StatusCode(status);
  v.reason = std::move(reason);
  return v;
}

Verdict Unreadable(unsigned status, std::string_view provider) {
  Verdict v;
  v.outcome = Outcome::kServerTrouble;
  v.code = StatusCode(status);
  v.reason = "the answer from " + std::string(provider) + " could not be read";
  return v;
}

Verdict AlreadySet(unsigned status) {
  Verdict v;
  v.outcome = Outcome::kUnchanged;
  v.code = StatusCode(status);
  return v;
}

Verdict Updated(unsigned status) {
  Verdict v;
  v.outcome = Outcome::kUpdated;
  v.code = StatusCode(status);
  return v;
}

std::string MissingRecordReason(const RecordName& record, std::string_view provider) {
  return "create the " + std::string(RecordType(record.family)) + " record for " +
         PrintableText(record.name) + " at " + std::string(provider);
}

std::string RefusalReason(std::string_view provider, std::string_view message) {
  std::string text = PrintableText(Trim(message));
  // A message longer than 160 bytes is cut at 160 (or a little less) and marked with "...".
  if (text.size() > kMaxMessage) {
    std::size_t cut = kMaxMessage;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
  }
  std::string reason = std::string(provider) + " refused the request";
  if (!text.empty()) reason += ": " + text;
  return reason;
}

// Matches the stop that Refused builds for a 404, by its code text "HTTP 404".
bool RecordGone(const Verdict& verdict) {
  return verdict.outcome == Outcome::kStopped && verdict.code == StatusCode(404);
}

bool Refused(const Answer& answer, const RefusalShape& shape, std::string_view not_found,
             JsonDocument& doc, Verdict& verdict) {
  if (TransientVerdict(answer, verdict)) return true;
  const unsigned status = answer.status;
  // After TransientVerdict only 2xx reaches here, and it is final only when the body is not a JSON
  // object.
  if (status < 400) return !ParseAnswer(answer, shape.provider, doc, verdict);
  std::string message;
  // A refusal's body is read as best it can be; a body that is not JSON leaves the message empty,
  // and the stop is still built.
  if (doc.Parse(answer.body)) {
    JsonValue holder = doc.Root();
    if (!shape.error_object.empty()) holder = holder[shape.error_object];
    if (!shape.error_list.empty()) {
      const std::vector<JsonValue> list = holder[shape.error_list].Elements();
      // Only the first error of the list is quoted.
      holder = list.empty() ? JsonValue() : list.front();
    }
    if (!holder[shape.message_key].GetString(message)) message.clear();
  }
  if (status == 401 || status == 403) {
    std::string reason(shape.token_refused);
    if (shape.quote_refusal && !message.empty()) {
      // At most the first 80 bytes of the API's message go into the brackets.
      reason += " (" + PrintableText(message.substr(0, 80)) + ")";
    }
    reason += shape.token_hint;
    verdict = Stop(status, std::move(reason));
  } else if (status == 404) {
    verdict = Stop(status, std::string(not_found));
  } else {
    verdict = Stop(status, RefusalReason(shape.provider, message));
  }
  return true;
}

namespace {

// A numeric id must be a positive integer and is kept as its decimal text (12345 gives "12345"); a
// string id must pass IsPlainId.
bool ReadId(const JsonValue& item, std::string_view key, bool numeric, std::string& id) {
  if (!numeric) return item[key].GetString(id) && IsPlainId(id);
  std::int64_t n = 0;
  if (!item[key].GetInteger(n) || n <= 0) return false;
  id = std::to_string(n);
  return true;
}

// A TTL written as a string of digits (Porkbun's); 0 for anything else.
std::int64_t TextTtl(const JsonValue& value) {
  std::string text;
  // Nine digits at most keep the value below 10^9, far from int64 overflow: "600" gives 600, while
  // "60s" or "" give 0.
  if (!value.GetString(text) || text.empty() || text.size() > 9) return 0;
  std::int64_t ttl = 0;
  for (char c : text) {
    if (!IsDigit(c)) return 0;
    ttl = ttl * 10 + (c - '0');
  }
  return ttl;
}

// The step after a record was found: done when it holds the address.
void Judge(Step& step, unsigned status, const RecordName& record, std::string_view address,
           bool only_value) {
  // With `only_value` false (a set of several values), the record is never judged unchanged, even
  // when its first value is the address.
  if (only_value && SameAddress(record.family, step.found.address, address)) {
    step.verdict = AlreadySet(status);
  } else {
    step.proceed = true;
  }
}

Step UnreadableStep(unsigned status, std::string_view provider) {
  Step step;
  step.verdict = Unreadable(status, provider);
  return step;
}

Step ReadRecordList(unsigned status, const JsonValue& list, const RecordFields& fields,
                    const RecordName& record, std::string_view address, std::string_view provider) {
  if (!list.IsArray()) return UnreadableStep(status, provider);
  std::string wanted = record.name;
  // With relative names the zone itself is looked for as "", and a name outside the zone is looked
  // for in full.
  if (fields.relative_name && !NameInZone(record.name, record.zone, wanted)) wanted = record.name;
  std::string text;
  for (const JsonValue& r : list.Elements()) {
    // The first record with the type and name counts; later duplicates are ignored.
    if (!r["type"].GetString(text) || text != RecordType(record.family)) continue;
    if (!fields.name.empty() && (!r[fields.name].GetString(text) || !EqualsNoCase(text, wanted))) {
      continue;
    }
    Step step;
    // A matching record without a readable id or address makes the whole answer unreadable; the
    // next record is not tried.
    if (!ReadId(r, fields.id, fields.numeric_id, step.found.id) ||
        !r[fields.address].GetString(step.found.address)) {
      return UnreadableStep(status, provider);
    }
    if (fields.text_ttl) {
      step.found.ttl = TextTtl(r[fields.ttl]);
    } else if (!r[fields.ttl].GetInteger(step.found.ttl)) {
      step.found.ttl = 0;
    }
    Judge(step, status, record, address, true);
    return step;
  }
  // No record of the type and name: a stop that says which record to create.
  Step step;
  step.verdict = Stop(status, MissingRecordReason(record, provider));
  return step;
}

Step ReadRecordSet(unsigned status, const JsonValue& values, std::string_view value_key,
                   std::string_view comment_key, const JsonValue& ttl, const RecordName& record,
                   std::string_view address, std::string_view provider) {
  if (!values.IsArray()) return UnreadableStep(status, provider);
  const std::vector<JsonValue> list = values.Elements();
  Step step;
  if (list.empty()) {
    step.verdict = Stop(status, MissingRecordReason(record, provider));
    return step;
  }
  // Only the first value is read, either the string itself or its member `value_key`.
  const JsonValue first = value_key.empty() ? list.front() : list.front()[value_key];
  if (!first.GetString(step.found.address)) return UnreadableStep(status, provider);
  // No comment, or one that is not text, is no comment.
  if (!comment_key.empty() && !list.front()[comment_key].GetString(step.found.comment)) {
    step.found.comment.clear();
  }
  // A set without a TTL of its own (null) takes the zone's.
  if (!ttl.GetInteger(step.found.ttl)) step.found.ttl = 0;
  Judge(step, status, record, address, list.size() == 1);
  return step;
}

// The shape's own reader when set, else Refused.
bool ReadRefusal(const Answer& answer, const RefusalShape& shape, std::string_view not_found,
                 JsonDocument& doc, Verdict& verdict) {
  return (shape.reader ? shape.reader : Refused)(answer, shape, not_found, doc, verdict);
}

}  // namespace

Step ReadRecordAnswer(const Answer& answer, const RefusalShape& refusal, const RecordAnswer& shape,
                      const RecordName& record, std::string_view address,
                      std::string_view not_found) {
  Step step;
  JsonDocument doc;
  // Built up front as the default 404 stop when the caller gives no `not_found`.
  const std::string missing = MissingRecordReason(record, refusal.provider);
  if (ReadRefusal(answer, refusal, not_found.empty() ? missing : not_found, doc, step.verdict)) {
    return step;
  }
  JsonValue holder = doc.Root();
  if (!shape.holder.empty()) holder = holder[shape.holder];
  if (shape.is_set) {
    return ReadRecordSet(answer.status, holder[shape.list], shape.value_key, shape.comment_key,
                         holder[shape.set_ttl], record, address, refusal.provider);
  }
  return ReadRecordList(answer.status, holder[shape.list], shape.fields, record, address,
                        refusal.provider);
}

// The zone's id is always read from the member "id"; the first zone whose name equals `zone`, in
// any case, counts. `none` is the stop both for a 404 and for a list without the zone.
Step ReadZoneAnswer(const Answer& answer, const RefusalShape& refusal, std::string_view list,
                    std::string_view name_key, bool numeric_id, std::string_view zone,
                    std::string none) {
  Step step;
  JsonDocument doc;
  if (ReadRefusal(answer, refusal, none, doc, step.verdict)) return step;
  const JsonValue zones = doc.Root()[list];
  if (!zones.IsArray()) return UnreadableStep(answer.status, refusal.provider);
  std::string name;
  for (const JsonValue& z : zones.Elements()) {
    if (!z[name_key].GetString(name) || !EqualsNoCase(name, zone)) continue;
    if (!ReadId(z, "id", numeric_id, step.found.id)) {
      return UnreadableStep(answer.status, refusal.provider);
    }
    step.proceed = true;
    return step;
  }
  step.verdict = Stop(answer.status, std::move(none));
  return step;
}

Verdict ReadWriteAnswer(const Answer& answer, const RefusalShape& refusal,
                        const RecordName& record, std::string_view must_hold) {
  Verdict verdict;
  JsonDocument doc;
  // A 404 becomes a stop coded "HTTP 404", which RecordGone recognises so the id is looked up
  // again.
  if (ReadRefusal(answer, refusal, MissingRecordReason(record, refusal.provider), doc, verdict)) {
    return verdict;
  }
  if (!must_hold.empty() && !doc.Root()[must_hold].IsObject()) {
    return Unreadable(answer.status, refusal.provider);
  }
  return Updated(answer.status);
}

void AppendSegment(std::string& path, std::string_view name) {
  path += '/';
  path += EncodePathSegment(name);
}

// "home.example.com" in "example.com" gives "home", the zone itself gives "@", and a name outside
// the zone gives the full name.
std::string RelativeOrAt(const RecordName& record) {
  std::string name;
  if (!NameInZone(record.name, record.zone, name)) name = record.name;
  if (name.empty()) name.push_back('@');
  return name;
}

// Example: zones "/zones", sets "/rrsets", record home.example.com of family kIPv4 gives
// "/zones/example.com/rrsets/home/A"; "@" survives because path segments keep it.
std::string RecordSetPath(std::string_view zones, std::string_view sets, const RecordName& record) {
  std::string path(zones);
  AppendSegment(path, record.zone);
  path += sets;
  AppendSegment(path, RelativeOrAt(record));
  AppendSegment(path, RecordType(record.family));
  return path;
}

// The full name, not the relative one; as a query value, any "@" in it is escaped as "%40".
void AppendTypeAndName(std::string& path, const RecordName& record) {
  path += "?type=";
  path += RecordType(record.family);
  path += "&name=";
  path += EncodeQueryValue(record.name);
}

std::string JsonMember(std::string_view key, std::string_view value) {
  std::string out(1, '{');
  AppendJsonString(out, key);
  out += ':';
  AppendJsonString(out, value);
  out += '}';
  return out;
}

// An array or a scalar at the top parses but is still judged unreadable.
bool ParseAnswer(const Answer& answer, std::string_view provider, JsonDocument& doc,
                 Verdict& verdict) {
  if (doc.Parse(answer.body) && doc.Root().IsObject()) return true;
  verdict = Unreadable(answer.status, provider);
  return false;
}

}  // namespace qvr::dyndns
