// What the providers' own update APIs have in common: the record a step
// concerns, what a lookup found, and the HTTP statuses every API answers
// alike (a refused token, too many requests, a server in trouble). Each
// API's file builds its requests and reads its answers with these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client/core/http_exchange.h"
#include "client/core/schedule.h"

namespace qvr::dyndns {

class JsonDocument;
class JsonValue;

// The record whose address is set: the zone (the domain as the provider
// holds it, "example.com") and the full host name in it ("home.example.com",
// or the zone itself), of one family.
struct RecordName {
  std::string zone;
  std::string name;
  Family family = Family::kIPv4;
};

// What a lookup step found.
struct Found {
  std::string id;        // the zone's, domain's or record's id (numbers as their text)
  std::string address;   // what the record holds, for a record
  std::int64_t ttl = 0;  // the record's TTL in seconds; 0 where the answer gives none
  std::string comment;   // a set's record's comment, where the shape names one
};

// One lookup step: either the next step follows, with what it found, or
// the cycle ends here with `verdict` (a stop, a wait, or kUnchanged when the
// record already holds the address, which is then not sent).
struct Step {
  bool proceed = false;
  Verdict verdict;
  Found found;
  // A list answered in pages: not on this page, but on this one, which is
  // asked next (0: no further page). The verdict says what ends the search
  // when the caller goes no further.
  unsigned next_page = 0;
};

// "A" or "AAAA".
std::string_view RecordType(Family family);

// The name relative to its zone: "home" for "home.example.com" in
// "example.com", empty for the zone itself (any case, a final dot
// ignored). False when the name is not in the zone.
[[nodiscard]] bool NameInZone(std::string_view name, std::string_view zone, std::string& relative);

// One path segment, or a query value, percent-encoded: only letters,
// digits and "-._~" stay as they are (and "@", the zone's own name, in a
// path segment).
std::string EncodePathSegment(std::string_view text);
std::string EncodeQueryValue(std::string_view text);

// An id an API gave, before it goes into a path: letters, digits, "-" and
// "_" only, at most 64 of them. Anything else means the answer is not what
// the API sends.
bool IsPlainId(std::string_view id);

// Whether a record's content is `address` (IPv6 in any of its text forms).
bool SameAddress(Family family, std::string_view content, std::string_view address);

// The request every API step starts from: HTTPS to `host`, the path, and
// the loggable path the same (the APIs here carry no secret in it).
Request ApiRequest(std::string_view method, std::string_view host, std::string path);
// Adds "Authorization: Bearer <token>".
void AddBearer(Request& request, std::string_view token);
// ApiRequest with the bearer token: what most API steps send.
Request BearerRequest(std::string_view method, std::string_view host, std::string path,
                      std::string_view token);
// Sets a JSON body and its Content-Type.
void SetJsonBody(Request& request, std::string body);

// ---- Answers

// The verdict the status alone decides, whatever the API: 429 (wait what
// Retry-After asks, or the long back-off without it), 5xx (the same, a 503
// with Retry-After being an overload), other statuses outside 2xx and 4xx,
// 408. False for a 2xx or another 4xx, which the API's reader judges.
[[nodiscard]] bool TransientVerdict(const Answer& answer, Verdict& verdict);

// "HTTP 404"
std::string StatusCode(unsigned status);

// A stop: the settings or the account must change before another try.
Verdict Stop(unsigned status, std::string reason);
// Server trouble: an answer that is not what the API sends.
Verdict Unreadable(unsigned status, std::string_view provider);
// kUnchanged: the record already holds the address.
Verdict AlreadySet(unsigned status);
// kUpdated.
Verdict Updated(unsigned status);

// "create the A record for home.example.com at Cloudflare"
std::string MissingRecordReason(const RecordName& record, std::string_view provider);
// "<provider> refused the request: <message>", the message as the API sent
// it, without control characters and cut to a length the window shows.
std::string RefusalReason(std::string_view provider, std::string_view message);

// Whether an update's verdict says the record is gone (deleted, or made
// anew under another id): the id is looked up once more before the stop
// stands.
bool RecordGone(const Verdict& verdict);

// Parses a 2xx answer's body; false (and `verdict` set to server trouble)
// when it is not a JSON object.
[[nodiscard]] bool ParseAnswer(const Answer& answer, std::string_view provider, JsonDocument& doc,
                               Verdict& verdict);

// ---- The readers the APIs share, each told where the API keeps things

struct RefusalShape;
// Judges an answer's status and body before its content is read: true when
// the answer ends the step with `verdict` (a wait, server trouble, a
// refusal; `not_found` is the stop for a 404), false with `doc` holding a
// successful answer's JSON object.
using RefusalReader = bool (*)(const Answer& answer, const RefusalShape& shape,
                               std::string_view not_found, JsonDocument& doc, Verdict& verdict);

// How an API refuses.
struct RefusalShape {
  std::string_view provider;
  // The stop for 401 and 403: `token_refused`, the API's own message in
  // brackets where `quote_refusal`, then `token_hint` (": create ...").
  std::string_view token_refused;
  std::string_view token_hint;
  bool quote_refusal = false;
  // Where the message of a refusal is: the member `message_key` of the
  // answer's object `error_object` (empty: of the answer itself), or of the
  // first element of its list `error_list` where that is set.
  std::string_view error_list;
  std::string_view error_object;
  std::string_view message_key;
  // An API with refusals of its own kind reads them itself; null: Refused.
  RefusalReader reader = nullptr;
};

// The reader for APIs that refuse by HTTP status and say why in a message.
[[nodiscard]] bool Refused(const Answer& answer, const RefusalShape& shape,
                           std::string_view not_found, JsonDocument& doc, Verdict& verdict);

// Where each record of a list keeps its parts. Every list names the type
// in "type".
struct RecordFields {
  std::string_view name;  // empty: the server chose the records by name
  bool relative_name = false;  // the name relative to the zone, "" for the zone itself
  std::string_view id;
  bool numeric_id = false;  // a positive whole number, else a string
  std::string_view address;
  std::string_view ttl;
  bool text_ttl = false;  // the TTL as a string of digits
};

// Where a record lookup's answer keeps the record: a list of records (the
// first with the family's type and the name counts), or a record set whose
// values are strings or objects holding the address in `value_key`.
struct RecordAnswer {
  std::string_view holder;  // the object around the list, or empty: the answer itself
  std::string_view list;
  bool is_set = false;
  std::string_view value_key;  // a set's values as objects
  std::string_view set_ttl;    // a set's TTL, beside the list
  RecordFields fields;         // a list's records
  std::string_view comment_key;  // a set's record's comment, kept by a write that replaces it
};

// A record lookup: the next step follows with the record's id, address and
// TTL; kUnchanged when it holds `address` (alone, for a set); a stop that
// names the record to create when there is none, and for a 404 unless
// `not_found` says otherwise.
Step ReadRecordAnswer(const Answer& answer, const RefusalShape& refusal, const RecordAnswer& shape,
                      const RecordName& record, std::string_view address,
                      std::string_view not_found = {});

// A zone (domain) lookup: the id of the one named `zone` in the list
// `list` of the answer, its name in `name_key`; `none` is the stop when the
// list does not hold it (and for a 404).
Step ReadZoneAnswer(const Answer& answer, const RefusalShape& refusal, std::string_view list,
                    std::string_view name_key, bool numeric_id, std::string_view zone,
                    std::string none);

// A write: kUpdated for a successful answer that holds the object
// `must_hold` (empty: any JSON object); a 404 says the record is gone.
Verdict ReadWriteAnswer(const Answer& answer, const RefusalShape& refusal,
                        const RecordName& record, std::string_view must_hold);

// {"<key>":"<value>"}
std::string JsonMember(std::string_view key, std::string_view value);
// Appends "/" and the name, encoded as a path segment.
void AppendSegment(std::string& path, std::string_view name);
// The record's name relative to its zone for a path, "@" for the zone's own.
std::string RelativeOrAt(const RecordName& record);
// "<zones>/{zone}<sets>/{name}/{type}": where the APIs that address a record
// set by zone, relative name and type keep it.
std::string RecordSetPath(std::string_view zones, std::string_view sets, const RecordName& record);
// Appends "?type=<A|AAAA>&name=<the full name>", the lookup by type and name.
void AppendTypeAndName(std::string& path, const RecordName& record);

}  // namespace qvr::dyndns
