// The providers' JSON APIs: each request for IPv4 and IPv6 exactly as it
// goes out, and each documented answer with the verdict it leads to. The
// rules every API shares (too many requests, a server in trouble, an answer
// that is not JSON) run over every reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/apis/api_step.h"
#include "json_api_readers.h"

namespace {

using namespace qvr::dyndns;
using namespace qvr::dyndns::testing;

// A request as one text, so that a difference shows where it is.
std::string Show(const Request& r) {
  // The port is printed even when it is 443, and the text ends with the log line and no newline,
  // which is why every expected text below ends in "log: ..." without "\n".
  std::string out = r.method + " " + (r.url.secure ? "https://" : "http://") + r.url.host + ":" +
                    std::to_string(r.url.port) + r.url.path + "\n";
  for (const Header& h : r.headers) out += h.name + ": " + h.value + "\n";
  // GET requests carry no body, so their expected text has no body line at all.
  if (!r.body.empty()) out += "body: " + r.body + "\n";
  out += "log: " + r.loggable_path;
  return out;
}

// label names the row in the test's trace; expected is the whole Show text.
struct RequestRow {
  const char* label;
  Request request;
  std::string expected;
};

// EXPECT_ rather than ASSERT_, so every row is checked and each mismatch is reported under its own
// label.
void CheckRequests(const std::vector<RequestRow>& rows) {
  for (const RequestRow& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Show(row.request), row.expected);
    // No API here carries a secret in its path: the log may show it whole.
    EXPECT_EQ(row.request.loggable_path, row.request.url.path);
  }
}

// What a reader should make of an answer.
struct Expect {
  // When proceed is true the reader hands found on to another request, and CheckAnswers does not
  // compare the verdict fields.
  bool proceed = false;
  // The default counts only for Proceeds rows, whose outcome is never compared; every verdict row
  // sets its outcome through Ends.
  Outcome outcome = Outcome::kUpdated;
  // Text such as "HTTP 404", built by the helpers below from the status.
  std::string code;
  std::string reason;
  Found found;
  // Compared with verdict.wait_minutes; only Waits sets it, so every other verdict row expects
  // zero.
  unsigned wait = 0;
  // Compared on every row, proceeding or not; only the Linode paging rows set it, so every other
  // reader must leave it at zero.
  unsigned next_page = 0;
};

// An answer the reader accepts, with the record it found; the last member of found is left empty,
// and CheckAnswers does not compare it.
Expect Proceeds(std::string id, std::string address = "", std::int64_t ttl = 0) {
  Expect e;
  e.proceed = true;
  e.found = {std::move(id), std::move(address), ttl, {}};
  return e;
}
// reason defaults to empty and is still compared, so rows such as the 429 and 5xx ones expect a
// verdict with no reason text.
Expect Ends(Outcome outcome, std::string code, std::string reason = "") {
  Expect e;
  e.outcome = outcome;
  e.code = std::move(code);
  e.reason = std::move(reason);
  return e;
}
// The code is fixed to "HTTP 200", so Unchanged suits only rows whose status is 200; found must
// still name the record that already holds the address.
Expect Unchanged(std::string id, std::string address, std::int64_t ttl = 0) {
  Expect e = Ends(Outcome::kUnchanged, "HTTP 200");
  e.found = {std::move(id), std::move(address), ttl, {}};
  return e;
}
// For example, StopsWith(404, r) gives outcome kStopped, code "HTTP 404" and reason r.
Expect StopsWith(unsigned status, std::string reason) {
  return Ends(Outcome::kStopped, "HTTP " + std::to_string(status), std::move(reason));
}
// For example, Unread(200, "Gandi") expects kServerTrouble, "HTTP 200" and "the answer from Gandi
// could not be read".
Expect Unread(unsigned status, const std::string& provider) {
  return Ends(Outcome::kServerTrouble, "HTTP " + std::to_string(status),
              "the answer from " + provider + " could not be read");
}

// retry_after comes last with an empty default, so most rows leave it out and the overload rows
// give it as their fifth item.
struct AnswerRow {
  const char* label;
  unsigned status;
  std::string body;
  Expect expect;
  const char* retry_after = "";
};

// Read is any callable from const Answer& to Step: a reader lambda, an AllReaders std::function,
// or a lambda that wraps a set-address verdict with AsStep.
template <typename Read>
void CheckAnswers(const Read& read, const std::vector<AnswerRow>& rows) {
  for (const AnswerRow& row : rows) {
    SCOPED_TRACE(row.label);
    // Answer is built in the order status, Retry-After, body throughout this file.
    const Answer answer{row.status, row.retry_after, row.body};
    const Step step = read(answer);
    const Expect& e = row.expect;
    EXPECT_EQ(step.proceed, e.proceed);
    // found is compared on verdict rows too, so a reader that stops must either report the record
    // it saw, as Unchanged rows expect, or leave found empty.
    EXPECT_EQ(step.found.id, e.found.id);
    EXPECT_EQ(step.found.address, e.found.address);
    EXPECT_EQ(step.found.ttl, e.found.ttl);
    EXPECT_EQ(step.next_page, e.next_page);
    if (e.proceed) continue;
    // Cast to int so that a mismatch is printed as two numbers.
    EXPECT_EQ(static_cast<int>(step.verdict.outcome), static_cast<int>(e.outcome));
    EXPECT_EQ(step.verdict.code, e.code);
    EXPECT_EQ(step.verdict.reason, e.reason);
    EXPECT_EQ(step.verdict.wait_minutes, e.wait);
  }
}

// For example, Waits(429, 2) is kTooOften with code "HTTP 429" and a wait of 2 minutes.
Expect Waits(unsigned status, unsigned minutes) {
  Expect e = Ends(Outcome::kTooOften, "HTTP " + std::to_string(status));
  e.wait = minutes;
  return e;
}

// ---- What every API answers alike

TEST(JsonApis, EveryReaderWaitsOrRetriesOnOverloadAndTrouble) {
  // A non-JSON error page, so the 502 and 503 rows show that such a body does not turn those
  // statuses into an unreadable answer.
  const std::string html = "<html><head><title>503 Service Temporarily Unavailable</title></head>"
                           "<body><center><h1>503</h1></center></body></html>";
  // A 429 whose Retry-After gives no seconds becomes server trouble with no wait, not kTooOften.
  const Expect trouble429 = Ends(Outcome::kServerTrouble, "HTTP 429");
  for (const NamedReader& reader : AllReaders()) {
    SCOPED_TRACE(reader.name);
    // Cuts the reader's name at its colon, so "Porkbun: set address" gives "Porkbun", the name
    // that Unread puts in its reason.
    const std::string provider = reader.name.substr(0, reader.name.find(':'));
    // Traced: "120" seconds waits 2 minutes, "0" still waits 1, "999999999" is held at
    // kMaxRetryAfterMinutes, and an HTTP date gives no wait. A 503 with "30" waits 1 minute and
    // without the header is plain trouble. At 200, an HTML page, an empty body, a bare array and
    // cut-short JSON each count as unreadable.
    CheckAnswers(reader.read, {
        {"429 asking two minutes", 429, "{}", Waits(429, 2), "120"},
        {"429 asking less than a minute", 429, "", Waits(429, 1), "0"},
        {"429 asking beyond the bound", 429, "", Waits(429, kMaxRetryAfterMinutes), "999999999"},
        {"429 without Retry-After", 429, "", trouble429},
        {"429 with a date", 429, "", trouble429, "Wed, 21 Oct 2026 07:28:00 GMT"},
        {"500", 500, R"({"message":"internal"})", Ends(Outcome::kServerTrouble, "HTTP 500")},
        {"502 page", 502, html, Ends(Outcome::kServerTrouble, "HTTP 502")},
        {"503 page, overloaded", 503, html, Waits(503, 1), "30"},
        {"503 page", 503, html, Ends(Outcome::kServerTrouble, "HTTP 503")},
        {"redirect", 301, "", Ends(Outcome::kServerTrouble, "HTTP 301")},
        {"request timeout", 408, "", Ends(Outcome::kServerTrouble, "HTTP 408")},
        {"200 page", 200, "<html><body>Sign in to the network</body></html>",
         Unread(200, provider)},
        {"200 empty", 200, "", Unread(200, provider)},
        {"200 array", 200, "[]", Unread(200, provider)},
        {"200 cut short", 200, R"({"success":true,"result":[{"id":"ab)", Unread(200, provider)},
    });
  }
}

TEST(JsonApis, NamesAreEncodedInPathsAndQueries) {
  struct Row {
    const char* text;
    const char* segment;
    const char* query;
  };
  // "@" stays as it is in a path segment but becomes %40 in a query; "*", space and "/?#&=" are
  // encoded in both; ".." is left as two dots; UTF-8 bytes become uppercase %XX; "~_-" pass
  // through; "%" becomes %25, so "%41" cannot come back as "A".
  const Row rows[] = {
      {"home.example.com", "home.example.com", "home.example.com"},
      {"@", "@", "%40"},
      {"*.example.com", "%2A.example.com", "%2A.example.com"},
      {"a b/c?d#e&f=g", "a%20b%2Fc%3Fd%23e%26f%3Dg", "a%20b%2Fc%3Fd%23e%26f%3Dg"},
      {"..", "..", ".."},
      {"caf\xC3\xA9~_-", "caf%C3%A9~_-", "caf%C3%A9~_-"},
      {"%41", "%2541", "%2541"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(EncodePathSegment(row.text), row.segment);
    EXPECT_EQ(EncodeQueryValue(row.text), row.query);
  }
}

TEST(JsonApis, NamesAreReadRelativeToTheirZone) {
  struct Row {
    const char* name;
    const char* zone;
    const char* relative;  // nullptr: not in the zone
  };
  // Traced: the zone matches without regard to case and with a trailing dot on either side; the
  // relative part keeps the name's own case ("Home"); the apex gives ""; the match must fall on a
  // label boundary, so "homeexample.com" fails; an empty first label, an empty name or an empty
  // zone also fail.
  const Row rows[] = {
      {"home.example.com", "example.com", "home"},
      {"a.b.example.com", "example.com", "a.b"},
      {"Home.Example.COM.", "example.com", "Home"},
      {"example.com", "example.com", ""},
      {"example.com.", "Example.com", ""},
      {"home.example.com", "example.com.", "home"},
      {"homeexample.com", "example.com", nullptr},
      {"example.com", "home.example.com", nullptr},
      {"home.example.org", "example.com", nullptr},
      {".example.com", "example.com", nullptr},
      {"", "example.com", nullptr},
      {"home.example.com", "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " in " + row.zone);
    // The sentinel shows that NameInZone leaves the output alone when it returns false and writes
    // it, even as "", when it returns true.
    std::string relative = "untouched";
    EXPECT_EQ(NameInZone(row.name, row.zone, relative), row.relative != nullptr);
    EXPECT_EQ(relative, row.relative ? row.relative : "untouched");
  }
}

TEST(JsonApis, AddressesCompareInAnyTextForm) {
  // Addresses compare as parsed values: surrounding whitespace is ignored and IPv6 matches in any
  // written form, while an empty text never matches, not even another empty one, and IPv4 text
  // under kIPv6 does not match.
  EXPECT_TRUE(SameAddress(Family::kIPv4, "203.0.113.7", "203.0.113.7"));
  EXPECT_TRUE(SameAddress(Family::kIPv4, " 203.0.113.7\n", "203.0.113.7"));
  EXPECT_FALSE(SameAddress(Family::kIPv4, "203.0.113.70", "203.0.113.7"));
  EXPECT_FALSE(SameAddress(Family::kIPv4, "", ""));
  EXPECT_TRUE(SameAddress(Family::kIPv6, "2001:DB8:5:0:0:0:0:7", "2001:db8:5::7"));
  EXPECT_FALSE(SameAddress(Family::kIPv6, "2001:db8:5::8", "2001:db8:5::7"));
  EXPECT_FALSE(SameAddress(Family::kIPv6, "203.0.113.7", "2001:db8:5::7"));
}

TEST(JsonApis, OnlyAnUpdateRefusedWithNotFoundCountsAsAGoneRecord) {
  // A 404 counts whether its body is empty or carries Linode's error list; a 403 or a 500 on the
  // same write does not.
  EXPECT_TRUE(RecordGone(cloudflare::ReadSetAddress({404, "", ""}, kHome)));
  EXPECT_TRUE(RecordGone(digitalocean::ReadSetAddress({404, "", ""}, kHome)));
  EXPECT_TRUE(RecordGone(linode::ReadSetAddress({404, "", R"({"errors":[{"reason":"Not found"}]})"}, kHome)));
  EXPECT_FALSE(RecordGone(cloudflare::ReadSetAddress({403, "", ""}, kHome)));
  EXPECT_FALSE(RecordGone(cloudflare::ReadSetAddress({500, "", ""}, kHome)));
  // A lookup that finds nothing stops without asking for another lookup.
  EXPECT_FALSE(RecordGone(
      cloudflare::ReadFindRecord({200, "", R"({"success":true,"result":[]})"}, kHome, "z1", kNewV4)
          .verdict));
}

// ---- Cloudflare

TEST(CloudflareApi, Requests) {
  // The zone name is query-encoded, so "&x=1" cannot add a parameter; a pasted zone ID is
  // path-encoded, keeping "/", ".." and space inside one segment; the PATCH body carries only the
  // new content, with A or AAAA chosen by the record's family.
  CheckRequests({
      {"zone by name", cloudflare::FindZone("tok", "example.com"),
       "GET https://api.cloudflare.com:443/client/v4/zones?name=example.com\n"
       "Authorization: Bearer tok\n"
       "log: /client/v4/zones?name=example.com"},
      {"zone name encoded", cloudflare::FindZone("tok", "b\xC3\xBC" "cher.example&x=1"),
       "GET https://api.cloudflare.com:443/client/v4/zones?name=b%C3%BCcher.example%26x%3D1\n"
       "Authorization: Bearer tok\n"
       "log: /client/v4/zones?name=b%C3%BCcher.example%26x%3D1"},
      {"A record", cloudflare::FindRecord("tok", "023e105f4ecef8ad9ca31a8372d0c353", kHome),
       "GET https://api.cloudflare.com:443/client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/"
       "dns_records?type=A&name=home.example.com\n"
       "Authorization: Bearer tok\n"
       "log: /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records?type=A&name=home.example.com"},
      {"AAAA record", cloudflare::FindRecord("tok", "z1", kHome6),
       "GET https://api.cloudflare.com:443/client/v4/zones/z1/dns_records?type=AAAA&name=home.example.com\n"
       "Authorization: Bearer tok\n"
       "log: /client/v4/zones/z1/dns_records?type=AAAA&name=home.example.com"},
      {"pasted zone id encoded", cloudflare::FindRecord("tok", "z1/../x y", kHome),
       "GET https://api.cloudflare.com:443/client/v4/zones/z1%2F..%2Fx%20y/dns_records?type=A&name=home.example.com\n"
       "Authorization: Bearer tok\n"
       "log: /client/v4/zones/z1%2F..%2Fx%20y/dns_records?type=A&name=home.example.com"},
      {"IPv4 content only", cloudflare::SetAddress("tok", "z1", "r1", kNewV4),
       "PATCH https://api.cloudflare.com:443/client/v4/zones/z1/dns_records/r1\n"
       "Authorization: Bearer tok\n"
       "Content-Type: application/json\n"
       "body: {\"content\":\"203.0.113.7\"}\n"
       "log: /client/v4/zones/z1/dns_records/r1"},
      {"IPv6 content only", cloudflare::SetAddress("tok", "z1", "r6", kNewV6),
       "PATCH https://api.cloudflare.com:443/client/v4/zones/z1/dns_records/r6\n"
       "Authorization: Bearer tok\n"
       "Content-Type: application/json\n"
       "body: {\"content\":\"2001:db8:5::7\"}\n"
       "log: /client/v4/zones/z1/dns_records/r6"},
  });
}

// Expected when a 6003 error has 6111 or 6103 in its error_chain.
const std::string kCfGlobalKey =
    "this is a Global API Key; create an API token with Zone DNS Edit";
// Expected for a 401 without a body and for a 403 whose code is not 10000.
const std::string kCfTokenRefused =
    "Cloudflare refused the API token: it needs Zone DNS Edit, and Zone Read to find the zone by "
    "name";
// Expected for a 403 with code 10000.
const std::string kCfAuthError =
    "Cloudflare refused the API token (10000): check that it is current and has Zone DNS Edit";

// The refusals every Cloudflare step may meet.
std::vector<AnswerRow> CloudflareRefusals() {
  return {
      {"authentication error", 403,
       R"({"success":false,"errors":[{"code":10000,"message":"Authentication error"}],"messages":[],"result":null})",
       StopsWith(403, kCfAuthError)},
      {"a Global API Key as a token", 400,
       R"({"success":false,"errors":[{"code":6003,"message":"Invalid request headers","error_chain":)"
       R"([{"code":6111,"message":"Invalid format for Authorization header"}]}],"messages":[],"result":null})",
       StopsWith(400, kCfGlobalKey)},
      {"an e-mail login where a token goes", 400,
       R"({"success":false,"errors":[{"code":6003,"message":"Invalid request headers","error_chain":)"
       R"([{"code":6103,"message":"Invalid format for X-Auth-Key header"}]}]})",
       StopsWith(400, kCfGlobalKey)},
      {"invalid headers alone", 400,
       R"({"success":false,"errors":[{"code":6003,"message":"Invalid request headers"}]})",
       StopsWith(400, "Cloudflare refused the request: Invalid request headers (6003)")},
      {"TTL", 400, R"({"success":false,"errors":[{"code":9021,"message":"Invalid TTL"}]})",
       StopsWith(400, "Cloudflare refused the record's TTL (9021): check the record's TTL at Cloudflare")},
      {"401 without a body", 401, "", StopsWith(401, kCfTokenRefused)},
      {"403 of another code", 403,
       R"({"success":false,"errors":[{"code":9109,"message":"Unauthorized to access requested resource"}]})",
       StopsWith(403, kCfTokenRefused)},
      {"another 400, its message cleaned", 400,
       R"({"success":false,"errors":[{"code":7003,"message":"Could not route\r\nto x"}]})",
       StopsWith(400, "Cloudflare refused the request: Could not route??to x (7003)")},
      {"success false with 200", 200,
       R"({"success":false,"errors":[{"code":10000,"message":"Authentication error"}]})",
       Unread(200, "Cloudflare")},
  };
}

template <typename Read>
void CheckWithRefusals(const Read& read, std::vector<AnswerRow> rows) {
  // rows is taken by value, so the caller's braced list is appended to in place and every
  // Cloudflare reader meets the same refusals.
  for (AnswerRow& row : CloudflareRefusals()) rows.push_back(std::move(row));
  CheckAnswers(read, rows);
}

TEST(CloudflareApi, ZoneAnswers) {
  // Expected both for an empty result at 200 and for a 404.
  const std::string none =
      "Cloudflare has no zone example.com that this token can read: give it Zone Read, or enter "
      "the zone ID";
  // Traced: the zone name matches without regard to case, and sub.example.com is not a match; the
  // id must be plain text fit for a path, so "../../user/tokens" and the number 12 both leave the
  // answer unreadable, as does a result that is an object.
  CheckWithRefusals([](const Answer& a) { return cloudflare::ReadFindZone(a, "example.com"); }, {
      {"found", 200,
       R"({"success":true,"errors":[],"messages":[],"result":[{"id":"023e105f4ecef8ad9ca31a8372d0c353",)"
       R"("name":"example.com","status":"active","paused":false,"type":"full"}],)"
       R"("result_info":{"page":1,"per_page":20,"count":1,"total_count":1}})",
       Proceeds("023e105f4ecef8ad9ca31a8372d0c353")},
      {"found among others, any case", 200,
       R"({"success":true,"result":[{"id":"other","name":"example.org"},{"id":"z2","name":"Example.COM"}]})",
       Proceeds("z2")},
      {"none the token may read", 200, R"({"success":true,"errors":[],"result":[]})",
       StopsWith(200, none)},
      {"only another zone", 200, R"({"success":true,"result":[{"id":"z9","name":"sub.example.com"}]})",
       StopsWith(200, none)},
      {"an id that cannot go in a path", 200,
       R"({"success":true,"result":[{"id":"../../user/tokens","name":"example.com"}]})",
       Unread(200, "Cloudflare")},
      {"a number as id", 200, R"({"success":true,"result":[{"id":12,"name":"example.com"}]})",
       Unread(200, "Cloudflare")},
      {"result not a list", 200, R"({"success":true,"result":{"id":"z1"}})",
       Unread(200, "Cloudflare")},
      {"404", 404, "", StopsWith(404, none)},
  });
}

TEST(CloudflareApi, RecordAnswers) {
  // Its ttl of 1 is the one the found row expects in found.ttl.
  const std::string record =
      R"({"id":"372e67954025e0ba6aaa6d586b9e0b59","zone_id":"z1","zone_name":"example.com",)"
      R"("name":"home.example.com","type":"A","content":"198.51.100.4","proxiable":true,)"
      R"("proxied":true,"ttl":1,"locked":false,"comment":null,"tags":[]})";
  // Traced: the first record with the wanted name and type wins, the name matched without regard
  // to case, and later matches are ignored; a CNAME of the name does not count; a record without
  // content is unreadable; a 404 on the lookup points at the zone ID.
  CheckWithRefusals(
      [](const Answer& a) { return cloudflare::ReadFindRecord(a, kHome, "z1", kNewV4); }, {
          {"found", 200, R"({"success":true,"errors":[],"messages":[],"result":[)" + record + "]}",
           Proceeds("372e67954025e0ba6aaa6d586b9e0b59", "198.51.100.4", 1)},
          {"already holds the address", 200,
           R"({"success":true,"result":[{"id":"r1","name":"home.example.com","type":"A","content":"203.0.113.7","ttl":300}]})",
           Unchanged("r1", "203.0.113.7", 300)},
          {"the first of the name and type", 200,
           R"({"success":true,"result":[{"id":"r0","name":"other.example.com","type":"A","content":"1.1.1.1"},)"
           R"({"id":"r1","name":"HOME.example.com","type":"A","content":"1.1.1.2","ttl":120},)"
           R"({"id":"r2","name":"home.example.com","type":"A","content":"1.1.1.3"}]})",
           Proceeds("r1", "1.1.1.2", 120)},
          {"missing", 200, R"({"success":true,"result":[],"result_info":{"count":0}})",
           StopsWith(200, "create the A record for home.example.com at Cloudflare")},
          {"only a CNAME of the name", 200,
           R"({"success":true,"result":[{"id":"r1","name":"home.example.com","type":"CNAME","content":"x.example.net"}]})",
           StopsWith(200, "create the A record for home.example.com at Cloudflare")},
          {"a record without content", 200,
           R"({"success":true,"result":[{"id":"r1","name":"home.example.com","type":"A"}]})",
           Unread(200, "Cloudflare")},
          {"the zone ID is not known", 404,
           R"({"success":false,"errors":[{"code":7003,"message":"Could not route"}]})",
           StopsWith(404, "Cloudflare does not know the zone ID z1: check the zone ID, or leave it "
                          "empty to find the zone by its name")},
      });
  // "2001:0db8:0005:0::7" is the same address as kNewV6, so the record is unchanged and found
  // keeps the address as written; an A record does not answer an AAAA lookup.
  CheckAnswers([](const Answer& a) { return cloudflare::ReadFindRecord(a, kHome6, "z1", kNewV6); }, {
      {"AAAA in a longer form", 200,
       R"({"success":true,"result":[{"id":"r6","name":"home.example.com","type":"AAAA","content":"2001:0db8:0005:0::7"}]})",
       Unchanged("r6", "2001:0db8:0005:0::7")},
      {"only the A record", 200,
       R"({"success":true,"result":[{"id":"r1","name":"home.example.com","type":"A","content":"1.1.1.1"}]})",
       StopsWith(200, "create the AAAA record for home.example.com at Cloudflare")},
  });
}

TEST(CloudflareApi, UpdateAnswers) {
  // A 404 on the PATCH asks for the record to be created; a 200 without success is unreadable.
  CheckWithRefusals([](const Answer& a) { return AsStep(cloudflare::ReadSetAddress(a, kHome)); }, {
      {"patched", 200,
       R"({"success":true,"errors":[],"messages":[],"result":{"id":"r1","type":"A","content":"203.0.113.7","proxied":true,"ttl":1}})",
       Ends(Outcome::kUpdated, "HTTP 200")},
      {"record gone", 404,
       R"({"success":false,"errors":[{"code":81044,"message":"Record does not exist."}],"messages":[],"result":null})",
       StopsWith(404, "create the A record for home.example.com at Cloudflare")},
      {"success missing", 200, R"({"result":{}})", Unread(200, "Cloudflare")},
  });
}

// ---- Porkbun

TEST(PorkbunApi, Requests) {
  // The secret holds a quote, which appears JSON-escaped in each body; both keys go in the body,
  // so path and log carry neither.
  const porkbun::Keys keys{"pk1_abc", "sk1_x\"y"};
  const RecordName apex{"example.com", "example.com", Family::kIPv4};
  // Traced: the sub-name is the last path segment and is dropped for the apex; TTL goes as text,
  // 3600 kept and 0 raised to "600"; "*" becomes %2A.
  CheckRequests({
      {"read A", porkbun::FindRecord(keys, kHome),
       "POST https://api.porkbun.com:443/api/json/v3/dns/retrieveByNameType/example.com/A/home\n"
       "Content-Type: application/json\n"
       "body: {\"apikey\":\"pk1_abc\",\"secretapikey\":\"sk1_x\\\"y\"}\n"
       "log: /api/json/v3/dns/retrieveByNameType/example.com/A/home"},
      {"read AAAA of the domain itself", porkbun::FindRecord(keys, {"example.com", "example.com", Family::kIPv6}),
       "POST https://api.porkbun.com:443/api/json/v3/dns/retrieveByNameType/example.com/AAAA\n"
       "Content-Type: application/json\n"
       "body: {\"apikey\":\"pk1_abc\",\"secretapikey\":\"sk1_x\\\"y\"}\n"
       "log: /api/json/v3/dns/retrieveByNameType/example.com/AAAA"},
      {"edit A keeping a longer TTL", porkbun::SetAddress(keys, kHome, kNewV4, 3600),
       "POST https://api.porkbun.com:443/api/json/v3/dns/editByNameType/example.com/A/home\n"
       "Content-Type: application/json\n"
       "body: {\"apikey\":\"pk1_abc\",\"secretapikey\":\"sk1_x\\\"y\",\"content\":\"203.0.113.7\",\"ttl\":\"3600\"}\n"
       "log: /api/json/v3/dns/editByNameType/example.com/A/home"},
      {"edit AAAA, TTL raised to the least", porkbun::SetAddress(keys, kHome6, kNewV6, 0),
       "POST https://api.porkbun.com:443/api/json/v3/dns/editByNameType/example.com/AAAA/home\n"
       "Content-Type: application/json\n"
       "body: {\"apikey\":\"pk1_abc\",\"secretapikey\":\"sk1_x\\\"y\",\"content\":\"2001:db8:5::7\",\"ttl\":\"600\"}\n"
       "log: /api/json/v3/dns/editByNameType/example.com/AAAA/home"},
      {"edit of the domain itself, sub-name encoded elsewhere",
       porkbun::SetAddress(keys, apex, kNewV4, 600),
       "POST https://api.porkbun.com:443/api/json/v3/dns/editByNameType/example.com/A\n"
       "Content-Type: application/json\n"
       "body: {\"apikey\":\"pk1_abc\",\"secretapikey\":\"sk1_x\\\"y\",\"content\":\"203.0.113.7\",\"ttl\":\"600\"}\n"
       "log: /api/json/v3/dns/editByNameType/example.com/A"},
      {"wildcard sub-name", porkbun::FindRecord(keys, {"example.com", "*.example.com", Family::kIPv4}),
       "POST https://api.porkbun.com:443/api/json/v3/dns/retrieveByNameType/example.com/A/%2A\n"
       "Content-Type: application/json\n"
       "body: {\"apikey\":\"pk1_abc\",\"secretapikey\":\"sk1_x\\\"y\"}\n"
       "log: /api/json/v3/dns/retrieveByNameType/example.com/A/%2A"},
  });
}

// Expected for the not-opted-in message, whether it comes with 400 or with 200.
const std::string kPbNotOptedIn =
    "the domain is not opted in to API access: turn on API Access for it at Porkbun";

std::vector<AnswerRow> PorkbunRefusals() {
  // A status of ERROR stops even at 200; other messages are echoed after "Porkbun refused the
  // request: ", an HTML 400 gives the prefix alone, a 403 without a body blames the keys, and an
  // answer with no status is unreadable.
  return {
      {"not opted in", 400, R"({"status":"ERROR","message":"Domain is not opted in to API access."})",
       StopsWith(400, kPbNotOptedIn)},
      {"wrong key", 400, R"j({"status":"ERROR","message":"Invalid API key. (002)"})j",
       StopsWith(400, "Porkbun refused the request: Invalid API key. (002)")},
      {"403 without a body", 403, "", StopsWith(403, "Porkbun refused the API key or the secret key")},
      {"400 page", 400, "<html>Bad Request</html>", StopsWith(400, "Porkbun refused the request")},
      {"ERROR with 200", 200, R"({"status":"ERROR","message":"Domain is not opted in to API access."})",
       StopsWith(200, kPbNotOptedIn)},
      {"no status", 200, R"({"message":"ok"})", Unread(200, "Porkbun")},
  };
}

TEST(PorkbunApi, ReadAnswers) {
  // The TTL arrives as text: "3600" becomes 3600, while "6x" gives 0 and the record still
  // proceeds; an answer without a records list is unreadable.
  std::vector<AnswerRow> rows = {
      {"found", 200,
       R"({"status":"SUCCESS","cloudflare":"enabled","records":[{"id":"106926659","name":"home.example.com",)"
       R"("type":"A","content":"198.51.100.4","ttl":"3600","prio":"0","notes":""}]})",
       Proceeds("106926659", "198.51.100.4", 3600)},
      {"already holds the address: not sent", 200,
       R"({"status":"SUCCESS","records":[{"id":"1","name":"home.example.com","type":"A","content":"203.0.113.7","ttl":"600"}]})",
       Unchanged("1", "203.0.113.7", 600)},
      {"a TTL that is not a number", 200,
       R"({"status":"SUCCESS","records":[{"id":"1","name":"home.example.com","type":"A","content":"1.1.1.1","ttl":"6x"}]})",
       Proceeds("1", "1.1.1.1", 0)},
      {"missing", 200, R"({"status":"SUCCESS","records":[]})",
       StopsWith(200, "create the A record for home.example.com at Porkbun")},
      {"records not a list", 200, R"({"status":"SUCCESS"})", Unread(200, "Porkbun")},
  };
  // The shared refusals are appended to the lookup rows here and to the edit rows below.
  for (AnswerRow& row : PorkbunRefusals()) rows.push_back(std::move(row));
  CheckAnswers([](const Answer& a) { return porkbun::ReadFindRecord(a, kHome, kNewV4); }, rows);
  CheckAnswers([](const Answer& a) { return porkbun::ReadFindRecord(a, kHome6, kNewV6); }, {
      {"AAAA missing", 200, R"({"status":"SUCCESS","records":[]})",
       StopsWith(200, "create the AAAA record for home.example.com at Porkbun")},
  });
}

TEST(PorkbunApi, EditAnswers) {
  // Porkbun's refusal of an edit is echoed after the prefix like any other message.
  std::vector<AnswerRow> rows = {
      {"edited", 200, R"({"status":"SUCCESS"})", Ends(Outcome::kUpdated, "HTTP 200")},
      {"same content refused", 400,
       R"({"status":"ERROR","message":"Edit error: We were unable to edit the DNS record."})",
       StopsWith(400, "Porkbun refused the request: Edit error: We were unable to edit the DNS record.")},
  };
  for (AnswerRow& row : PorkbunRefusals()) rows.push_back(std::move(row));
  CheckAnswers([](const Answer& a) { return AsStep(porkbun::ReadSetAddress(a)); }, rows);
}

// ---- Gandi

TEST(GandiApi, Requests) {
  // The apex, given here with a trailing dot, becomes "@"; a TTL of 0 leaves rrset_ttl out of the
  // body; the PUT names the new address as the set's only value.
  CheckRequests({
      {"read A", gandi::FindRecord("pat", kHome),
       "GET https://api.gandi.net:443/v5/livedns/domains/example.com/records/home/A\n"
       "Authorization: Bearer pat\n"
       "log: /v5/livedns/domains/example.com/records/home/A"},
      {"read AAAA of the domain itself", gandi::FindRecord("pat", {"example.com", "example.com.", Family::kIPv6}),
       "GET https://api.gandi.net:443/v5/livedns/domains/example.com/records/@/AAAA\n"
       "Authorization: Bearer pat\n"
       "log: /v5/livedns/domains/example.com/records/@/AAAA"},
      {"put A with its TTL", gandi::SetAddress("pat", kHome, kNewV4, 10800),
       "PUT https://api.gandi.net:443/v5/livedns/domains/example.com/records/home/A\n"
       "Authorization: Bearer pat\n"
       "Content-Type: application/json\n"
       "body: {\"rrset_values\":[\"203.0.113.7\"],\"rrset_ttl\":10800}\n"
       "log: /v5/livedns/domains/example.com/records/home/A"},
      {"put AAAA without a TTL", gandi::SetAddress("pat", kHome6, kNewV6, 0),
       "PUT https://api.gandi.net:443/v5/livedns/domains/example.com/records/home/AAAA\n"
       "Authorization: Bearer pat\n"
       "Content-Type: application/json\n"
       "body: {\"rrset_values\":[\"2001:db8:5::7\"]}\n"
       "log: /v5/livedns/domains/example.com/records/home/AAAA"},
  });
}

// Expected for both 401 and 403, with or without a body.
const std::string kGandiToken =
    "Gandi refused the token: personal access tokens expire; create a new one that may manage the "
    "domain's DNS records";

TEST(GandiApi, ReadAnswers) {
  // found.id stays empty. When the new address is one of several values the lookup proceeds with
  // that address, so the set is written back as the one value; a 404 and an empty set both ask for
  // the record; a string where the value list goes is unreadable.
  CheckAnswers([](const Answer& a) { return gandi::ReadFindRecord(a, kHome, kNewV4); }, {
      {"found", 200,
       R"({"rrset_name":"home","rrset_type":"A","rrset_ttl":10800,"rrset_values":["198.51.100.4"],)"
       R"("rrset_href":"https://api.gandi.net/v5/livedns/domains/example.com/records/home/A"})",
       Proceeds("", "198.51.100.4", 10800)},
      {"already holds the address", 200,
       R"({"rrset_name":"home","rrset_type":"A","rrset_ttl":300,"rrset_values":["203.0.113.7"]})",
       Unchanged("", "203.0.113.7", 300)},
      {"holds it among others: made the one value", 200,
       R"({"rrset_name":"home","rrset_type":"A","rrset_ttl":300,"rrset_values":["203.0.113.7","1.1.1.1"]})",
       Proceeds("", "203.0.113.7", 300)},
      {"missing: never created", 404,
       R"({"code":404,"message":"Can't find the DNS record home/A in LiveDNS","object":"HTTPNotFound","cause":"Not Found"})",
       StopsWith(404, "create the A record for home.example.com at Gandi")},
      {"an empty set", 200, R"({"rrset_name":"home","rrset_type":"A","rrset_values":[]})",
       StopsWith(200, "create the A record for home.example.com at Gandi")},
      {"expired token", 401,
       R"({"code":401,"message":"The server could not verify that you authorized to access the document you requested.","object":"HTTPUnauthorized","cause":"Unauthorized"})",
       StopsWith(401, kGandiToken)},
      {"forbidden", 403, R"({"code":403,"message":"Access was denied to this resource.","object":"HTTPForbidden","cause":"Forbidden"})",
       StopsWith(403, kGandiToken)},
      {"another refusal", 400, R"({"code":400,"message":"Bad Request","object":"HTTPBadRequest","cause":"Bad Request"})",
       StopsWith(400, "Gandi refused the request: Bad Request")},
      {"values not a list", 200, R"({"rrset_values":"1.1.1.1"})", Unread(200, "Gandi")},
  });
}

TEST(GandiApi, PutAnswers) {
  // Gandi's 201 counts as updated with code "HTTP 201"; a 404 on the PUT asks for the record to be
  // created, and a 401 with no body still gives the token advice.
  CheckAnswers([](const Answer& a) { return AsStep(gandi::ReadSetAddress(a, kHome6)); }, {
      {"created (the word Gandi uses for a replaced set)", 201, R"({"message":"DNS Record Created"})",
       Ends(Outcome::kUpdated, "HTTP 201")},
      {"domain gone", 404, R"({"code":404,"message":"Unknown domain","object":"HTTPNotFound"})",
       StopsWith(404, "create the AAAA record for home.example.com at Gandi")},
      {"expired token", 401, "", StopsWith(401, kGandiToken)},
      {"refused value", 400, R"({"code":400,"message":"Validation error","object":"HTTPBadRequest","cause":"Bad Request","errors":[]})",
       StopsWith(400, "Gandi refused the request: Validation error")},
  });
}

// ---- DigitalOcean

TEST(DigitalOceanApi, Requests) {
  // The full record name goes in the query; each PATCH body carries the type and the new data.
  CheckRequests({
      {"find A", digitalocean::FindRecord("dop", kHome),
       "GET https://api.digitalocean.com:443/v2/domains/example.com/records?type=A&name=home.example.com\n"
       "Authorization: Bearer dop\n"
       "log: /v2/domains/example.com/records?type=A&name=home.example.com"},
      {"find AAAA", digitalocean::FindRecord("dop", kHome6),
       "GET https://api.digitalocean.com:443/v2/domains/example.com/records?type=AAAA&name=home.example.com\n"
       "Authorization: Bearer dop\n"
       "log: /v2/domains/example.com/records?type=AAAA&name=home.example.com"},
      {"patch A", digitalocean::SetAddress("dop", kHome, "3352896", kNewV4),
       "PATCH https://api.digitalocean.com:443/v2/domains/example.com/records/3352896\n"
       "Authorization: Bearer dop\n"
       "Content-Type: application/json\n"
       "body: {\"type\":\"A\",\"data\":\"203.0.113.7\"}\n"
       "log: /v2/domains/example.com/records/3352896"},
      {"patch AAAA", digitalocean::SetAddress("dop", kHome6, "3352897", kNewV6),
       "PATCH https://api.digitalocean.com:443/v2/domains/example.com/records/3352897\n"
       "Authorization: Bearer dop\n"
       "Content-Type: application/json\n"
       "body: {\"type\":\"AAAA\",\"data\":\"2001:db8:5::7\"}\n"
       "log: /v2/domains/example.com/records/3352897"},
  });
}

// Expected for both 401 and 403.
const std::string kDoToken = "DigitalOcean refused the token: it needs domain read and update";

TEST(DigitalOceanApi, FindAnswers) {
  // The numeric id 3352896 becomes the text "3352896"; the id "7/.." is no whole number and leaves
  // the answer unreadable; a 404 on the lookup asks for the record; a 422 echoes the message.
  CheckAnswers([](const Answer& a) { return digitalocean::ReadFindRecord(a, kHome, kNewV4); }, {
      {"found", 200,
       R"({"domain_records":[{"id":3352896,"type":"A","name":"home","data":"198.51.100.4","priority":null,)"
       R"("port":null,"ttl":1800,"weight":null,"flags":null,"tag":null}],"links":{},"meta":{"total":1}})",
       Proceeds("3352896", "198.51.100.4", 1800)},
      {"already holds the address", 200,
       R"({"domain_records":[{"id":7,"type":"A","name":"home","data":"203.0.113.7","ttl":30}],"meta":{"total":1}})",
       Unchanged("7", "203.0.113.7", 30)},
      {"missing", 200, R"({"domain_records":[],"links":{},"meta":{"total":0}})",
       StopsWith(200, "create the A record for home.example.com at DigitalOcean")},
      {"an id that is not a whole number", 200,
       R"({"domain_records":[{"id":"7/..","type":"A","name":"home","data":"1.1.1.1"}]})",
       Unread(200, "DigitalOcean")},
      {"unknown domain", 404, R"({"id":"not_found","message":"The resource you were accessing could not be found."})",
       StopsWith(404, "create the A record for home.example.com at DigitalOcean")},
      {"bad token", 401, R"({"id":"unauthorized","message":"Unable to authenticate you"})",
       StopsWith(401, kDoToken)},
      {"token without the scope", 403, R"({"id":"Forbidden","message":"You are not authorized to perform this operation"})",
       StopsWith(403, kDoToken)},
      {"another refusal", 422, R"({"id":"unprocessable_entity","message":"Name is invalid"})",
       StopsWith(422, "DigitalOcean refused the request: Name is invalid")},
  });
}

TEST(DigitalOceanApi, PatchAnswers) {
  // A 200 without a domain_record in its body is unreadable.
  CheckAnswers([](const Answer& a) { return AsStep(digitalocean::ReadSetAddress(a, kHome6)); }, {
      {"patched", 200,
       R"({"domain_record":{"id":3352897,"type":"AAAA","name":"home","data":"2001:db8:5::7","ttl":1800}})",
       Ends(Outcome::kUpdated, "HTTP 200")},
      {"record gone", 404, R"({"id":"not_found","message":"The resource you were accessing could not be found."})",
       StopsWith(404, "create the AAAA record for home.example.com at DigitalOcean")},
      {"no record in the answer", 200, R"({"message":"ok"})", Unread(200, "DigitalOcean")},
  });
}

// ---- Hetzner

TEST(HetznerApi, Requests) {
  // A zone given as its id "4711" goes into the path as it is, and its apex becomes "@"; the write
  // is a POST to set_records, and a comment is JSON-escaped and added only when one is passed.
  CheckRequests({
      {"read A", hetzner::FindRecord("htz", kHome),
       "GET https://api.hetzner.cloud:443/v1/zones/example.com/rrsets/home/A\n"
       "Authorization: Bearer htz\n"
       "log: /v1/zones/example.com/rrsets/home/A"},
      {"read AAAA of the zone itself, by zone id",
       hetzner::FindRecord("htz", {"4711", "4711", Family::kIPv6}),
       "GET https://api.hetzner.cloud:443/v1/zones/4711/rrsets/@/AAAA\n"
       "Authorization: Bearer htz\n"
       "log: /v1/zones/4711/rrsets/@/AAAA"},
      {"set A", hetzner::SetAddress("htz", kHome, kNewV4),
       "POST https://api.hetzner.cloud:443/v1/zones/example.com/rrsets/home/A/actions/set_records\n"
       "Authorization: Bearer htz\n"
       "Content-Type: application/json\n"
       "body: {\"records\":[{\"value\":\"203.0.113.7\"}]}\n"
       "log: /v1/zones/example.com/rrsets/home/A/actions/set_records"},
      {"set AAAA", hetzner::SetAddress("htz", kHome6, kNewV6),
       "POST https://api.hetzner.cloud:443/v1/zones/example.com/rrsets/home/AAAA/actions/set_records\n"
       "Authorization: Bearer htz\n"
       "Content-Type: application/json\n"
       "body: {\"records\":[{\"value\":\"2001:db8:5::7\"}]}\n"
       "log: /v1/zones/example.com/rrsets/home/AAAA/actions/set_records"},
      {"set A, the record's comment sent back", hetzner::SetAddress("htz", kHome, kNewV4, "router \"A\""),
       "POST https://api.hetzner.cloud:443/v1/zones/example.com/rrsets/home/A/actions/set_records\n"
       "Authorization: Bearer htz\n"
       "Content-Type: application/json\n"
       "body: {\"records\":[{\"value\":\"203.0.113.7\",\"comment\":\"router \\\"A\\\"\"}]}\n"
       "log: /v1/zones/example.com/rrsets/home/A/actions/set_records"},
  });
}

// The write replaces the set's records whole, so the lookup keeps the
// record's comment for it; a comment that is not text is none.
TEST(HetznerApi, TheLookupKeepsTheRecordsComment) {
  // A comment that is a number, such as 17, is kept as "".
  const struct {
    const char* records;
    const char* comment;
  } cases[] = {
      {R"([{"value":"198.51.100.4","comment":"home router"}])", "home router"},
      {R"([{"value":"198.51.100.4","comment":""}])", ""},
      {R"([{"value":"198.51.100.4"}])", ""},
      {R"([{"value":"198.51.100.4","comment":17}])", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    const std::string body =
        std::string(R"({"rrset":{"name":"home","type":"A","ttl":3600,"records":)") + c.records + "}}";
    // The braces leave Retry-After empty.
    const Answer answer{200, {}, body};
    const Step step = hetzner::ReadFindRecord(answer, kHome, kNewV4);
    EXPECT_TRUE(step.proceed);
    EXPECT_EQ(step.found.comment, c.comment);
  }
}

// Expected for both 401 and 403.
const std::string kHetznerToken =
    "Hetzner refused the API token: it needs read and write access to the project that holds the "
    "zone";

TEST(HetznerApi, ReadAnswers) {
  // A null TTL gives 0; a 404 and an empty records list both ask for the record to be created; a
  // body with "rrsets" but no "rrset" is unreadable.
  CheckAnswers([](const Answer& a) { return hetzner::ReadFindRecord(a, kHome, kNewV4); }, {
      {"found", 200,
       R"({"rrset":{"id":"home/A","name":"home","type":"A","ttl":3600,"labels":{},"protection":{"change":false},)"
       R"("records":[{"value":"198.51.100.4","comment":""}],"zone":4711}})",
       Proceeds("", "198.51.100.4", 3600)},
      {"the zone's TTL", 200,
       R"({"rrset":{"id":"home/A","name":"home","type":"A","ttl":null,"records":[{"value":"198.51.100.4","comment":""}]}})",
       Proceeds("", "198.51.100.4", 0)},
      {"already holds the address", 200,
       R"({"rrset":{"name":"home","type":"A","ttl":null,"records":[{"value":"203.0.113.7"}]}})",
       Unchanged("", "203.0.113.7")},
      {"missing: never created", 404, R"({"error":{"code":"not_found","message":"rrset not found","details":{}}})",
       StopsWith(404, "create the A record for home.example.com at Hetzner")},
      {"an empty set", 200, R"({"rrset":{"name":"home","type":"A","records":[]}})",
       StopsWith(200, "create the A record for home.example.com at Hetzner")},
      {"bad token", 401, R"({"error":{"code":"unauthorized","message":"unable to authenticate","details":{}}})",
       StopsWith(401, kHetznerToken)},
      {"read-only token", 403, R"({"error":{"code":"forbidden","message":"insufficient permissions","details":{}}})",
       StopsWith(403, kHetznerToken)},
      {"no rrset", 200, R"({"rrsets":[]})", Unread(200, "Hetzner")},
  });
}

TEST(HetznerApi, SetAnswers) {
  // A 201 whose action runs or has succeeded is updated, while an action with an error is server
  // trouble that echoes its message; a 423 echoes the refusal, a 404 asks for the record, and a
  // body without an action is unreadable.
  CheckAnswers([](const Answer& a) { return AsStep(hetzner::ReadSetAddress(a, kHome)); }, {
      {"running", 201,
       R"({"action":{"id":13,"command":"set_rrset_records","status":"running","progress":0,)"
       R"("started":"2026-12-14T00:00:00+00:00","finished":null,"resources":[{"id":4711,"type":"zone"}],"error":null}})",
       Ends(Outcome::kUpdated, "HTTP 201")},
      {"done at once", 201, R"({"action":{"id":13,"status":"success","error":null}})",
       Ends(Outcome::kUpdated, "HTTP 201")},
      {"failed", 201,
       R"({"action":{"id":13,"status":"error","error":{"code":"action_failed","message":"Action failed"}}})",
       Ends(Outcome::kServerTrouble, "HTTP 201", "Hetzner refused the request: Action failed")},
      {"protected set", 423, R"({"error":{"code":"protected","message":"rrset is protected","details":{}}})",
       StopsWith(423, "Hetzner refused the request: rrset is protected")},
      {"set gone", 404, R"({"error":{"code":"not_found","message":"rrset not found"}})",
       StopsWith(404, "create the A record for home.example.com at Hetzner")},
      {"no action", 201, R"({"rrset":{}})", Unread(201, "Hetzner")},
  });
}

// ---- Linode

TEST(LinodeApi, Requests) {
  // The domain filter rides in the X-Filter header as JSON with its quote escaped, so the log
  // shows only /v4/domains; record lookups ask 100 a page.
  CheckRequests({
      {"domain by name", linode::FindDomain("lin", "example.com"),
       "GET https://api.linode.com:443/v4/domains\n"
       "Authorization: Bearer lin\n"
       "X-Filter: {\"domain\":\"example.com\"}\n"
       "log: /v4/domains"},
      {"domain name escaped in the filter", linode::FindDomain("lin", "ex\"ample.com"),
       "GET https://api.linode.com:443/v4/domains\n"
       "Authorization: Bearer lin\n"
       "X-Filter: {\"domain\":\"ex\\\"ample.com\"}\n"
       "log: /v4/domains"},
      {"records, first page", linode::FindRecord("lin", "1234", 1),
       "GET https://api.linode.com:443/v4/domains/1234/records?page=1&page_size=100\n"
       "Authorization: Bearer lin\n"
       "log: /v4/domains/1234/records?page=1&page_size=100"},
      {"records, a later page", linode::FindRecord("lin", "1234", 3),
       "GET https://api.linode.com:443/v4/domains/1234/records?page=3&page_size=100\n"
       "Authorization: Bearer lin\n"
       "log: /v4/domains/1234/records?page=3&page_size=100"},
      {"put target A", linode::SetAddress("lin", "1234", "5678", kNewV4),
       "PUT https://api.linode.com:443/v4/domains/1234/records/5678\n"
       "Authorization: Bearer lin\n"
       "Content-Type: application/json\n"
       "body: {\"target\":\"203.0.113.7\"}\n"
       "log: /v4/domains/1234/records/5678"},
      {"put target AAAA", linode::SetAddress("lin", "1234", "5679", kNewV6),
       "PUT https://api.linode.com:443/v4/domains/1234/records/5679\n"
       "Authorization: Bearer lin\n"
       "Content-Type: application/json\n"
       "body: {\"target\":\"2001:db8:5::7\"}\n"
       "log: /v4/domains/1234/records/5679"},
  });
}

// Expected for the "Invalid Token" reason; another 401 reason is set in the same advice in place
// of it.
const std::string kLinodeInvalidToken =
    "Linode refused the token (Invalid Token): create a personal access token with Domains "
    "read/write";

TEST(LinodeApi, DomainAnswers) {
  const std::string none = "Linode has no domain example.com for this token";
  // The filter may not be applied, so the domain is sought among all entries without regard to
  // case; an id of "12a" is no whole number and leaves the answer unreadable.
  CheckAnswers([](const Answer& a) { return linode::ReadFindDomain(a, "example.com"); }, {
      {"found", 200,
       R"({"data":[{"id":1234,"type":"master","domain":"example.com","status":"active","soa_email":"a@example.com",)"
       R"("tags":[],"ttl_sec":0}],"page":1,"pages":1,"results":1})",
       Proceeds("1234")},
      {"filter not applied: found among others", 200,
       R"({"data":[{"id":1,"domain":"example.org"},{"id":2,"domain":"EXAMPLE.com"}],"page":1,"pages":1,"results":2})",
       Proceeds("2")},
      {"none", 200, R"({"data":[],"page":1,"pages":1,"results":0})", StopsWith(200, none)},
      {"invalid token", 401, R"({"errors":[{"reason":"Invalid Token"}]})",
       StopsWith(401, kLinodeInvalidToken)},
      {"token without the scope", 401, R"({"errors":[{"reason":"Your OAuth token is not authorized to use this endpoint."}]})",
       StopsWith(401, "Linode refused the token (Your OAuth token is not authorized to use this "
                      "endpoint.): create a personal access token with Domains read/write")},
      {"an id that is not a whole number", 200, R"({"data":[{"id":"12a","domain":"example.com"}]})",
       Unread(200, "Linode")},
  });
}

TEST(LinodeApi, RecordAnswers) {
  const std::string missing = "create the A record for home.example.com at Linode";
  // Builds a reader for one page, taking the page by value into the inner lambda.
  const auto read_page = [](unsigned page) {
    return [page](const Answer& a) { return linode::ReadFindRecord(a, kHome, kNewV4, page); };
  };
  // A stop that still names page 2 to ask for; StopsWith leaves next_page at 0, so this field is
  // all that differs from last_looked_at.
  Expect next = StopsWith(200, missing);
  next.next_page = 2;
  Expect last_looked_at = StopsWith(200, missing);
  // Records carry relative names matched without regard to case; an AAAA record does not count for
  // A; an empty page 1 of 3 stops with next page 2; a 404 asks for the record.
  CheckAnswers(read_page(1), {
      {"found", 200,
       R"({"data":[{"id":5677,"type":"A","name":"www","target":"1.1.1.1","ttl_sec":0},)"
       R"({"id":5678,"type":"A","name":"home","target":"198.51.100.4","priority":0,"weight":0,)"
       R"("port":0,"service":null,"protocol":null,"ttl_sec":300,"tag":null}],"page":1,"pages":1,"results":2})",
       Proceeds("5678", "198.51.100.4", 300)},
      {"already holds the address", 200,
       R"({"data":[{"id":5678,"type":"A","name":"Home","target":"203.0.113.7","ttl_sec":0}],"page":1,"pages":1})",
       Unchanged("5678", "203.0.113.7")},
      {"only the AAAA record", 200,
       R"({"data":[{"id":5679,"type":"AAAA","name":"home","target":"2001:db8::1"}],"page":1,"pages":1})",
       StopsWith(200, missing)},
      {"not on this page, more pages", 200, R"({"data":[],"page":1,"pages":3,"results":250})", next},
      {"record gone", 404, R"({"errors":[{"reason":"Not found"}]})", StopsWith(404, missing)},
      {"invalid token", 401, R"({"errors":[{"reason":"Invalid Token"}]})",
       StopsWith(401, kLinodeInvalidToken)},
      {"another refusal", 400, R"({"errors":[{"reason":"page_size must be a number","field":"page_size"}]})",
       StopsWith(400, "Linode refused the request: page_size must be a number")},
  });
  // On the last of three pages the stop names no further page.
  CheckAnswers(read_page(3), {
      {"the last page", 200, R"({"data":[],"page":3,"pages":3})", last_looked_at},
  });
  // At linode::kMaxPages the stop names no further page, though the answer reports 900 pages.
  CheckAnswers(read_page(linode::kMaxPages), {
      {"as far as it looks", 200, R"({"data":[],"page":20,"pages":900})", last_looked_at},
  });
  const RecordName apex{"example.com", "example.com", Family::kIPv6};
  // The apex record is matched by an empty name, not by "www".
  CheckAnswers([&](const Answer& a) { return linode::ReadFindRecord(a, apex, kNewV6, 1); }, {
      {"the domain's own AAAA", 200,
       R"({"data":[{"id":1,"type":"AAAA","name":"www","target":"2001:db8::1"},{"id":2,"type":"AAAA","name":"","target":"2001:db8::2","ttl_sec":0}],"pages":1})",
       Proceeds("2", "2001:db8::2")},
  });
}

TEST(LinodeApi, PutAnswers) {
  // A 200 counts as updated even though its body holds only the record, with no success flag.
  CheckAnswers([](const Answer& a) { return AsStep(linode::ReadSetAddress(a, kHome)); }, {
      {"updated", 200, R"({"id":5678,"type":"A","name":"home","target":"203.0.113.7","ttl_sec":300})",
       Ends(Outcome::kUpdated, "HTTP 200")},
      {"record gone", 404, R"({"errors":[{"reason":"Not found"}]})",
       StopsWith(404, "create the A record for home.example.com at Linode")},
      {"invalid token", 401, R"({"errors":[{"reason":"Invalid Token"}]})",
       StopsWith(401, kLinodeInvalidToken)},
  });
}

}  // namespace
