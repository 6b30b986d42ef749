// The update protocol's rules, as tables: what the client accepts as its
// address, where it sends requests, how it reads the server's answers and
// how long it waits after each.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "client/core/dyndns2.h"

namespace {

using namespace qvr::dyndns;

// Pins down the dyndns2 client core through tables: address reading (ParseIPv4,
// ParseCheckIpAnswer, ReadCheckAnswer), URL and server parsing, the request target each preset
// builds, how Judge turns an HTTP status and body into a Verdict, and the wait arithmetic. The
// cycle tests all follow one order of calls. UpdateDue or PlanUpdates decides whether to send and
// what; Judge reads the answer; Apply or Accept records it in State and returns the wait in
// minutes; CanRun then reads State back as a gate. Fingerprint ties a stop, or an accepted
// address, to the settings in force when it happened.
TEST(DyndnsAddress, OnlyStrictDottedQuadsAreAddresses) {
  struct Row {
    const char* text;
    bool ok;
  };
  const Row rows[] = {
      {"203.0.113.9", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"10.0.0.1", true},
      {"256.1.1.1", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1.2.3.", false},
      {".1.2.3", false},
      {"1..2.3", false},
      {"01.2.3.4", false},  // octal to some parsers
      {"1.2.3.04", false},
      {"1234.1.1.1", false},
      {"+1.2.3.4", false},
      {"1.2.3.4 ", false},
      {" 1.2.3.4", false},
      {"1.2.3.4x", false},
      {"a.b.c.d", false},
      {"::1", false},
      {"2001:db8::1", false},
      {"::ffff:1.2.3.4", false},
      {"", false},
      {"100.100.100.1000", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Preset to a marker so a refused text can be seen to leave the output alone. Only an accepted
    // text overwrites it, and only with exactly the input.
    std::string address = "untouched";
    EXPECT_EQ(ParseIPv4(row.text, address), row.ok);
    EXPECT_EQ(address, row.ok ? std::string(row.text) : "untouched");
  }
  std::string address;
  // The length of 8 makes the trailing NUL part of the input. A parser that stopped at the NUL
  // would accept it.
  EXPECT_FALSE(ParseIPv4(std::string_view("1.2.3.4\0", 8), address));
}

// ParseCheckIpAnswer searches any text for a dotted quad that stands alone. A run with letters or
// digits joined to it, a colon before it or a fifth part after it is skipped, and the search moves
// on to the next run. A port after the address is allowed. The last two rows pin the size limit: a
// 9-character address padded to exactly kMaxCheckIpAnswer bytes is read, while nine bytes more is
// refused.
TEST(DyndnsAddress, CheckIpAnswersAreReadStrictly) {
  const std::string page =
      "<html><head><title>Current IP Check</title></head><body>Current IP Address: "
      "198.51.100.7</body></html>\r\n";
  struct Row {
    const char* label;
    std::string body;
    const char* address;  // nullptr: refused
  };
  const Row rows[] = {
      {"bare", "198.51.100.7", "198.51.100.7"},
      {"bare with line end", "198.51.100.7\r\n", "198.51.100.7"},
      {"the usual page", page, "198.51.100.7"},
      {"label then line end", "Current IP Address: 192.0.2.1\n", "192.0.2.1"},
      {"IPv6 where v4 is asked", "2001:db8::1", nullptr},
      {"IPv6 in the page", "<body>Current IP Address: 2001:db8::1</body>", nullptr},
      {"v4-mapped IPv6", "<body>Current IP Address: ::ffff:192.0.2.1</body>", nullptr},
      {"address running into letters", "Current IP Address: 192.0.2.1abc", nullptr},
      {"address and port", "Current IP Address: 192.0.2.1:80", "192.0.2.1"},
      {"out of range", "Current IP Address: 192.0.2.256", nullptr},
      {"two addresses: the first", "Current IP Address: 192.0.2.1 Current IP Address: 192.0.2.2", "192.0.2.1"},
      // Any text around an address that stands alone.
      {"JSON", "{\"ip\":\"198.51.100.7\"}", "198.51.100.7"},
      {"JSON with more", "{\"country\":\"DE\",\"ip\": \"198.51.100.7\", \"v\":2}", "198.51.100.7"},
      {"bold", "<html><body>Your address: <b>198.51.100.7</b></body></html>", "198.51.100.7"},
      {"text around", "Your IP is 198.51.100.7, have a nice day", "198.51.100.7"},
      {"a parameter", "ip=198.51.100.7&country=DE", "198.51.100.7"},
      // Runs of digits and dots that are part of something longer.
      {"a version before it", "server v1.2.3.4 says 198.51.100.7", "198.51.100.7"},
      {"five parts", "1.2.3.4.5", nullptr},
      {"five parts, then one", "build 1.2.3.4.5 for 198.51.100.7", "198.51.100.7"},
      {"letters before", "abc192.0.2.1", nullptr},
      {"out of range, then one", "192.0.2.256 198.51.100.7", "198.51.100.7"},
      {"the end of an IPv6 address", "::ffff:192.0.2.1", nullptr},
      {"garbage", "<html>Service unavailable</html>", nullptr},
      {"empty", "", nullptr},
      {"overlong", std::string(kMaxCheckIpAnswer, ' ') + "192.0.2.1", nullptr},
      {"longest accepted", std::string(kMaxCheckIpAnswer - 9, ' ') + "192.0.2.1", "192.0.2.1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string address;
    const bool ok = ParseCheckIpAnswer(row.body, address);
    EXPECT_EQ(ok, row.address != nullptr);
    // Checking row.address as well avoids comparing against a null pointer when a refused row was
    // accepted; the EXPECT above has already reported that mismatch.
    if (ok && row.address) {
      EXPECT_EQ(address, row.address);
    }
  }
}

// ParseServer takes a bare host with an optional port. It uses HTTPS on 443 unless the host is
// localhost or a 127.x.y.z address, which gets plain HTTP on 80. ParseUrl takes the scheme as
// written, in any case, and keeps the path with its query. It refuses user info, other schemes, a
// missing scheme and blanks.
TEST(DyndnsUrl, PlainHttpUpdatesGoOnlyToLoopback) {
  struct Row {
    const char* text;
    bool is_url;  // ParseUrl, else ParseServer
    bool ok;
    bool secure;
    const char* host;
    unsigned port;
    const char* path;
  };
  const Row rows[] = {
      {"members.example.net", false, true, true, "members.example.net", 443, "/"},
      {"members.example.net:8443", false, true, true, "members.example.net", 8443, "/"},
      {"127.0.0.1:8080", false, true, false, "127.0.0.1", 8080, "/"},
      {"localhost", false, true, false, "localhost", 80, "/"},
      {"127.1.2.3", false, true, false, "127.1.2.3", 80, "/"},
      {"128.0.0.1", false, true, true, "128.0.0.1", 443, "/"},
      {"", false, false, false, "", 0, ""},
      {"host:0", false, false, false, "", 0, ""},
      {"host:65536", false, false, false, "", 0, ""},
      {"host:", false, false, false, "", 0, ""},
      {"user@host", false, false, false, "", 0, ""},
      {"host/path", false, false, false, "", 0, ""},
      {"https://checkip.example.net/", true, true, true, "checkip.example.net", 443, "/"},
      {"https://checkip.example.net", true, true, true, "checkip.example.net", 443, "/"},
      {"HTTPS://a.example:444/ip?x=1", true, true, true, "a.example", 444, "/ip?x=1"},
      {"http://127.0.0.1:5000/checkip", true, true, false, "127.0.0.1", 5000, "/checkip"},
      // Some providers' own check pages are plain HTTP only: the user's choice.
      {"http://checkip.example.net/", true, true, false, "checkip.example.net", 80, "/"},
      {"http://127.0.0.1.example.net/", true, true, false, "127.0.0.1.example.net", 80, "/"},
      {"http://user:pw@127.0.0.1/", true, false, false, "", 0, ""},
      {"ftp://checkip.example.net/", true, false, false, "", 0, ""},
      {"checkip.example.net", true, false, false, "", 0, ""},
      {"https://a.example/with space", true, false, false, "", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Url url;
    const bool ok = row.is_url ? ParseUrl(row.text, url) : ParseServer(row.text, url);
    // An ASSERT, because the field checks below mean nothing once acceptance differs.
    ASSERT_EQ(ok, row.ok);
    // Refused rows carry placeholder fields that are never compared.
    if (!ok) continue;
    EXPECT_EQ(url.secure, row.secure);
    EXPECT_EQ(url.host, row.host);
    EXPECT_EQ(url.port, row.port);
    EXPECT_EQ(url.path, row.path);
  }
}

TEST(DyndnsAddress, OnlyAPublicUnicastAddressIsTheComputersAddress) {
  struct Row {
    const char* body;
    CheckResult result;
    const char* address;  // what the answer named, when it named one
  };
  const Row rows[] = {
      {"84.17.2.1", CheckResult::kPublic, "84.17.2.1"},
      {"84.17.2.1\n", CheckResult::kPublic, "84.17.2.1"},  // icanhazip's form
      {"<body>Current IP Address: 84.17.2.1</body>", CheckResult::kPublic, "84.17.2.1"},
      {"1.0.0.1", CheckResult::kPublic, "1.0.0.1"},
      {"223.255.255.254", CheckResult::kPublic, "223.255.255.254"},
      // The edges of every refused range, and the public address beside each.
      {"0.1.2.3", CheckResult::kNotPublic, "0.1.2.3"},
      {"9.255.255.255", CheckResult::kPublic, "9.255.255.255"},
      {"10.0.0.1", CheckResult::kNotPublic, "10.0.0.1"},
      {"11.0.0.1", CheckResult::kPublic, "11.0.0.1"},
      {"100.63.255.255", CheckResult::kPublic, "100.63.255.255"},
      {"100.64.0.1", CheckResult::kNotPublic, "100.64.0.1"},
      {"100.127.255.254", CheckResult::kNotPublic, "100.127.255.254"},
      {"100.128.0.1", CheckResult::kPublic, "100.128.0.1"},
      {"127.0.0.1", CheckResult::kNotPublic, "127.0.0.1"},
      {"169.254.10.1", CheckResult::kNotPublic, "169.254.10.1"},
      {"169.253.10.1", CheckResult::kPublic, "169.253.10.1"},
      {"172.15.0.1", CheckResult::kPublic, "172.15.0.1"},
      {"172.16.0.1", CheckResult::kNotPublic, "172.16.0.1"},
      {"172.31.255.1", CheckResult::kNotPublic, "172.31.255.1"},
      {"172.32.0.1", CheckResult::kPublic, "172.32.0.1"},
      {"192.0.0.9", CheckResult::kNotPublic, "192.0.0.9"},
      {"192.0.1.9", CheckResult::kPublic, "192.0.1.9"},
      {"192.0.2.9", CheckResult::kNotPublic, "192.0.2.9"},
      {"192.168.1.1", CheckResult::kNotPublic, "192.168.1.1"},
      {"192.169.1.1", CheckResult::kPublic, "192.169.1.1"},
      {"198.17.0.1", CheckResult::kPublic, "198.17.0.1"},
      {"198.18.0.1", CheckResult::kNotPublic, "198.18.0.1"},
      {"198.19.255.1", CheckResult::kNotPublic, "198.19.255.1"},
      {"198.20.0.1", CheckResult::kPublic, "198.20.0.1"},
      {"198.51.100.7", CheckResult::kNotPublic, "198.51.100.7"},
      {"203.0.113.5", CheckResult::kNotPublic, "203.0.113.5"},
      {"224.0.0.1", CheckResult::kNotPublic, "224.0.0.1"},
      {"239.255.255.250", CheckResult::kNotPublic, "239.255.255.250"},
      {"240.0.0.1", CheckResult::kNotPublic, "240.0.0.1"},
      {"255.255.255.255", CheckResult::kNotPublic, "255.255.255.255"},
      // No address at all.
      {"<html>Service unavailable</html>", CheckResult::kNoAddress, ""},
      {"", CheckResult::kNoAddress, ""},
      // An IPv6 answer: named as such, never taken.
      {"2001:db8::7", CheckResult::kOtherFamily, "2001:db8::7"},
      {"2a00:1450:4001:80b::200e\n", CheckResult::kOtherFamily, "2a00:1450:4001:80b::200e"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    std::string address;
    EXPECT_EQ(ReadCheckAnswer(row.body, address), row.result);
    // address starts empty, so the "" rows also check that kNoAddress writes nothing.
    EXPECT_EQ(address, row.address);
  }
}

TEST(DyndnsCheck, TheUsersPagesReplaceTheBuiltInServices) {
  const std::vector<std::string> built_in(BuiltInCheckServices().begin(),
                                          BuiltInCheckServices().end());
  // The fallback rows need a real list: at least two built-in pages, each parseable and each on
  // HTTPS.
  ASSERT_GE(built_in.size(), 2u);
  for (const std::string& url : built_in) {
    SCOPED_TRACE(url);
    Url parsed;
    ASSERT_TRUE(ParseUrl(url, parsed));
    EXPECT_TRUE(parsed.secure);  // the built-in ones are never plain HTTP
  }
  struct Row {
    const char* setting;
    std::vector<std::string> urls;
    bool plain;  // the window warns of an unencrypted check
  };
  const Row rows[] = {
      {"", built_in, false},
      {"  ", built_in, false},
      {"https://a.example/ip", {"https://a.example/ip"}, false},
      {"http://checkip.example.net/", {"http://checkip.example.net/"}, true},
      {"http://127.0.0.1:8/c1, http://127.0.0.1:8/c2",
       {"http://127.0.0.1:8/c1", "http://127.0.0.1:8/c2"},
       false},
      {"https://a.example/ip http://b.example/", {"https://a.example/ip", "http://b.example/"}, true},
      // One unusable page makes the setting unusable, rather than silently
      // asking fewer pages than the user named.
      {"https://a.example/ip ftp://b.example/", {}, false},
      {"a.example", {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    EXPECT_EQ(CheckUrls(row.setting), row.urls);
    EXPECT_EQ(HasPlainCheck(row.setting), row.plain);
  }
}

// For each dyndns2 preset, checks the full URL of the first request for the names a, b and c.
// Batches splits those three by the preset's hosts_per_request: one request where the preset takes
// several names, three where it takes one.
TEST(DyndnsRequest, EveryPresetBuildsTheRequestItsProviderDocuments) {
  // The whole first request for two names (or the first name alone where the
  // provider takes one per request), and how many requests three names take.
  struct Row {
    const char* preset;
    const char* url;
    std::size_t requests_for_three;
    const char* user_default;
  };
  const Row rows[] = {
      {"Dyn", "https://members.dyndns.org:443/nic/update?hostname=a.example.org,b.example.org&myip=84.17.2.1", 1, ""},
      {"deSEC", "https://update.dedyn.io:443/nic/update?hostname=a.example.org,b.example.org&myipv4=84.17.2.1&myipv6=preserve", 1, ""},
      {"Dynu", "https://api.dynu.com:443/nic/update?hostname=a.example.org&myip=84.17.2.1&myipv6=no", 3, ""},
      {"DNS-O-Matic", "https://updates.dnsomatic.com:443/nic/update?hostname=a.example.org&myip=84.17.2.1", 3, ""},
      {"OVH DynHost", "https://www.ovh.com:443/nic/update?system=dyndns&hostname=a.example.org&myip=84.17.2.1", 3, ""},
      {"Strato", "https://dyndns.strato.com:443/nic/update?hostname=a.example.org&myip=84.17.2.1", 3, ""},
      {"selfHOST", "https://carol.selfhost.de:443/nic/update?hostname=a.example.org&myip=84.17.2.1", 3, ""},
      {"spDYN", "https://update.spdyn.de:443/nic/update?hostname=a.example.org&myip=84.17.2.1", 3, ""},
      {"ipv64", "https://ipv64.net:443/nic/update?hostname=a.example.org,b.example.org&myip=84.17.2.1", 1, ""},
      {"Hurricane Electric", "https://dyn.dns.he.net:443/nic/update?hostname=a.example.org&myip=84.17.2.1", 3, ""},
      {"Infomaniak", "https://infomaniak.com:443/nic/update?hostname=a.example.org&myip=84.17.2.1", 3, ""},
      {"dynv6", "https://dynv6.com:443/nic/update?hostname=a.example.org&myip=84.17.2.1", 3, "none"},
      {"Custom", "https://members.example.net:8443/nic/update?hostname=a.example.org,b.example.org&myip=84.17.2.1", 1, ""},
  };
  // The presets that speak dyndns2; the others have their rows in
  // protocols_test.cpp.
  std::size_t dyndns2_presets = 0;
  // Counts the kDyndns2 presets, so a preset added to Providers without a row here fails the
  // ASSERT below.
  for (const Provider& p : Providers()) dyndns2_presets += p.protocol == ProtocolKind::kDyndns2;
  ASSERT_EQ(std::size(rows), dyndns2_presets) << "a preset without its row";
  // HostNames trims the blanks around each comma-separated name, giving a, b and c in order.
  const std::vector<std::string> three = HostNames("a.example.org, b.example.org ,c.example.org");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.preset);
    const Provider* provider = FindProvider(row.preset);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->name, row.preset);
    EXPECT_FALSE(provider->user_hint.empty());
    EXPECT_EQ(provider->user_default, row.user_default);
    Url url;
    // Only Custom takes its host and port from this argument; every other row's expected URL names
    // the preset's own host.
    ASSERT_TRUE(UpdateServer(*provider, "members.example.net:8443", url));
    const auto batches = Batches(three, provider->hosts_per_request);
    EXPECT_EQ(batches.size(), row.requests_for_three);
    // A first batch of more than two names is cut to two, so multi-name presets are compared
    // against a two-name request. A one-name batch is passed as it is. The empty second field of
    // Sent means no IPv6 address.
    url.path = UpdateTarget(*provider, batches[0].size() > 2
                                           ? std::vector<std::string>(three.begin(), three.begin() + 2)
                                           : batches[0],
                            Sent{"84.17.2.1", ""});
    // The port is written out explicitly, so the default 443 appears in every expected URL.
    EXPECT_EQ(std::string(url.secure ? "https://" : "http://") + url.host + ":" +
                  std::to_string(url.port) + url.path,
              row.url);
  }
  // Settings from before presets name none: they are Custom, and keep
  // "Server" as it was.
  EXPECT_EQ(FindProvider(""), FindProvider("Custom"));
  // The lookup ignores letter case: "desec" finds the same preset as "deSEC".
  EXPECT_EQ(FindProvider("desec"), FindProvider("deSEC"));
  EXPECT_EQ(FindProvider("NoSuchProvider"), nullptr);
  Url url;
  // Custom has no host of its own, so an empty server yields no URL.
  EXPECT_FALSE(UpdateServer(*FindProvider("Custom"), "", url));
}

// UpdateTarget percent-encodes each name, so a name carrying "&myip=" cannot add a parameter: &
// becomes %26 and = becomes %3D. HostNames drops empty entries, and Batches cuts the list in order
// into groups of per_request, treating 0 like 1. An empty list gives no batch and so no request.
TEST(DyndnsRequest, NamesAreListedEncodedAndBatchedInOrder) {
  struct Row {
    const char* names;
    std::size_t per_request;
    std::vector<std::string> targets;
  };
  const Provider& custom = *FindProvider("Custom");
  const Row rows[] = {
      {"home.example.org", 20, {"/nic/update?hostname=home.example.org&myip=84.17.2.1"}},
      {" a.example.org ,,b.example.org,", 20,
       {"/nic/update?hostname=a.example.org,b.example.org&myip=84.17.2.1"}},
      {"a.example.org&myip=6.6.6.6", 20,
       {"/nic/update?hostname=a.example.org%26myip%3D6.6.6.6&myip=84.17.2.1"}},
      {"a,b,c,d,e", 2,
       {"/nic/update?hostname=a,b&myip=84.17.2.1", "/nic/update?hostname=c,d&myip=84.17.2.1",
        "/nic/update?hostname=e&myip=84.17.2.1"}},
      {"a,b", 1, {"/nic/update?hostname=a&myip=84.17.2.1", "/nic/update?hostname=b&myip=84.17.2.1"}},
      {"a,b", 0, {"/nic/update?hostname=a&myip=84.17.2.1", "/nic/update?hostname=b&myip=84.17.2.1"}},
      {"", 20, {}},
      {" , ", 20, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names);
    std::vector<std::string> targets;
    // For example, "a,b,c,d,e" in groups of 2 gives {a,b}, {c,d} and {e}, which is three targets.
    for (const auto& batch : Batches(HostNames(row.names), row.per_request)) {
      targets.push_back(UpdateTarget(custom, batch, Sent{"84.17.2.1", ""}));
    }
    EXPECT_EQ(targets, row.targets);
  }
}

TEST(DyndnsRequest, Base64MatchesTheStandardVectors) {
  const std::pair<const char*, const char*> rows[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"user:p\xc3\xa4ss", "dXNlcjpww6Rzcw=="},
  };
  // The last row's input holds bytes above 0x7F; each must be encoded as an unsigned byte value to
  // match.
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(in);
    EXPECT_EQ(Base64(in), out);
  }
}

// Judge reads the HTTP status first. 401 and 403 become badauth. 429 becomes kTooOften only when
// Retry-After is a number of seconds. Other 3xx and 4xx statuses stop, and 5xx or unknown ones are
// server trouble. Only after that is the body read, skipping a byte-order mark and blank lines.
// For the body, the code is its first blank-separated word with control characters replaced by
// '?', and a "good" naming an address other than the one sent stops.
TEST(DyndnsAnswer, EveryDocumentedAnswerAndStatusHasItsVerdict) {
  const Provider& custom = *FindProvider("Custom");
  const std::vector<std::string> one = {"a.example.org"};
  const std::vector<std::string> two = {"a.example.org", "b.example.org"};
  struct Row {
    const char* label;
    unsigned status;
    const char* retry_after;
    std::string body;
    // Pointing to one or two names lets a row say how many names the request carried.
    const std::vector<std::string>* names;
    Outcome outcome;
    const char* code;
    const char* host;    // the name whose line decided
    unsigned wait;       // kTooOften only
  };
  const Row rows[] = {
      {"good", 200, "", "good 84.17.2.1", &one, Outcome::kUpdated, "good", "a.example.org", 0},
      {"good, line end", 200, "", "good 84.17.2.1\r\n", &one, Outcome::kUpdated, "good", "a.example.org", 0},
      {"good alone", 200, "", "good", &one, Outcome::kUpdated, "good", "a.example.org", 0},
      {"nochg", 200, "", "nochg 84.17.2.1", &one, Outcome::kUnchanged, "nochg", "a.example.org", 0},
      {"the server ignored it", 200, "", "good 127.0.0.1", &one, Outcome::kStopped, "good 127.0.0.1", "a.example.org", 0},
      {"byte-order mark and blank lines", 200, "", "\xEF\xBB\xBF\r\n\r\ngood 84.17.2.1\r\n\r\n", &one, Outcome::kUpdated, "good", "a.example.org", 0},
      {"badauth", 200, "", "badauth", &one, Outcome::kStopped, "badauth", "a.example.org", 0},
      {"notfqdn", 200, "", "notfqdn", &one, Outcome::kStopped, "notfqdn", "a.example.org", 0},
      {"nohost", 200, "", "nohost", &one, Outcome::kStopped, "nohost", "a.example.org", 0},
      {"numhost", 200, "", "numhost", &one, Outcome::kStopped, "numhost", "a.example.org", 0},
      {"abuse", 200, "", "abuse", &one, Outcome::kStopped, "abuse", "a.example.org", 0},
      {"badagent", 200, "", "badagent", &one, Outcome::kStopped, "badagent", "a.example.org", 0},
      {"!donator", 200, "", "!donator", &one, Outcome::kStopped, "!donator", "a.example.org", 0},
      {"badsys", 200, "", "badsys", &one, Outcome::kStopped, "badsys", "a.example.org", 0},
      {"!yours", 200, "", "!yours", &one, Outcome::kStopped, "!yours", "a.example.org", 0},
      {"!active", 200, "", "!active", &one, Outcome::kStopped, "!active", "a.example.org", 0},
      {"fatal", 200, "", "fatal", &one, Outcome::kStopped, "fatal", "a.example.org", 0},
      {"badip", 200, "", "badip", &one, Outcome::kStopped, "badip", "a.example.org", 0},
      {"dnserr", 200, "", "dnserr", &one, Outcome::kServerTrouble, "dnserr", "a.example.org", 0},
      {"911", 200, "", "911", &one, Outcome::kServerTrouble, "911", "a.example.org", 0},
      {"interval", 200, "", "interval", &one, Outcome::kTooOften, "interval", "a.example.org", 10},
      {"unknown word", 200, "", "something new", &one, Outcome::kServerTrouble, "something", "a.example.org", 0},
      {"words are exact", 200, "", "GOOD 84.17.2.1", &one, Outcome::kServerTrouble, "GOOD", "a.example.org", 0},
      // The code goes to the log, the settings and the window: never a
      // control character of the server's (a CR that starts a forged log
      // line, an escape sequence).
      {"control characters", 200, "", "bad\rauth\x1b[2J\x7f 84.17.2.1", &one, Outcome::kServerTrouble, "bad?auth?[2J?", "a.example.org", 0},
      {"a tab inside the word", 200, "", "nochg\t84.17.2.1", &one, Outcome::kServerTrouble, "nochg?84.17.2.1", "a.example.org", 0},
      {"empty", 200, "", "", &one, Outcome::kServerTrouble, "no answer", "a.example.org", 0},
      {"blank lines only", 200, "", "\r\n\r\n", &one, Outcome::kServerTrouble, "no answer", "a.example.org", 0},
      // One line per name, in the order sent: the worst decides, and names it.
      {"good, nochg", 200, "", "good 84.17.2.1\nnochg 84.17.2.1", &two, Outcome::kUpdated, "good", "a.example.org", 0},
      {"nochg, nochg", 200, "", "nochg 84.17.2.1\nnochg 84.17.2.1", &two, Outcome::kUnchanged, "nochg", "a.example.org", 0},
      {"good, nohost", 200, "", "good 84.17.2.1\nnohost", &two, Outcome::kStopped, "nohost", "b.example.org", 0},
      {"911, good", 200, "", "911\ngood 84.17.2.1", &two, Outcome::kServerTrouble, "911", "a.example.org", 0},
      {"dnserr, abuse", 200, "", "dnserr\nabuse", &two, Outcome::kStopped, "abuse", "b.example.org", 0},
      // One line for several names answers for all of them.
      {"one line for both", 200, "", "good 84.17.2.1", &two, Outcome::kUpdated, "good", "a.example.org", 0},
      {"one refusal for both", 200, "", "badauth", &two, Outcome::kStopped, "badauth", "a.example.org", 0},
      {"a line too many", 200, "", "good 84.17.2.1\nnochg 84.17.2.1\nbadauth", &two, Outcome::kUpdated, "good", "a.example.org", 0},
      // HTTP statuses decide before the body.
      {"401", 401, "", "good 84.17.2.1", &one, Outcome::kStopped, "badauth", "", 0},
      {"403", 403, "", "", &one, Outcome::kStopped, "badauth", "", 0},
      {"429 with Retry-After", 429, "120", "", &one, Outcome::kTooOften, "HTTP 429", "", 2},
      {"429, Retry-After rounded up", 429, "61", "", &one, Outcome::kTooOften, "HTTP 429", "", 2},
      {"429, at least a minute", 429, "0", "", &one, Outcome::kTooOften, "HTTP 429", "", 1},
      {"429, bounded", 429, "999999999", "", &one, Outcome::kTooOften, "HTTP 429", "", 480},
      {"429 with a date", 429, "Wed, 21 Oct 2026 07:28:00 GMT", "", &one, Outcome::kServerTrouble, "HTTP 429", "", 0},
      {"429 without", 429, "", "", &one, Outcome::kServerTrouble, "HTTP 429", "", 0},
      {"500", 500, "", "good 84.17.2.1", &one, Outcome::kServerTrouble, "HTTP 500", "", 0},
      {"503", 503, "120", "", &one, Outcome::kServerTrouble, "HTTP 503", "", 0},
      {"302", 302, "", "", &one, Outcome::kStopped, "HTTP 302", "", 0},
      {"301", 301, "", "", &one, Outcome::kStopped, "HTTP 301", "", 0},
      {"404", 404, "", "not found", &one, Outcome::kStopped, "HTTP 404", "", 0},
      {"400", 400, "", "", &one, Outcome::kStopped, "HTTP 400", "", 0},
      {"418", 418, "", "", &one, Outcome::kStopped, "HTTP 418", "", 0},
      {"204, no body", 204, "", "", &one, Outcome::kServerTrouble, "no answer", "a.example.org", 0},
      {"100", 100, "", "", &one, Outcome::kServerTrouble, "HTTP 100", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Verdict v = Judge({row.status, row.retry_after, row.body}, *row.names, "84.17.2.1", custom);
    EXPECT_EQ(v.outcome, row.outcome);
    EXPECT_EQ(v.code, row.code);
    EXPECT_EQ(v.host, row.host);
    // wait_minutes belongs to the rule only for kTooOften. For example, Retry-After 61 seconds
    // rounds up to 2 minutes, 0 is raised to 1, and a huge value stops at 480.
    if (row.outcome == Outcome::kTooOften) {
      EXPECT_EQ(v.wait_minutes, row.wait);
    }
  }
  // Sending the loopback address itself, "good 127.0.0.1" is a plain success.
  EXPECT_EQ(Judge({200, "", "good 127.0.0.1"}, one, "127.0.0.1", custom).outcome, Outcome::kUpdated);
}

TEST(DyndnsAnswer, ProvidersOwnAnswersAreReadTheirWay) {
  // A preset's own reading overrides the per-name reading that Custom uses.
  const std::vector<std::string> two = {"a.dedyn.io", "b.dedyn.io"};
  // deSEC answers one line for all names of a request, even where a second
  // line follows.
  EXPECT_EQ(Judge({200, "", "good\nbadauth"}, two, "84.17.2.1", *FindProvider("deSEC")).outcome,
            Outcome::kUpdated);
  // Under Custom each line answers for its own name, so the second name's badauth decides and
  // stops.
  EXPECT_EQ(Judge({200, "", "good\nbadauth"}, two, "84.17.2.1", *FindProvider("Custom")).outcome,
            Outcome::kStopped);
  // Hurricane Electric's "interval" waits its own minimum.
  const std::vector<std::string> one = {"h.example.org"};
  const Verdict often = Judge({200, "", "interval"}, one, "84.17.2.1", *FindProvider("Hurricane Electric"));
  EXPECT_EQ(often.outcome, Outcome::kTooOften);
  EXPECT_EQ(often.wait_minutes, 5u);
  // Infomaniak's refusal of the request's values stops, elsewhere it is unknown.
  const Verdict refused =
      Judge({200, "", "Validation failed: hostname"}, one, "84.17.2.1", *FindProvider("Infomaniak"));
  EXPECT_EQ(refused.outcome, Outcome::kStopped);
  EXPECT_EQ(refused.code, "Validation failed");
  EXPECT_EQ(Judge({200, "", "Validation failed"}, one, "84.17.2.1", *FindProvider("Dyn")).outcome,
            Outcome::kServerTrouble);
}

// Worse keeps the verdict ranked higher in the order kUnchanged, kUpdated, kTooOften,
// kServerTrouble, kStopped, whichever argument it comes in.
TEST(DyndnsAnswer, SeveralRequestsAreJudgedByTheWorst) {
  const Verdict good{Outcome::kUpdated, "good", "a", 0};
  const Verdict nochg{Outcome::kUnchanged, "nochg", "b", 0};
  const Verdict trouble{Outcome::kServerTrouble, "911", "c", 0};
  const Verdict stop{Outcome::kStopped, "nohost", "d", 0};
  const Verdict often{Outcome::kTooOften, "interval", "e", 5};
  EXPECT_EQ(Worse(nochg, good).code, "good");
  EXPECT_EQ(Worse(good, nochg).code, "good");
  EXPECT_EQ(Worse(good, trouble).code, "911");
  EXPECT_EQ(Worse(trouble, often).code, "911");
  EXPECT_EQ(Worse(often, good).code, "interval");
  EXPECT_EQ(Worse(trouble, stop).code, "nohost");
  EXPECT_EQ(Worse(stop, trouble).code, "nohost");
}

// EffectiveInterval turns 0 into 10 and raises anything below 5 to 5. ServerTroubleWait doubles
// from 30 minutes up to 480. NetworkRetryWait doubles from 1 minute and stops at 30 with a
// 60-minute interval, or at 5 with a 5-minute one.
TEST(DyndnsWaits, IntervalsAndBackoffSequences) {
  struct IntervalRow {
    unsigned configured, effective;
  };
  for (const IntervalRow& row : {IntervalRow{0, 10}, {1, 5}, {4, 5}, {5, 5}, {60, 60}}) {
    SCOPED_TRACE(row.configured);
    EXPECT_EQ(EffectiveInterval(row.configured), row.effective);
  }

  std::vector<unsigned> server, network, network_short;
  for (unsigned failures = 1; failures <= 8; ++failures) {
    server.push_back(ServerTroubleWait(failures));
    network.push_back(NetworkRetryWait(failures, 60));
    network_short.push_back(NetworkRetryWait(failures, 5));
  }
  EXPECT_EQ(server, (std::vector<unsigned>{30, 60, 120, 240, 480, 480, 480, 480}));
  EXPECT_EQ(network, (std::vector<unsigned>{1, 2, 4, 8, 16, 30, 30, 30}));
  EXPECT_EQ(network_short, (std::vector<unsigned>{1, 2, 4, 5, 5, 5, 5, 5}));
  // A counter that has run for a long time stays at the bound.
  EXPECT_EQ(ServerTroubleWait(1000), kMaxServerTroubleMinutes);
  EXPECT_EQ(NetworkRetryWait(1000, 600), kMaxNetworkRetryMinutes);
}

Verdict Answered(const char* answer) {
  static const std::vector<std::string> kOne = {"h.example.org"};
  return Judge({200, "", answer}, kOne, "84.17.2.1", *FindProvider("Custom"));
}

// UpdateDue returns kAddressChanged when nothing is accepted yet or the address differs, then
// kSettingsChanged when the fingerprint differs. After that it returns kRefresh once refresh_days
// have passed since last_update, and 0 days turns the refresh off. For example, 24 days is kNo and
// 25 days is kRefresh under 25. A last_update an hour ahead of now is tolerated, but one two days
// ahead counts as undatable and is due.
TEST(DyndnsCycle, AnUpdateIsDueForANewAddressNewSettingsOrAnOldUpdate) {
  constexpr std::int64_t kDay = 24 * 60 * 60;
  constexpr std::int64_t kNow = 1'790'000'000;
  const std::uint64_t settings = Fingerprint("Custom|s", "h", "u", "p");
  State accepted;
  accepted.last_address = "84.17.2.1";
  accepted.accepted_for = settings;
  accepted.last_update = kNow - 3 * kDay;
  struct Row {
    const char* label;
    std::string address;
    std::uint64_t fingerprint;
    std::int64_t last_update;
    unsigned refresh_days;
    Due due;
  };
  const Row rows[] = {
      {"nothing changed", "84.17.2.1", settings, kNow - 3 * kDay, 25, Due::kNo},
      {"a new address", "84.17.2.2", settings, kNow - 3 * kDay, 25, Due::kAddressChanged},
      {"a host added", "84.17.2.1", Fingerprint("Custom|s", "h,i", "u", "p"), kNow - 3 * kDay, 25,
       Due::kSettingsChanged},
      {"another account", "84.17.2.1", Fingerprint("Custom|s", "h", "v", "p"), kNow - 3 * kDay, 25,
       Due::kSettingsChanged},
      {"another provider", "84.17.2.1", Fingerprint("Dyn|s", "h", "u", "p"), kNow - 3 * kDay, 25,
       Due::kSettingsChanged},
      {"a day before the refresh", "84.17.2.1", settings, kNow - 24 * kDay, 25, Due::kNo},
      {"refresh age reached", "84.17.2.1", settings, kNow - 25 * kDay, 25, Due::kRefresh},
      {"long past it", "84.17.2.1", settings, kNow - 400 * kDay, 25, Due::kRefresh},
      {"refresh off", "84.17.2.1", settings, kNow - 400 * kDay, 0, Due::kNo},
      {"one-day refresh", "84.17.2.1", settings, kNow - kDay, 1, Due::kRefresh},
      {"time unknown (older state)", "84.17.2.1", settings, 0, 25, Due::kRefresh},
      {"clock went back by hours", "84.17.2.1", settings, kNow + 3600, 25, Due::kNo},
      {"clock went back by days", "84.17.2.1", settings, kNow + 2 * kDay, 25, Due::kRefresh},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    State state = accepted;
    state.last_update = row.last_update;
    EXPECT_EQ(UpdateDue(state, Family::kIPv4, row.address, row.fingerprint, kNow, row.refresh_days), row.due);
  }
  // Nothing accepted yet: the first address is due.
  EXPECT_EQ(UpdateDue(State{}, Family::kIPv4, "84.17.2.1", settings, kNow, 25), Due::kAddressChanged);
  // A same-address refresh is accepted like any update, and is not due again
  // for another refresh age.
  State state = accepted;
  state.last_update = kNow - 30 * kDay;
  ASSERT_EQ(UpdateDue(state, Family::kIPv4, "84.17.2.1", settings, kNow, 25), Due::kRefresh);
  // The accepted refresh sets last_update to kNow, so with 25 days the next refresh falls at kNow
  // plus 25 days and not a second earlier.
  Apply(state, Answered("nochg 84.17.2.1"), Sent{"84.17.2.1", ""}, settings, kNow, 10);
  EXPECT_EQ(UpdateDue(state, Family::kIPv4, "84.17.2.1", settings, kNow + 600, 25), Due::kNo);
  EXPECT_EQ(UpdateDue(state, Family::kIPv4, "84.17.2.1", settings, kNow + 25 * kDay - 1, 25), Due::kNo);
  EXPECT_EQ(NextRefresh(state, 25), kNow + 25 * kDay);
  // NextRefresh returns 0 both when the refresh is off and when nothing is accepted yet.
  EXPECT_EQ(NextRefresh(state, 0), 0);
  EXPECT_EQ(NextRefresh(State{}, 25), 0);
}

// After a success, Apply returns the interval it was given, 15 here. It also records the address,
// the fingerprint and the time, and resets failures to 0.
TEST(DyndnsCycle, OnlyAnAcceptedUpdateRecordsTheAddressAndItsSettings) {
  const std::uint64_t settings = Fingerprint("Custom|s", "h", "u", "p");
  for (const char* success : {"good 84.17.2.1", "nochg 84.17.2.1"}) {
    SCOPED_TRACE(success);
    State state;
    state.failures = 3;
    EXPECT_EQ(Apply(state, Answered(success), Sent{"84.17.2.1", ""}, settings, 1000, 15), 15u);
    EXPECT_EQ(state.last_address, "84.17.2.1");
    EXPECT_EQ(state.accepted_for, settings);
    EXPECT_EQ(state.last_update, 1000);
    EXPECT_EQ(state.failures, 0u);
    EXPECT_EQ(UpdateDue(state, Family::kIPv4, "84.17.2.1", settings, 1000, 25), Due::kNo);
  }
  // Nothing else records it: the address must be sent again.
  for (const char* failure : {"badauth", "911", "interval", "good 127.0.0.1"}) {
    SCOPED_TRACE(failure);
    State state;
    state.last_address = "84.17.2.1";
    state.accepted_for = settings;
    state.last_update = 900;
    Apply(state, Answered(failure), Sent{"84.17.2.2", ""}, settings, 1000, 10);
    EXPECT_EQ(state.last_address, "84.17.2.1");
    EXPECT_EQ(state.last_update, 900);
    EXPECT_EQ(UpdateDue(state, Family::kIPv4, "84.17.2.2", settings, 1000, 25), Due::kAddressChanged);
  }
  State state;
  // A network error on an empty state leaves it empty.
  Apply(state, Verdict{Outcome::kNetworkError, "", "", 0}, Sent{"84.17.2.2", ""}, settings, 1000, 10);
  EXPECT_EQ(state.last_address, "");
}

// Apply's return value is the minutes until the next cycle. Success waits the 10-minute interval,
// and so does a stop, which blocks regardless of time and resets failures. Server trouble uses
// ServerTroubleWait of failures plus one, for example 2 earlier failures give 120 minutes and a
// count of 3. "interval" takes the server's 10 minutes and leaves failures unchanged.
TEST(DyndnsCycle, AnswerLeadsToNextStateAndWait) {
  constexpr std::int64_t kNow = 1'700'000'000;
  const std::uint64_t settings = Fingerprint("s", "h", "u", "p");
  struct Row {
    const char* answer;
    unsigned failures_before;
    unsigned wait;            // minutes until the next cycle
    Gate gate_right_after;    // with the same settings
    Gate gate_after_wait;
    unsigned failures_after;
  };
  const Row rows[] = {
      {"good 84.17.2.1", 2, 10, Gate::kGo, Gate::kGo, 0},
      {"nochg 84.17.2.1", 0, 10, Gate::kGo, Gate::kGo, 0},
      {"badauth", 0, 10, Gate::kBlocked, Gate::kBlocked, 0},
      {"!donator", 1, 10, Gate::kBlocked, Gate::kBlocked, 0},
      {"abuse", 0, 10, Gate::kBlocked, Gate::kBlocked, 0},
      {"fatal", 0, 10, Gate::kBlocked, Gate::kBlocked, 0},
      {"good 127.0.0.1", 0, 10, Gate::kBlocked, Gate::kBlocked, 0},
      {"911", 0, 30, Gate::kWaiting, Gate::kGo, 1},
      {"911", 1, 60, Gate::kWaiting, Gate::kGo, 2},
      {"dnserr", 2, 120, Gate::kWaiting, Gate::kGo, 3},
      {"whatever", 0, 30, Gate::kWaiting, Gate::kGo, 1},
      // Asked to slow down: the server's wait, and no growing back-off.
      {"interval", 2, 10, Gate::kWaiting, Gate::kGo, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.answer) + " after " + std::to_string(row.failures_before));
    State state;
    state.failures = row.failures_before;
    EXPECT_EQ(Apply(state, Answered(row.answer), Sent{"84.17.2.1", ""}, settings, kNow, 10), row.wait);
    EXPECT_EQ(state.failures, row.failures_after);
    EXPECT_EQ(CanRun(state, settings, kNow + 1), row.gate_right_after);
    // The gate opens at kNow plus exactly wait times 60 seconds, so the stored wait ends on that
    // second.
    EXPECT_EQ(CanRun(state, settings, kNow + row.wait * 60), row.gate_after_wait);
  }
}

// BoundStoredWait pulls a stored retry_after back to now plus the larger of 8 hours and the
// interval, and returns true only when it changed the value. Times already past are kept, and
// where now plus the bound would exceed the largest value, the time is kept as it is. For example,
// a year ahead with a 1440-minute interval is cut to 24 hours. MinutesUntil rounds up, so 30
// seconds counts as 1 minute.
TEST(DyndnsCycle, AStoredWaitBeyondTheBoundIsBroughtBackToIt) {
  constexpr std::int64_t kNow = 1'700'000'000;
  constexpr std::int64_t kHour = 60 * 60;
  constexpr std::int64_t kYear = 365 * 24 * kHour;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Row {
    const char* label;
    std::int64_t retry_after;
    std::int64_t now;
    unsigned interval;
    std::int64_t kept;   // retry_after afterwards
    unsigned minutes;    // MinutesUntil(kept, now)
  };
  const Row rows[] = {
      {"no wait", 0, kNow, 10, 0, 0},
      {"a wait that passed", kNow - 60, kNow, 10, kNow - 60, 0},
      {"half a minute", kNow + 30, kNow, 10, kNow + 30, 1},
      {"the longest back-off exactly", kNow + 8 * kHour, kNow, 10, kNow + 8 * kHour, 480},
      {"a second beyond it", kNow + 8 * kHour + 1, kNow, 10, kNow + 8 * kHour, 480},
      {"a year ahead", kNow + kYear, kNow, 10, kNow + 8 * kHour, 480},
      {"a year ahead, a day's interval", kNow + kYear, kNow, 24 * 60, kNow + 24 * kHour, 24 * 60},
      {"within a long interval", kNow + 12 * kHour, kNow, 24 * 60, kNow + 12 * kHour, 12 * 60},
      {"the largest value", kMax, kNow, 10, kNow + 8 * kHour, 480},
      {"the largest value and clock", kMax, kMax, 10, kMax, 0},
      {"a negative value", kMin, kNow, 10, kMin, 0},
      {"a clock before 1970", kNow, -kYear, 10, -kYear + 8 * kHour, 480},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    State state;
    state.retry_after = row.retry_after;
    EXPECT_EQ(BoundStoredWait(state, row.now, row.interval), row.kept != row.retry_after);
    EXPECT_EQ(state.retry_after, row.kept);
    EXPECT_EQ(MinutesUntil(state.retry_after, row.now), row.minutes);
    // Kept, it holds at the bound's end: no second stretch of the same length.
    EXPECT_FALSE(BoundStoredWait(state, row.now, row.interval));
  }
}

TEST(DyndnsCycle, WaitArithmeticSaturatesInsteadOfOverflowing) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::uint64_t fp = Fingerprint("s", "h", "u", "p");
  // Far apart in either direction, MinutesUntil does not wrap.
  EXPECT_EQ(MinutesUntil(kMax, kMin), std::numeric_limits<unsigned>::max());
  EXPECT_EQ(MinutesUntil(kMin, kMax), 0u);
  EXPECT_EQ(MinutesUntil(kMax, 0), std::numeric_limits<unsigned>::max());
  // A back-off set at the end of time stays there rather than wrapping into
  // the past (which would send at once, again and again).
  State state;
  // With no failures the wait is 30 minutes, and kMax minus 10 plus 1800 seconds would pass the
  // largest value, so retry_after is held at kMax.
  EXPECT_EQ(Apply(state, Answered("911"), Sent{"84.17.2.1", ""}, fp, kMax - 10, 10), 30u);
  EXPECT_EQ(state.retry_after, kMax);
  EXPECT_EQ(CanRun(state, fp, kMax - 10), Gate::kWaiting);
  // A failure count at its limit stays there.
  state.failures = kMaxCountedFailures;
  Apply(state, Answered("911"), Sent{"84.17.2.1", ""}, fp, 1000, 10);
  EXPECT_EQ(state.failures, kMaxCountedFailures);
  Apply(state, Verdict{Outcome::kNetworkError, "", "", 0}, Sent{"84.17.2.1", ""}, fp, 1000, 10);
  EXPECT_EQ(state.failures, kMaxCountedFailures);
  // A damaged time of the last update: the refresh neither overflows nor
  // vanishes, and an update that cannot be dated is due.
  State accepted;
  accepted.last_address = "84.17.2.1";
  accepted.accepted_for = fp;
  accepted.last_update = kMax;
  // last_update plus 25 days would overflow here, so the result is held at kMax.
  EXPECT_EQ(NextRefresh(accepted, 25), kMax);
  // A last_update far ahead of the clock cannot be dated, so the refresh is due.
  EXPECT_EQ(UpdateDue(accepted, Family::kIPv4, "84.17.2.1", fp, 1'700'000'000, 25), Due::kRefresh);
  EXPECT_EQ(UpdateDue(accepted, Family::kIPv4, "84.17.2.1", fp, kMin, 25), Due::kRefresh);
  accepted.last_update = 1;
  // An age close to the full integer range must be computed without wrapping, in both directions.
  EXPECT_EQ(UpdateDue(accepted, Family::kIPv4, "84.17.2.1", fp, kMax, 25), Due::kRefresh);
  EXPECT_EQ(UpdateDue(accepted, Family::kIPv4, "84.17.2.1", fp, kMin, 25), Due::kRefresh);
}

// A stop blocks CanRun only while the fingerprint equals the one it was recorded under; any other
// fingerprint gives kGo at any time. The last changed row moves "m" from one field to the next,
// which joins into the same text, so Fingerprint must keep field boundaries apart.
TEST(DyndnsCycle, StopLastsUntilTheSettingsChange) {
  const std::uint64_t before = Fingerprint("members.example.net", "h.example.org", "me", "old");
  State state;
  Apply(state, Answered("badauth"), Sent{"84.17.2.1", ""}, before, 0, 10);
  EXPECT_EQ(CanRun(state, before, 1'000'000'000), Gate::kBlocked);
  const std::uint64_t changed[] = {
      Fingerprint("members.example.net", "h.example.org", "me", "new"),
      Fingerprint("members.example.net", "h.example.org", "you", "old"),
      Fingerprint("members.example.net", "g.example.org", "me", "old"),
      Fingerprint("other.example.net", "h.example.org", "me", "old"),
      // Characters moved between fields are a change too.
      Fingerprint("members.example.net", "h.example.orgm", "e", "old"),
  };
  for (std::uint64_t after : changed) {
    SCOPED_TRACE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(CanRun(state, after, 0), Gate::kGo);
  }
  // A success with the new settings lifts the stop for good.
  Apply(state, Answered("good 84.17.2.1"), Sent{"84.17.2.1", ""}, changed[0], 0, 10);
  // The success cleared blocked_code, so even the old fingerprint is no longer blocked.
  EXPECT_EQ(CanRun(state, before, 0), Gate::kGo);
  EXPECT_TRUE(state.blocked_code.empty());
}

// Each stopping code must have a text of its own, different from the one Explain gives for an
// unknown code.
TEST(DyndnsCycle, StoppingAnswersAreExplained) {
  for (const char* code : {"badauth", "notfqdn", "nohost", "numhost", "abuse", "badagent",
                           "!donator", "badsys", "!yours", "!active", "fatal", "badip",
                           "good 127.0.0.1", "HTTP 404", "HTTP 302"}) {
    SCOPED_TRACE(code);
    EXPECT_NE(std::string(Explain(code)), Explain("no such answer"));
  }
  EXPECT_EQ(std::string(Explain("HTTP 404")), "the server or path is wrong");
}

}  // namespace

namespace {

using namespace qvr::dyndns;

// IPv6 literals are accepted only in brackets, and the host is stored without them. Only the
// loopback address, in either spelling, defaults to plain HTTP on 80; other literals get HTTPS on
// 443. A zone suffix, a missing bracket or trailing text after the bracket is refused.
TEST(DyndnsUrl, IPv6LiteralsAreBracketedAndOnlyTheirLoopbackIsPlain) {
  struct Row {
    const char* text;
    bool is_url;
    bool ok;
    bool secure;
    const char* host;
    unsigned port;
  };
  const Row rows[] = {
      {"http://[::1]:8080/check/v6", true, true, false, "::1", 8080},
      {"https://[2a02:8071::5]/", true, true, true, "2a02:8071::5", 443},
      {"[::1]:8080", false, true, false, "::1", 8080},
      {"[::1]", false, true, false, "::1", 80},
      {"[2a02:8071::5]", false, true, true, "2a02:8071::5", 443},
      {"[0:0:0:0:0:0:0:1]:81", false, true, false, "0:0:0:0:0:0:0:1", 81},
      {"http://[::1/", true, false, false, "", 0},
      {"http://[::1]x/", true, false, false, "", 0},
      {"http://[fe80::1%25eth0]/", true, false, false, "", 0},
      {"http://[not-an-address]/", true, false, false, "", 0},
      {"::1", false, false, false, "", 0},  // unbracketed: the port would be ambiguous
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Url url;
    ASSERT_EQ(row.is_url ? ParseUrl(row.text, url) : ParseServer(row.text, url), row.ok);
    if (!row.ok) continue;
    EXPECT_EQ(url.secure, row.secure);
    EXPECT_EQ(url.host, row.host);
    EXPECT_EQ(url.port, row.port);
  }
}

// Which requests a cycle sends for the addresses it found, per preset and
// per what the server has already accepted.
TEST(DyndnsRequest, BothFamiliesGoTheWayEachProviderTakesThem) {
  constexpr std::int64_t kNow = 1'790'000'000;
  const std::uint64_t fp = Fingerprint("x", "h", "u", "p");
  const std::string v4 = "84.17.2.1";
  const std::string v6 = "2a02:8071:1:2::5";
  State none;
  State both;
  // Accept records both families under fp a minute ago without judging any answer.
  Accept(both, Sent{v4, v6}, fp, kNow - 60);
  State v4_only;
  Accept(v4_only, Sent{v4, ""}, fp, kNow - 60);
  State old_v6 = both;
  // old_v6 differs from both only in its IPv6 address, so only that family is due.
  old_v6.last_address6 = "2a02:8071:1:2::4";

  struct Row {
    const char* label;
    const char* preset;
    const State* state;
    Sent current;  // what the cycle found; empty: off or none usable
    std::vector<std::string> queries;  // after "/nic/update?hostname=h.example.org&"
  };
  const Row rows[] = {
      // IPv6 off: exactly the IPv4 request of before, for every style.
      {"Dyn, IPv4 alone", "Dyn", &none, {v4, ""}, {"myip=84.17.2.1"}},
      {"deSEC, IPv4 alone", "deSEC", &none, {v4, ""}, {"myipv4=84.17.2.1&myipv6=preserve"}},
      {"HE, IPv4 alone", "Hurricane Electric", &none, {v4, ""}, {"myip=84.17.2.1"}},
      // Both new.
      {"Custom, both", "Custom", &none, {v4, v6}, {"myip=84.17.2.1,2a02:8071:1:2::5"}},
      {"Dyn, both", "Dyn", &none, {v4, v6}, {"myip=84.17.2.1,2a02:8071:1:2::5"}},
      {"deSEC, both", "deSEC", &none, {v4, v6}, {"myipv4=84.17.2.1&myipv6=2a02:8071:1:2::5"}},
      {"Dynu, both", "Dynu", &none, {v4, v6}, {"myip=84.17.2.1&myipv6=2a02:8071:1:2::5"}},
      {"ipv64, both", "ipv64", &none, {v4, v6}, {"myip=84.17.2.1&myipv6=2a02:8071:1:2::5"}},
      {"HE, both: one request each", "Hurricane Electric", &none, {v4, v6},
       {"myip=84.17.2.1", "myip=2a02:8071:1:2::5"}},
      {"dynv6 takes IPv4 only", "dynv6", &none, {v4, v6}, {"myip=84.17.2.1"}},
      // Only IPv6 changed: one request.
      {"Custom, IPv6 changed", "Custom", &old_v6, {v4, v6}, {"myip=84.17.2.1,2a02:8071:1:2::5"}},
      {"HE, IPv6 changed", "Hurricane Electric", &old_v6, {v4, v6}, {"myip=2a02:8071:1:2::5"}},
      {"HE, IPv6 new beside an accepted IPv4", "Hurricane Electric", &v4_only, {v4, v6},
       {"myip=2a02:8071:1:2::5"}},
      {"DNS-O-Matic, IPv6 changed: nothing", "DNS-O-Matic", &old_v6, {v4, v6}, {}},
      // Only IPv4 changed: one request.
      {"deSEC, IPv4 changed", "deSEC", &both, {"84.17.2.9", v6},
       {"myipv4=84.17.2.9&myipv6=2a02:8071:1:2::5"}},
      {"selfHOST, IPv4 changed", "selfHOST", &both, {"84.17.2.9", v6}, {"myip=84.17.2.9"}},
      // Nothing changed, or the IPv6 address is gone (it stays as it was).
      {"Custom, nothing changed", "Custom", &both, {v4, v6}, {}},
      {"Custom, IPv6 gone", "Custom", &both, {v4, ""}, {}},
      {"Dynu, IPv4 changed without IPv6", "Dynu", &both, {"84.17.2.9", ""},
       {"myip=84.17.2.9&myipv6=no"}},
      // IPv4 off: the IPv6 address alone, the other family left as it is.
      {"Custom, IPv6 only", "Custom", &none, {"", v6}, {"myip=2a02:8071:1:2::5"}},
      {"deSEC, IPv6 only", "deSEC", &none, {"", v6}, {"myipv4=preserve&myipv6=2a02:8071:1:2::5"}},
      {"Dynu, IPv6 only", "Dynu", &none, {"", v6}, {"myip=no&myipv6=2a02:8071:1:2::5"}},
      {"dynv6, IPv6 only: nothing", "dynv6", &none, {"", v6}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Provider* provider = FindProvider(row.preset);
    ASSERT_NE(provider, nullptr);
    Due why = Due::kNo;
    std::vector<std::string> queries;
    const std::vector<std::string> names = {"h.example.org"};
    // why must be kNo exactly when nothing is planned, as the last check shows.
    for (const Sent& sent : PlanUpdates(*provider, row.current, *row.state, fp, kNow, 25, why)) {
      const std::string target = UpdateTarget(*provider, names, sent);
      // Every target starts with the preset's path and the one name; only the rest is compared as
      // the query.
      const std::string prefix = std::string(provider->path) + "?hostname=h.example.org&";
      ASSERT_EQ(target.compare(0, prefix.size(), prefix), 0) << target;
      queries.push_back(target.substr(prefix.size()));
    }
    EXPECT_EQ(queries, row.queries);
    EXPECT_EQ(why == Due::kNo, row.queries.empty());
  }
}

// State keeps last_address and last_update for IPv4, and last_address6 and last_update6 for IPv6.
// An accepted answer writes only the families whose field in Sent is non-empty, and each family
// ages toward its own refresh.
TEST(DyndnsCycle, EachFamilyKeepsItsOwnAcceptedAddress) {
  constexpr std::int64_t kDay = 24 * 60 * 60;
  constexpr std::int64_t kNow = 1'790'000'000;
  const std::uint64_t fp = Fingerprint("x", "h", "u", "p");
  const std::string v4 = "84.17.2.1";
  const std::string v6 = "2a02:8071:1:2::5";
  State state;
  // A fresh State has no accepted IPv6 address either, so the first one is due.
  ASSERT_EQ(UpdateDue(state, Family::kIPv6, v6, fp, kNow, 25), Due::kAddressChanged);

  // An accepted request records the families it carried, and only those.
  Apply(state, Answered("good"), Sent{v4, ""}, fp, kNow - 30 * kDay, 10);
  EXPECT_EQ(state.last_address, v4);
  EXPECT_EQ(state.last_address6, "");
  Apply(state, Answered("good"), Sent{"", v6}, fp, kNow - 2 * kDay, 10);
  EXPECT_EQ(state.last_address, v4);
  EXPECT_EQ(state.last_update, kNow - 30 * kDay);
  EXPECT_EQ(state.last_address6, v6);
  EXPECT_EQ(state.last_update6, kNow - 2 * kDay);

  struct Row {
    const char* label;
    Family family;
    std::string address;
    std::uint64_t fingerprint;
    Due due;
  };
  const Row rows[] = {
      {"IPv6 as accepted", Family::kIPv6, v6, fp, Due::kNo},
      {"IPv6 changed", Family::kIPv6, "2a02:8071:1:2::6", fp, Due::kAddressChanged},
      {"IPv6 under other settings", Family::kIPv6, v6, Fingerprint("x", "h,i", "u", "p"),
       Due::kSettingsChanged},
      {"IPv4 past its own refresh age", Family::kIPv4, v4, fp, Due::kRefresh},
      {"IPv4 changed", Family::kIPv4, "84.17.2.2", fp, Due::kAddressChanged},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(UpdateDue(state, row.family, row.address, row.fingerprint, kNow, 25), row.due);
  }
  // The window shows the earlier refresh of the two.
  EXPECT_EQ(NextRefresh(state, 25), kNow - 5 * kDay);

  // A refusal records neither; a stop holds for both.
  State refused = state;
  // badauth with both families changed records neither address and blocks the next cycle.
  Apply(refused, Answered("badauth"), Sent{"84.17.2.2", "2a02:8071:1:2::6"}, fp, kNow, 10);
  EXPECT_EQ(refused.last_address, v4);
  EXPECT_EQ(refused.last_address6, v6);
  EXPECT_EQ(CanRun(refused, fp, kNow), Gate::kBlocked);

  // Two requests in one cycle where the second failed: the first's family
  // is kept (the cycle records it before the failure's verdict).
  State partly = state;
  Accept(partly, Sent{"84.17.2.2", ""}, fp, kNow);
  // The empty Sent makes this failure record no address; it only sets the server-trouble back-off
  // over the IPv4 that Accept recorded just before.
  Apply(partly, Answered("911"), Sent{}, fp, kNow, 10);
  EXPECT_EQ(partly.last_address, "84.17.2.2");
  EXPECT_EQ(partly.last_address6, v6);
  EXPECT_EQ(UpdateDue(partly, Family::kIPv6, "2a02:8071:1:2::6", fp, kNow, 25),
            Due::kAddressChanged);
}

}  // namespace
