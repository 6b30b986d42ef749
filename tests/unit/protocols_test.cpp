// The protocols on the seam: what each preset sends for IPv4, IPv6 and both,
// how each documented answer is read, name by name, and what the state keeps
// of it so that only the names not current are sent again.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "client/core/held_state.h"
#include "client/core/protocol.h"
#include "client/core/update_run.h"

namespace {

using namespace qvr::dyndns;
using qvr::Secret;

// The fixed clock, in seconds, handed to PlanJobs, Hold and KeepResults so every run plans alike.
// Tests subtract 10, 60 or 3600 from it to make a record older.
constexpr std::int64_t kNow = 1'790'000'000;
// The current addresses the state reports. The rows expect them verbatim in queries and bodies;
// the older addresses in the scripted replies end in .9 and ::9, so every write changes something.
constexpr const char* kV4 = "84.17.2.1";
constexpr const char* kV6 = "2a02:8071:1:2::5";

// One request as the wire sees it, and as the log may show it.
std::string Wire(const Request& r) {
  std::string text = r.method + " " + (r.url.secure ? "https://" : "http://") + r.url.host + ":" +
                     std::to_string(r.url.port) + r.url.path;
  for (const Header& h : r.headers) text += " | " + h.name + ": " + h.value;
  if (!r.body.empty()) text += " | " + r.body;
  return text;
}

struct Fixture {
  // The password holds &, / and +, so the rows show it percent-encoded (%26, %2F, %2B) in queries
  // and raw in headers and JSON bodies.
  Secret password{"s3cr&t/+"};
  // Used in the rows as FreeDNS's IPv6 token and as Porkbun's secretapikey. Tests clear it to
  // reach the stops that need it.
  Secret second_secret{"t0ken6"};
  // The Account keeps pointers to this fixture's secrets. The Fixture must therefore outlive the
  // Account and any UpdateRun built from it, and clearing a secret afterwards is still seen
  // through the pointer.
  Account For(const Provider& provider, std::string_view user, std::size_t names) {
    Account a;
    a.provider = &provider;
    // Only the Custom rows send to this host and port; the other presets' rows show their own
    // fixed servers.
    a.server = "members.example.net:8443";
    a.user = user;
    a.password = &password;
    a.second_secret = &second_secret;
    a.names_in_list = names;
    // Read by the JSON API presets. RunApiCycle and the API stop test overwrite it to try zone
    // ids, blanks and other zones.
    a.zone = "example.com";
    return a;
  }
};

// An answer each protocol reads as success.
std::string_view Accepted(const Provider& provider) {
  // dyndns2 breaks out of the switch to answer "good". The JSON APIs get an empty text, because
  // their answers come step by step from ApiReplies instead.
  switch (provider.protocol) {
    case ProtocolKind::kDuckDns: return "OK";
    case ProtocolKind::kFreeDns: return "Updated h to 84.17.2.1 in 0.1 seconds";
    case ProtocolKind::kNamecheap: return "<ErrCount>0</ErrCount>";
    case ProtocolKind::kDyndns2: break;
    default: return "";  // the JSON APIs answer step by step (api_test_answers.h)
  }
  return "good";
}

// An answer as a JSON API's server sends it.
struct Reply {
  unsigned status = 200;
  std::string body;
};

// What each JSON API answers, step by step, for home.example.com whose
// record of `family` holds an older address: the zone's id where the API
// looks one up, the record, then the accepted write.
std::vector<Reply> ApiRepliesForHome(std::string_view preset, Family family);

// The same for `sub`.example.com.
std::vector<Reply> ApiReplies(std::string_view preset, Family family, std::string_view sub = "home") {
  // The search resumes after the text just inserted, so a sub such as "h0" turns
  // "home.example.com" into "h0.example.com" without scanning its own replacement again. The 4 in
  // the replace is the length of "home".
  std::vector<Reply> replies = ApiRepliesForHome(preset, family);
  for (Reply& r : replies) {
    for (auto at = r.body.find("home"); at != std::string::npos; at = r.body.find("home", at + sub.size())) {
      r.body.replace(at, 4, sub);
    }
  }
  return replies;
}

// The replies come in the order the preset's requests go. The record type and the old address
// follow the family, and the record's name is always home. An unknown preset records a gtest
// failure and returns nothing, so a new JSON preset without replies fails at once.
std::vector<Reply> ApiRepliesForHome(std::string_view preset, Family family) {
  const bool v6 = family == Family::kIPv6;
  const std::string type = v6 ? "AAAA" : "A";
  const std::string old = v6 ? "2a02:8071:1:2::9" : "84.17.2.9";
  if (preset == "Cloudflare") {
    // Zone lookup, then record lookup, then PATCH. The record id is "r" plus the type ("rA",
    // "rAAAA"), which the expected PATCH paths and the kept ids rely on.
    return {{200, R"({"success":true,"errors":[],"result":[{"id":"z1","name":"example.com"}]})"},
            {200, R"({"success":true,"errors":[],"result":[{"id":"r)" + type + R"(","type":")" + type +
                      R"(","name":"home.example.com","content":")" + old +
                      R"(","proxied":true,"ttl":1}]})"},
            {200, R"({"success":true,"errors":[],"result":{"id":"r)" + type + R"("}})"}};
  }
  if (preset == "Porkbun") {
    // No zone step: the record is read by name and type and then edited, so there are two replies.
    return {{200, R"({"status":"SUCCESS","records":[{"id":"106926659","name":"home.example.com","type":")" +
                      type + R"(","content":")" + old + R"(","ttl":"900","prio":"0"}]})"},
            {200, R"({"status":"SUCCESS"})"}};
  }
  if (preset == "Gandi LiveDNS") {
    // The write is answered with 201, not 200, and still counts as accepted.
    return {{200, R"({"rrset_name":"home","rrset_type":")" + type +
                      R"(","rrset_ttl":1800,"rrset_values":[")" + old + R"("]})"},
            {201, R"({"message":"DNS Record Created"})"}};
  }
  if (preset == "DigitalOcean") {
    // The ids differ by family and match the ids in the expected PATCH paths.
    const std::string id = v6 ? "3352897" : "3352896";
    return {{200, R"({"domain_records":[{"id":)" + id + R"(,"type":")" + type +
                      R"(","name":"home","data":")" + old + R"(","ttl":1800}],"meta":{"total":1}})"},
            {200, R"({"domain_record":{"id":)" + id + R"(,"type":")" + type + R"("}})"}};
  }
  if (preset == "Hetzner") {
    // The write is answered by an action still "running", which the rows expect to count as
    // accepted.
    return {{200, R"({"rrset":{"id":"home/)" + type + R"(","name":"home","type":")" + type +
                      R"(","ttl":3600,"records":[{"value":")" + old + R"(","comment":""}]}})"},
            {201, R"({"action":{"id":13,"command":"set_rrset_records","status":"running"}})"}};
  }
  if (preset == "Linode") {
    const std::string id = v6 ? "5679" : "5678";
    // The record page puts an MX record with an empty name ahead of the wanted one, so the record
    // must be picked by type and name, not by position.
    return {{200, R"({"data":[{"id":1234,"domain":"example.com","type":"master"}],"page":1,"pages":1,"results":1})"},
            {200, R"({"data":[{"id":42,"type":"MX","name":"","target":"mail.example.com","ttl_sec":0},{"id":)" +
                      id + R"(,"type":")" + type + R"(","name":"home","target":")" + old +
                      R"(","ttl_sec":300}],"page":1,"pages":1,"results":2})"},
            {200, R"({"id":)" + id + R"(,"type":")" + type + R"(","name":"home","target":"new"})"}};
  }
  ADD_FAILURE() << "no answers for " << preset;
  return {};
}

// Both families in turn, IPv4 first, as a cycle sends them.
std::vector<Reply> ApiReplies(std::string_view preset, const Sent& sent) {
  // A family whose address is empty contributes no replies. With both families, IPv4's steps come
  // first, matching the order in which a cycle sends them.
  std::vector<Reply> replies;
  if (!sent.ipv4.empty()) replies = ApiReplies(preset, Family::kIPv4);
  if (!sent.ipv6.empty()) {
    for (Reply& r : ApiReplies(preset, Family::kIPv6)) replies.push_back(std::move(r));
  }
  return replies;
}

// JsonApiProtocol gives null for the protocols that are not JSON APIs. The text protocols are then
// whatever is neither dyndns2 nor a JSON API.
bool IsJsonApi(const Provider& p) { return JsonApiProtocol(p.protocol) != nullptr; }
bool IsTextProtocol(const Provider& p) {
  return p.protocol != ProtocolKind::kDyndns2 && !IsJsonApi(p);
}

// Walks every preset in Providers() and fails on the first one in scope that has no row. A preset
// added later therefore cannot go untested. It stops at the first gap, so each run names one
// missing preset.
bool HasRows(const std::set<std::string>& covered, std::string_view what,
             bool (*in_scope)(const Provider&) = IsTextProtocol) {
  for (const Provider& p : Providers()) {
    if (in_scope(p) && !covered.count(std::string(p.name))) {
      ADD_FAILURE() << "the preset " << p.name << " has no " << what << " rows";
      return false;
    }
  }
  return true;
}

// Each row runs a whole UpdateRun, answering every request, then compares each wire text in order
// and, for the text protocols, each loggable path. A JSON row's loggable paths are checked inside
// the wire texts instead, so the row leaves that list empty.
TEST(Protocols, EveryPresetSendsItsDocumentedRequests) {
  struct Row {
    const char* preset;
    const char* user;
    std::vector<std::string> names;
    Sent current;
    std::vector<std::string> wire;      // every request, in order
    std::vector<std::string> loggable;  // their paths as the log may show them
  };
  const std::string basic = " | Authorization: Basic dTpzM2NyJnQvKw==";  // u:s3cr&t/+
  // The JSON APIs: the token as a bearer token (Porkbun's keys in the
  // body), one request per step; with both families the IPv4 record's
  // steps, then the IPv6 record's.
  const std::string bearer = " | Authorization: Bearer s3cr&t/+";
  const std::string json = " | Content-Type: application/json | ";
  using Wires = std::vector<std::string>;
  // Appends the IPv6 record's expected requests to the IPv4 record's, the order a cycle with both
  // families uses.
  const auto cat = [](Wires a, const Wires& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string cf = "https://api.cloudflare.com:443/client/v4/zones";
  // Each preset's lambda builds one family's expected steps; the type picks the record and the
  // address is the value written.
  const auto cloudflare = [&](const std::string& type, const std::string& address) {
    return Wires{"GET " + cf + "?name=example.com" + bearer,
                 "GET " + cf + "/z1/dns_records?type=" + type + "&name=home.example.com" + bearer,
                 "PATCH " + cf + "/z1/dns_records/r" + type + bearer + json + "{\"content\":\"" + address + "\"}"};
  };
  const std::string pb = "POST https://api.porkbun.com:443/api/json/v3/dns/";
  // Left without its closing brace so that each Porkbun step can append its own fields and close
  // the object.
  const std::string keys = "{\"apikey\":\"s3cr&t/+\",\"secretapikey\":\"t0ken6\"";
  const auto porkbun = [&](const std::string& type, const std::string& address) {
    return Wires{pb + "retrieveByNameType/example.com/" + type + "/home" + json + keys + "}",
                 pb + "editByNameType/example.com/" + type + "/home" + json + keys +
                     ",\"content\":\"" + address + "\",\"ttl\":\"900\"}"};
  };
  const std::string gd = "https://api.gandi.net:443/v5/livedns/domains/example.com/records/home/";
  const auto gandi = [&](const std::string& type, const std::string& address) {
    return Wires{"GET " + gd + type + bearer,
                 "PUT " + gd + type + bearer + json + "{\"rrset_values\":[\"" + address +
                     "\"],\"rrset_ttl\":1800}"};
  };
  const std::string dig = "https://api.digitalocean.com:443/v2/domains/example.com/records";
  const auto digitalocean = [&](const std::string& type, const std::string& address) {
    return Wires{"GET " + dig + "?type=" + type + "&name=home.example.com" + bearer,
                 "PATCH " + dig + (type == "A" ? "/3352896" : "/3352897") + bearer + json +
                     "{\"type\":\"" + type + "\",\"data\":\"" + address + "\"}"};
  };
  const std::string hz = "https://api.hetzner.cloud:443/v1/zones/example.com/rrsets/home/";
  const auto hetzner = [&](const std::string& type, const std::string& address) {
    return Wires{"GET " + hz + type + bearer,
                 "POST " + hz + type + "/actions/set_records" + bearer + json +
                     "{\"records\":[{\"value\":\"" + address + "\"}]}"};
  };
  const std::string ln = "https://api.linode.com:443/v4/domains";
  const auto linode = [&](const std::string& type, const std::string& address) {
    return Wires{"GET " + ln + bearer + " | X-Filter: {\"domain\":\"example.com\"}",
                 "GET " + ln + "/1234/records?page=1&page_size=100" + bearer,
                 "PUT " + ln + "/1234/records/" + (type == "A" ? "5678" : "5679") + bearer + json +
                     "{\"target\":\"" + address + "\"}"};
  };
  const std::vector<std::string> home = {"home.example.com"};
  // Namecheap with IPv6 alone expects no request at all, and with both families it sends only
  // IPv4. DuckDNS drops ".duckdns.org" from a name, and FreeDNS sends each family to its own
  // server with its own token.
  const Row rows[] = {
      {"Cloudflare", "", home, {kV4, ""}, cloudflare("A", kV4), {}},
      {"Cloudflare", "", home, {"", kV6}, cloudflare("AAAA", kV6), {}},
      {"Cloudflare", "", home, {kV4, kV6}, cat(cloudflare("A", kV4), cloudflare("AAAA", kV6)), {}},
      {"Porkbun", "", home, {kV4, ""}, porkbun("A", kV4), {}},
      {"Porkbun", "", home, {"", kV6}, porkbun("AAAA", kV6), {}},
      {"Porkbun", "", home, {kV4, kV6}, cat(porkbun("A", kV4), porkbun("AAAA", kV6)), {}},
      {"Gandi LiveDNS", "", home, {kV4, ""}, gandi("A", kV4), {}},
      {"Gandi LiveDNS", "", home, {"", kV6}, gandi("AAAA", kV6), {}},
      {"Gandi LiveDNS", "", home, {kV4, kV6}, cat(gandi("A", kV4), gandi("AAAA", kV6)), {}},
      {"DigitalOcean", "", home, {kV4, ""}, digitalocean("A", kV4), {}},
      {"DigitalOcean", "", home, {"", kV6}, digitalocean("AAAA", kV6), {}},
      {"DigitalOcean", "", home, {kV4, kV6}, cat(digitalocean("A", kV4), digitalocean("AAAA", kV6)), {}},
      {"Hetzner", "", home, {kV4, ""}, hetzner("A", kV4), {}},
      {"Hetzner", "", home, {"", kV6}, hetzner("AAAA", kV6), {}},
      {"Hetzner", "", home, {kV4, kV6}, cat(hetzner("A", kV4), hetzner("AAAA", kV6)), {}},
      {"Linode", "", home, {kV4, ""}, linode("A", kV4), {}},
      {"Linode", "", home, {"", kV6}, linode("AAAA", kV6), {}},
      {"Linode", "", home, {kV4, kV6}, cat(linode("A", kV4), linode("AAAA", kV6)), {}},
      // dyndns2 through the seam: the request of before, byte for byte, and
      // its credentials as a header built in the core.
      {"Custom", "u", {"a.example.org", "b.example.org"}, {kV4, ""},
       {"GET https://members.example.net:8443/nic/update?hostname=a.example.org,b.example.org&myip=84.17.2.1" + basic},
       {"/nic/update?hostname=a.example.org,b.example.org&myip=84.17.2.1"}},
      {"Hurricane Electric", "u", {"h.example.org"}, {kV4, kV6},
       {"GET https://dyn.dns.he.net:443/nic/update?hostname=h.example.org&myip=84.17.2.1" + basic,
        "GET https://dyn.dns.he.net:443/nic/update?hostname=h.example.org&myip=2a02:8071:1:2::5" + basic},
       {"/nic/update?hostname=h.example.org&myip=84.17.2.1",
        "/nic/update?hostname=h.example.org&myip=2a02:8071:1:2::5"}},
      // DuckDNS: names without its domain, the token in the query, both
      // families in one request; a family not sent is left out.
      {"DuckDNS", "", {"home.duckdns.org", "cabin"}, {kV4, ""},
       {"GET https://www.duckdns.org:443/update?domains=home,cabin&token=s3cr%26t%2F%2B&ip=84.17.2.1"},
       {"/update?domains=home,cabin&token=***&ip=84.17.2.1"}},
      {"DuckDNS", "", {"home"}, {"", kV6},
       {"GET https://www.duckdns.org:443/update?domains=home&token=s3cr%26t%2F%2B&ipv6=2a02:8071:1:2::5"},
       {"/update?domains=home&token=***&ipv6=2a02:8071:1:2::5"}},
      {"DuckDNS", "", {"home"}, {kV4, kV6},
       {"GET https://www.duckdns.org:443/update?domains=home&token=s3cr%26t%2F%2B&ip=84.17.2.1&ipv6=2a02:8071:1:2::5"},
       {"/update?domains=home&token=***&ip=84.17.2.1&ipv6=2a02:8071:1:2::5"}},
      // FreeDNS: one request per record, each with its own token and server.
      {"FreeDNS", "", {"home.mooo.com"}, {kV4, ""},
       {"GET https://sync.afraid.org:443/u/s3cr%26t%2F%2B/?ip=84.17.2.1"},
       {"/u/***/?ip=84.17.2.1"}},
      {"FreeDNS", "", {"home.mooo.com"}, {"", kV6},
       {"GET https://v6.sync.afraid.org:443/u/t0ken6/?ip=2a02:8071:1:2::5"},
       {"/u/***/?ip=2a02:8071:1:2::5"}},
      {"FreeDNS", "", {"home.mooo.com"}, {kV4, kV6},
       {"GET https://sync.afraid.org:443/u/s3cr%26t%2F%2B/?ip=84.17.2.1",
        "GET https://v6.sync.afraid.org:443/u/t0ken6/?ip=2a02:8071:1:2::5"},
       {"/u/***/?ip=84.17.2.1", "/u/***/?ip=2a02:8071:1:2::5"}},
      // Namecheap: IPv4 only, one request per name, the domain from the user
      // name, "@" for the domain itself.
      {"Namecheap", "example.com", {"example.com", "www.example.com"}, {kV4, ""},
       {"GET https://dynamicdns.park-your-domain.com:443/update?host=%40&domain=example.com&password=s3cr%26t%2F%2B&ip=84.17.2.1",
        "GET https://dynamicdns.park-your-domain.com:443/update?host=www&domain=example.com&password=s3cr%26t%2F%2B&ip=84.17.2.1"},
       {"/update?host=%40&domain=example.com&password=***&ip=84.17.2.1",
        "/update?host=www&domain=example.com&password=***&ip=84.17.2.1"}},
      {"Namecheap", "example.com", {"home.example.com"}, {"", kV6}, {}, {}},
      {"Namecheap", "example.com", {"home.example.com"}, {kV4, kV6},
       {"GET https://dynamicdns.park-your-domain.com:443/update?host=home&domain=example.com&password=s3cr%26t%2F%2B&ip=84.17.2.1"},
       {"/update?host=home&domain=example.com&password=***&ip=84.17.2.1"}},
  };
  // The presets seen here, checked at the end so that every non-dyndns2 preset has request rows.
  std::set<std::string> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.preset) + " " + row.current.ipv4 + "/" + row.current.ipv6);
    covered.insert(row.preset);
    const Provider* provider = FindProvider(row.preset);
    ASSERT_NE(provider, nullptr);
    Fixture f;
    const Account account = f.For(*provider, row.user, row.names.size());
    Due why = Due::kNo;
    // An empty Held and account 1 leave every name due. `why` is filled by PlanJobs and unused
    // here.
    UpdateRun run(account, PlanJobs(*provider, row.names, row.current, Held{}, 1, kNow, 25, why),
                  Held{}, 0);
    std::vector<std::string> wire;
    std::vector<std::string> loggable;
    Request request;
    // Each request is answered before the next is asked for. A JSON step depends on the previous
    // answer, for example the zone id z1 in the record lookup's path.
    while (run.NextRequest(request)) {
      wire.push_back(Wire(request));
      loggable.push_back(request.loggable_path);
      // No secret of either kind in what the log may show.
      EXPECT_EQ(request.loggable_path.find("s3cr"), std::string::npos);
      EXPECT_EQ(request.loggable_path.find("t0ken6"), std::string::npos);
      // The JSON APIs' servers answer each step as they do; the others
      // accept the request.
      Reply reply{200, std::string(Accepted(*provider))};
      if (IsJsonApi(*provider)) {
        const std::vector<Reply> replies = ApiReplies(row.preset, row.current);
        // The reply is chosen by how many requests have gone so far. Any step beyond the scripted
        // ones gets a 500, which would keep the worst outcome from being kUpdated.
        reply = wire.size() <= replies.size() ? replies[wire.size() - 1] : Reply{500, ""};
      }
      const Answer accepted{reply.status, "", reply.body};
      run.TakeAnswer(&accepted);
    }
    EXPECT_EQ(wire, row.wire);
    if (IsJsonApi(*provider)) {
      // Their paths carry no secret: the log shows them whole.
      for (std::size_t i = 0; i < wire.size() && i < loggable.size(); ++i) {
        // A JSON request's loggable path must appear whole inside its wire text, since nothing in
        // it is masked.
        EXPECT_NE(wire[i].find(loggable[i]), std::string::npos) << loggable[i];
      }
      EXPECT_EQ(run.Worst().outcome, Outcome::kUpdated);
    } else {
      EXPECT_EQ(loggable, row.loggable);
    }
  }
  // Every preset except dyndns2 must have rows, so the text protocols and the JSON APIs are both
  // required.
  HasRows(covered, "request", [](const Provider& p) { return p.protocol != ProtocolKind::kDyndns2; });
}

// These settings are refused before any request is built: the first NextRequest gives false and
// the worst verdict is a stop with its sentence. FreeDNS has one token per record, so two names
// stop. Namecheap wants the name inside the domain, so "badexample.com" is refused though it ends
// in "example.com".
TEST(Protocols, SettingsThatCannotMakeARequestStopWithTheirSentence) {
  struct Row {
    const char* label;
    const char* preset;
    const char* user;
    std::vector<std::string> names;
    Sent current;
    bool second_token;
    const char* reason_part;
  };
  const Row rows[] = {
      {"FreeDNS, AAAA without its token", "FreeDNS", "", {"h.mooo.com"}, {"", kV6}, false, "AAAA record's"},
      {"FreeDNS, two names for one token", "FreeDNS", "", {"a.mooo.com", "b.mooo.com"}, {kV4, ""}, true,
       "one record"},
      {"Namecheap, a name outside the domain", "Namecheap", "example.com", {"home.example.org"}, {kV4, ""},
       true, "not in the domain example.com"},
      {"Namecheap, a name that only ends alike", "Namecheap", "example.com", {"badexample.com"}, {kV4, ""},
       true, "not in the domain"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Provider& provider = *FindProvider(row.preset);
    Fixture f;
    if (!row.second_token) f.second_secret.Clear();
    const Account account = f.For(provider, row.user, row.names.size());
    Due why = Due::kNo;
    UpdateRun run(account, PlanJobs(provider, row.names, row.current, Held{}, 1, kNow, 25, why),
                  Held{}, 0);
    Request request;
    // Streams the request that was built, if one escaped, so the failure shows what it was.
    EXPECT_FALSE(run.NextRequest(request)) << Wire(request);
    const Verdict worst = run.Worst();
    EXPECT_EQ(worst.outcome, Outcome::kStopped);
    EXPECT_NE(worst.reason.find(row.reason_part), std::string::npos) << worst.reason;
  }
}

// The sentence is built from the family (A or AAAA), the name and the provider name given; the
// verdict names the host as well.
TEST(Protocols, AMissingRecordSaysWhichToCreateAndWhere) {
  const Verdict a = MissingRecord("home.example.com", Family::kIPv4, "Cloudflare");
  EXPECT_EQ(a.outcome, Outcome::kStopped);
  EXPECT_EQ(a.host, "home.example.com");
  EXPECT_EQ(a.reason, "create the A record for home.example.com at Cloudflare");
  EXPECT_EQ(MissingRecord("home.example.com", Family::kIPv6, "Gandi").reason,
            "create the AAAA record for home.example.com at Gandi");
}

// Each row is read as the only answer to a one-name IPv4 job. Read must finish with kDone and
// exactly one verdict. retry_after is passed as the Retry-After text, so FreeDNS's 429 with "300"
// becomes kTooOften.
TEST(Protocols, EveryDocumentedAnswerHasItsOutcome) {
  struct Row {
    const char* preset;
    unsigned status;
    const char* retry_after;
    std::string body;
    Outcome outcome;
    const char* reason_part;  // for a stop: part of the sentence the window shows
  };
  // Declares utf-16 but is ASCII text. The next step builds a real UTF-16LE copy by following each
  // byte with a NUL, and both forms must read as success.
  const std::string ok_xml =
      "<?xml version=\"1.0\" encoding=\"utf-16\"?><interface-response><Command>SETDNSHOST</Command>"
      "<Language>eng</Language><IP>84.17.2.1</IP><ErrCount>0</ErrCount><errors /><ResponseCount>0"
      "</ResponseCount><Done>true</Done></interface-response>";
  const std::string wrong_password =
      "<?xml version=\"1.0\" encoding=\"utf-16\"?><interface-response><Command>SETDNSHOST</Command>"
      "<ErrCount>1</ErrCount><errors><Err1>Passwords do not match</Err1></errors><Done>true</Done>"
      "</interface-response>";
  const std::string no_record =
      "<interface-response><ErrCount>1</ErrCount><errors><Err1>No Records updated. A record not "
      "Found;</Err1></errors></interface-response>";
  std::string utf16;
  for (char c : ok_xml) {
    utf16 += c;
    utf16 += '\0';
  }
  const Row rows[] = {
      {"DuckDNS", 200, "", "OK", Outcome::kUpdated, ""},
      {"DuckDNS", 200, "", "OK\n84.17.2.1\n\nUPDATED", Outcome::kUpdated, ""},
      {"DuckDNS", 200, "", "OK\n84.17.2.1\n\nNOCHANGE", Outcome::kUpdated, ""},
      {"DuckDNS", 200, "", "KO", Outcome::kStopped, "token"},
      {"DuckDNS", 200, "", "", Outcome::kServerTrouble, ""},
      {"DuckDNS", 200, "", "<html>maintenance</html>", Outcome::kServerTrouble, ""},
      {"DuckDNS", 301, "", "", Outcome::kStopped, ""},
      {"DuckDNS", 502, "", "", Outcome::kServerTrouble, ""},
      {"FreeDNS", 200, "", "Updated home.mooo.com to 84.17.2.1 in 0.211 seconds", Outcome::kUpdated, ""},
      {"FreeDNS", 200, "", "No IP change detected for home.mooo.com with IP 84.17.2.1, skipping update",
       Outcome::kUnchanged, ""},
      {"FreeDNS", 200, "", "ERROR: Address 84.17.2.1 has not changed.", Outcome::kUnchanged, ""},
      {"FreeDNS", 200, "", "ERROR: Unable to locate this record", Outcome::kStopped, "token"},
      {"FreeDNS", 200, "", "ERROR: Invalid update URL (2)", Outcome::kStopped, "update URL"},
      {"FreeDNS", 200, "", "ERROR: \"84.17.2.999\" is an invalid IP address.", Outcome::kStopped,
       "invalid"},
      {"FreeDNS", 200, "", "ERROR: something new", Outcome::kServerTrouble, ""},
      {"FreeDNS", 404, "", "Not Found", Outcome::kStopped, ""},
      {"FreeDNS", 429, "300", "", Outcome::kTooOften, ""},
      {"Namecheap", 200, "", ok_xml, Outcome::kUpdated, ""},
      {"Namecheap", 200, "", utf16, Outcome::kUpdated, ""},
      {"Namecheap", 200, "", wrong_password, Outcome::kStopped, "Passwords do not match"},
      {"Namecheap", 200, "", no_record, Outcome::kStopped, "A record not Found"},
      // A failure that mentions a count of zero elsewhere is still a failure.
      {"Namecheap", 200, "", "<ErrCount>1</ErrCount><Err1>ErrCount 0 expected</Err1>",
       Outcome::kStopped, "ErrCount 0 expected"},
      {"Namecheap", 200, "", "<html>Bad gateway</html>", Outcome::kServerTrouble, ""},
      {"Namecheap", 503, "", ok_xml, Outcome::kServerTrouble, ""},
  };
  std::set<std::string> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.preset) + " " + std::to_string(row.status) + " " + row.body.substr(0, 40));
    covered.insert(row.preset);
    const Provider& provider = *FindProvider(row.preset);
    Fixture f;
    const Account account = f.For(provider, "example.com", 1);
    // One name, IPv4 only. The account's user "example.com" gives Namecheap its domain.
    const Job job{{"home.example.com"}, {kV4, ""}};
    Progress progress;
    std::vector<Verdict> verdicts;
    const Answer answer{row.status, row.retry_after, row.body};
    // A fresh Progress for each row, so every answer is read as the first one of its job.
    ASSERT_EQ(ProtocolOf(provider).Read(account, job, progress, answer, verdicts), Next::kDone);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].outcome, row.outcome);
    // A body's verdict names the record; a status is the whole request's.
    EXPECT_EQ(verdicts[0].host, row.status == 200 ? "home.example.com" : "");
    // An empty reason_part leaves the sentence unchecked, as in the success rows.
    if (*row.reason_part != '\0') {
      EXPECT_NE(verdicts[0].reason.find(row.reason_part), std::string::npos) << verdicts[0].reason;
    }
  }
  // With the default scope, only the text protocols must have answer rows here.
  HasRows(covered, "answer");
}

// Random and mangled answers: every reading ends in one verdict per name, and
// only the documented success texts count as success.
TEST(Protocols, HostileAnswersEndInAClearOutcome) {
  // Success texts, failure texts and bare fragments of the protocols, which the loop below mutates
  // and stitches together.
  const std::vector<std::string> seeds = {
      "OK", "KO", "OK\n84.17.2.1\n\nUPDATED", "Updated h to 84.17.2.1 in 0.2 seconds",
      "No IP change detected for h", "ERROR: Address 84.17.2.1 has not changed.",
      "ERROR: Unable to locate this record", "<ErrCount>0</ErrCount>",
      "<ErrCount>1</ErrCount><errors><Err1>Passwords do not match</Err1></errors>",
      "<Err1>", "</Err1><Err1>", "good 84.17.2.1", ""};
  // A fixed seed makes every failing body reproducible, and each assertion prints the body.
  std::mt19937 random(20261214);
  const auto pick = [&random](std::size_t n) {
    // Uniform in [0, n-1]. n must be at least 1, which is why the erase step checks for an empty
    // body first.
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
  };
  for (const char* preset : {"DuckDNS", "FreeDNS", "Namecheap", "Custom"}) {
    SCOPED_TRACE(preset);
    const Provider& provider = *FindProvider(preset);
    Fixture f;
    const Account account = f.For(provider, "example.com", 2);
    const Job job{{"a.example.com", "b.example.com"}, {kV4, ""}};
    for (int i = 0; i < 3000; ++i) {
      std::string body = seeds[pick(seeds.size())];
      const std::size_t edits = pick(8);
      for (std::size_t e = 0; e < edits; ++e) {
        const char c = static_cast<char>(pick(256));
        // Four mutations: insert any byte (NUL and control bytes included), erase one byte, append
        // a seed, or append up to 1999 copies of a byte. At most seven are applied.
        switch (pick(4)) {
          case 0: body.insert(body.begin() + static_cast<std::ptrdiff_t>(pick(body.size() + 1)), c); break;
          case 1: if (!body.empty()) body.erase(pick(body.size()), 1); break;
          case 2: body += seeds[pick(seeds.size())]; break;
          default: body.append(pick(2000), c); break;
        }
      }
      // Bodies are capped at 4096 bytes after mutation.
      if (body.size() > 4096) body.resize(4096);
      // One answer in five, on average, gets a random status from 0 to 599; the rest are 200.
      const unsigned status = pick(5) == 0 ? static_cast<unsigned>(pick(600)) : 200u;
      Progress progress;
      std::vector<Verdict> verdicts;
      const Answer answer{status, "", body};
      const Next next = ProtocolOf(provider).Read(account, job, progress, answer, verdicts);
      // Whatever arrives, reading must finish, give one verdict per name (two here), never claim a
      // network error for an answer that came, and give every stop a code.
      ASSERT_EQ(next, Next::kDone);
      ASSERT_EQ(verdicts.size(), job.names.size()) << body;
      for (const Verdict& v : verdicts) {
        ASSERT_NE(v.outcome, Outcome::kNetworkError) << body;
        if (v.outcome == Outcome::kStopped) {
          ASSERT_FALSE(v.code.empty()) << body;
        }
        // For Namecheap, success is allowed only when the literal "<ErrCount>0</ErrCount>"
        // survived in the body.
        if (IsAcceptance(v.outcome) && provider.protocol == ProtocolKind::kNamecheap) {
          ASSERT_NE(body.find("<ErrCount>0</ErrCount>"), std::string::npos) << body;
        }
        // No control character of the server's reaches the window or the log.
        for (char c : v.code + v.reason) {
          const unsigned char u = static_cast<unsigned char>(c);
          ASSERT_TRUE(u >= 0x20 && u != 0x7f) << body;
        }
      }
    }
  }
}

// ---- What is kept per name

// Runs one cycle's requests against the answers given in turn and keeps the
// results; returns the names each request carried.
std::vector<std::vector<std::string>> Cycle(const Provider& provider,
                                            const std::vector<std::string>& names,
                                            const Sent& current, Held& held, std::uint64_t account,
                                            const std::vector<std::string>& answers, Verdict& worst,
                                            std::string_view user = "u") {
  Fixture f;
  const Account a = f.For(provider, user, names.size());
  Due why = Due::kNo;
  // requests_per_cycle is passed as the cycle's bound, unlike the per-row runs above, so
  // Namecheap's five-request limit applies here.
  UpdateRun run(a, PlanJobs(provider, names, current, held, account, kNow, 25, why), held,
                provider.requests_per_cycle);
  std::vector<std::vector<std::string>> sent;
  Request request;
  std::size_t next = 0;
  // The jobs are planned again from a copy of Held taken before the run. The n-th request is taken
  // to carry the n-th planned job's names, which the per-request name lists returned here rely on.
  const Held before = held;
  std::vector<Job> jobs = PlanJobs(provider, names, current, before, account, kNow, 25, why);
  while (run.NextRequest(request)) {
    sent.push_back(jobs[sent.size()].names);
    // The scripted answers are used in order; once they run out, each request gets the preset's
    // plain success text.
    const Answer answer{200, "", next < answers.size() ? std::string_view(answers[next]) : Accepted(provider)};
    ++next;
    run.TakeAnswer(&answer);
  }
  worst = run.Worst();
  // The run's results go into held with this account and kNow, so the next Cycle on the same held
  // sees those names as current.
  KeepResults(held, run.results(), names, account, kNow);
  return sent;
}

// Three dyndns2 names sent in one request, answered by one line per name. "good\nnochg\ndnserr"
// leaves only c not current. A missing third line counts as a failure for c. One line with an
// address covers all three, and one trouble line such as "911" leaves all three due.
TEST(Protocols, OnlyNamesNotCurrentAreSentAgain) {
  const std::vector<std::string> three = {"a.example.org", "b.example.org", "c.example.org"};
  using Names = std::vector<std::vector<std::string>>;
  struct Row {
    const char* label;
    std::vector<std::string> answers;  // the first cycle's, request by request
    Outcome worst;
    Names then;  // what the next cycle sends
  };
  const Row rows[] = {
      {"one line answers for every name", {"good 84.17.2.1"}, Outcome::kUpdated, {}},
      {"good, nochg, dnserr: the third alone again", {"good\nnochg\ndnserr"},
       Outcome::kServerTrouble, {{"c.example.org"}}},
      {"two lines for three: the third alone failed", {"good\nnochg"}, Outcome::kServerTrouble,
       {{"c.example.org"}}},
      {"a line per name, all good", {"good\ngood\nnochg"}, Outcome::kUpdated, {}},
      {"the middle name refused", {"good\nnohost\ngood"}, Outcome::kStopped, {{"b.example.org"}}},
      {"one trouble line for all", {"911"}, Outcome::kServerTrouble, {three}},
  };
  const Provider& custom = *FindProvider("Custom");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Held held;
    Verdict worst;
    // The first cycle always sends the three names together in one request.
    EXPECT_EQ(Cycle(custom, three, {kV4, ""}, held, 7, row.answers, worst), Names{three});
    EXPECT_EQ(worst.outcome, row.worst);
    // The second cycle has no scripted answers, so whatever it sends gets the plain success text.
    // Only which names are sent is compared.
    EXPECT_EQ(Cycle(custom, three, {kV4, ""}, held, 7, {}, worst), row.then);
  }
}

TEST(Protocols, AListThatGainsANameSendsItAloneAndAnotherAccountSendsAll) {
  const Provider& custom = *FindProvider("Custom");
  const std::vector<std::string> two = {"a.example.org", "b.example.org"};
  const std::vector<std::string> three = {"a.example.org", "b.example.org", "c.example.org"};
  using Names = std::vector<std::vector<std::string>>;
  Held held;
  Verdict worst;
  ASSERT_EQ(Cycle(custom, two, {kV4, ""}, held, 7, {"good\ngood"}, worst), Names{two});
  // a and b are held for this account, so only the added c goes, alone.
  EXPECT_EQ(Cycle(custom, three, {kV4, ""}, held, 7, {"good"}, worst), Names{{"c.example.org"}});
  EXPECT_EQ(Cycle(custom, three, {kV4, ""}, held, 7, {}, worst), Names{});
  // A name dropped from the list is forgotten: added back, it is sent.
  EXPECT_EQ(Cycle(custom, two, {kV4, ""}, held, 7, {}, worst), Names{});
  // The two-name cycle dropped c's record along with it.
  EXPECT_EQ(FindHeld(held, "c.example.org", Family::kIPv4), nullptr);
  // Another account (server, provider or credentials): every name again,
  // and nothing of the old account's records survives its first answer.
  Held other = held;
  // Account 8 on a copy: both names go, although the records held were for account 7. The answer
  // keeps only a, so the next cycle sends b alone. That shows no record of account 7 survived.
  EXPECT_EQ(Cycle(custom, two, {kV4, ""}, other, 8, {"good\ndnserr"}, worst), Names{two});
  EXPECT_EQ(Cycle(custom, two, {kV4, ""}, other, 8, {}, worst), Names{{"b.example.org"}});
  // A new address: every name.
  EXPECT_EQ(Cycle(custom, two, {"84.17.2.2", ""}, held, 7, {}, worst), Names{two});
}

// Hold takes the name, the family, the address, the time and an id. Setting held.account to 7 lets
// PlanJobs for account 7 trust the record; for another account it would not.
TEST(Protocols, EachFamilyIsKeptPerName) {
  // A provider that takes a family at a time: the IPv6 address of a name
  // goes alone once its IPv4 one is current, and only for that name.
  const Provider& he = *FindProvider("Hurricane Electric");
  const std::vector<std::string> one = {"h.example.org"};
  Held held;
  Hold(held, "h.example.org", Family::kIPv4, kV4, kNow - 60, "");
  held.account = 7;
  Due why = Due::kNo;
  // Hurricane Electric takes one family per request, so only the IPv6 address is due, alone.
  const std::vector<Job> jobs = PlanJobs(he, one, {kV4, kV6}, held, 7, kNow, 25, why);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].sent, (Sent{"", kV6}));
  // Both families in one request: the whole picture for any name due in one.
  const std::vector<Job> custom = PlanJobs(*FindProvider("Custom"), one, {kV4, kV6}, held, 7, kNow, 25, why);
  ASSERT_EQ(custom.size(), 1u);
  EXPECT_EQ(custom[0].sent, (Sent{kV4, kV6}));
  // A family accepted records only that family.
  Verdict worst;
  // The "good" answers Hurricane Electric's single IPv6 request. Only IPv6 is newly recorded, and
  // with both families held nothing is planned.
  Cycle(he, one, {kV4, kV6}, held, 7, {"good"}, worst);
  ASSERT_NE(FindHeld(held, "h.example.org", Family::kIPv6), nullptr);
  EXPECT_EQ(FindHeld(held, "h.example.org", Family::kIPv6)->address, kV6);
  EXPECT_TRUE(PlanJobs(he, one, {kV4, kV6}, held, 7, kNow, 25, why).empty());
}

// AdoptFamilyState turns the older per-family State into per-name records. When accepted_for
// matches the settings fingerprint given, every name counts as holding last_address and nothing is
// sent. Under another fingerprint nothing is adopted, so every name goes.
TEST(Protocols, StateFromBeforeNamesReadsAsEveryNameAccepted) {
  const Provider& custom = *FindProvider("Custom");
  const std::vector<std::string> names = {"a.example.org", "b.example.org"};
  State old;
  old.last_address = kV4;
  old.accepted_for = 41;  // the whole fingerprint, host list included
  old.last_update = kNow - 3600;
  struct Row {
    const char* label;
    std::uint64_t settings;
    bool sends;
  };
  const Row rows[] = {
      {"accepted for these settings: nothing is sent", 41, false},
      {"accepted for others: every name", 42, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Held held;
    AdoptFamilyState(held, old, names, row.settings, 7);
    Due why = Due::kNo;
    EXPECT_EQ(PlanJobs(custom, names, {kV4, ""}, held, 7, kNow, 25, why).empty(), !row.sends);
  }
  // Kept records are not overwritten by the family state.
  Held held;
  Hold(held, "a.example.org", Family::kIPv4, "84.17.2.9", kNow, "");
  held.account = 7;
  AdoptFamilyState(held, old, names, 41, 7);
  EXPECT_EQ(FindHeld(held, "b.example.org", Family::kIPv4), nullptr);
  // And the family state an older client reads follows the records: an
  // address counts as accepted only while every name holds it.
  State family;
  Held partly;
  partly.account = 7;
  Hold(partly, "a.example.org", Family::kIPv4, kV4, kNow, "");
  KeepFamilyState(family, partly, names, {kV4, ""}, 41, 7);
  EXPECT_EQ(family.last_address, "");
  Hold(partly, "b.example.org", Family::kIPv4, kV4, kNow - 10, "");
  KeepFamilyState(family, partly, names, {kV4, ""}, 41, 7);
  EXPECT_EQ(family.last_address, kV4);
  EXPECT_EQ(family.accepted_for, 41u);
  EXPECT_EQ(family.last_update, kNow - 10);
}

// A record written by HeldRecordText reads back equal, with an id or without one. Each damaged
// text must be refused.
TEST(Protocols, StoredRecordsReadBackAndDamagedOnesAreDropped) {
  const HeldRecord record{"a.example.org", Family::kIPv6, kV6, kNow, "rec-17"};
  HeldRecord read;
  ASSERT_TRUE(ReadHeldRecord(HeldRecordText(record), read));
  EXPECT_EQ(read, record);
  const HeldRecord no_id{"b.example.org", Family::kIPv4, kV4, kNow, ""};
  ASSERT_TRUE(ReadHeldRecord(HeldRecordText(no_id), read));
  EXPECT_EQ(read, no_id);
  for (const char* damaged :
       {"", "4", "5\t1\t84.17.2.1\ta", "4\tx\t84.17.2.1\ta", "4\t1\t84.17.2.1\t", "4\t1\t84.17.2.1\ta b",
        "4\t1\t84.17.2.1\ta\tid\textra", "4\t1234567890123456789\t84.17.2.1\ta"}) {
    SCOPED_TRACE(damaged);
    EXPECT_FALSE(ReadHeldRecord(damaged, read));
  }
}

// Seven names, a to g. Five requests go in the first cycle, the remaining two in the second, and
// none in the third. The size of Cycle's result is the number of requests sent.
TEST(Protocols, ACycleSendsNoMoreThanItsProvidersBound) {
  // Namecheap takes one name per request and at most five a cycle: the rest
  // wait for the next cycle, still due.
  const Provider& namecheap = *FindProvider("Namecheap");
  std::vector<std::string> names;
  for (char c = 'a'; c <= 'g'; ++c) names.push_back(std::string(1, c) + ".example.com");
  const std::string ok = "<ErrCount>0</ErrCount>";
  Held held;
  Verdict worst;
  EXPECT_EQ(Cycle(namecheap, names, {kV4, ""}, held, 7, {ok, ok, ok, ok, ok}, worst, "example.com").size(), 5u);
  EXPECT_EQ(worst.outcome, Outcome::kUpdated);
  EXPECT_EQ(Cycle(namecheap, names, {kV4, ""}, held, 7, {ok, ok}, worst, "example.com").size(), 2u);
  EXPECT_TRUE(Cycle(namecheap, names, {kV4, ""}, held, 7, {}, worst, "example.com").empty());
  // And waits at least its own interval between cycles.
  EXPECT_EQ(ProviderInterval(&namecheap, 5), 10u);
  EXPECT_EQ(ProviderInterval(&namecheap, 60), 60u);
  EXPECT_EQ(ProviderInterval(FindProvider("Custom"), 5), 5u);
}

// ---- The JSON APIs

// One cycle of a JSON API preset for `names` at `current`, its server
// answering each request in turn from `replies` (then 500); keeps what was
// accepted in `held`. Returns each request as "METHOD path".
struct ApiCycle {
  std::vector<std::string> requests;
  Verdict worst;
  bool capped = false;
};

ApiCycle RunApiCycle(const Provider& provider, const std::vector<std::string>& names,
                     const Sent& current, Held& held, std::uint64_t account,
                     const std::vector<Reply>& replies, std::string_view zone = "example.com") {
  Fixture f;
  Account a = f.For(provider, "", names.size());
  a.zone = zone;
  // The fingerprint is set to the same value as the account number PlanJobs is given.
  a.fingerprint = account;
  Due why = Due::kNo;
  UpdateRun run(a, PlanJobs(provider, names, current, held, account, kNow, 25, why), held,
                provider.requests_per_cycle);
  ApiCycle cycle;
  Request request;
  while (run.NextRequest(request)) {
    const std::size_t i = cycle.requests.size();
    cycle.requests.push_back(request.method + " " + request.url.path);
    // Answers by position, with 500 past the scripted replies, so an unexpected extra step shows
    // up as server trouble.
    const Reply reply = i < replies.size() ? replies[i] : Reply{500, ""};
    const Answer answer{reply.status, "", reply.body};
    run.TakeAnswer(&answer);
  }
  cycle.worst = run.Worst();
  // Whether the run stopped at the provider's bound with jobs still left.
  cycle.capped = run.capped();
  KeepResults(held, run.results(), names, account, kNow);
  return cycle;
}

// Returns the replies of a followed by those of b; a is taken by value so the caller's list is
// left alone.
std::vector<Reply> Cat(std::vector<Reply> a, const std::vector<Reply>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Protocols, EveryApiAnswerHasItsOutcome) {
  struct Row {
    const char* preset;
    std::size_t before;  // the steps answered as the API does before this answer
    unsigned status;
    const char* retry_after;
    std::string body;
    Outcome outcome;
    const char* reason_part;  // part of the sentence the window shows
    // A Retry-After of "300" becomes 5 minutes, "120" becomes 2 and "60" becomes 1. Linode's 429
    // without one is server trouble rather than kTooOften.
    unsigned wait = 0;        // kTooOften: the minutes asked
    // Passed as the Answer's fourth field. The rows expect the verdict to name no host then.
    bool cut = false;         // the answer was larger than the client reads
  };
  const std::string html503 = "<html><head><title>503 Service Temporarily Unavailable</title></head></html>";
  const Row rows[] = {
      // Cloudflare: the zone, the record, the PATCH.
      {"Cloudflare", 0, 200, "", R"({"success":true,"errors":[],"result":[]})", Outcome::kStopped,
       "has no zone example.com"},
      {"Cloudflare", 0, 403, "", R"({"success":false,"errors":[{"code":10000,"message":"Authentication error"}]})",
       Outcome::kStopped, "refused the API token (10000)"},
      {"Cloudflare", 0, 400, "",
       R"({"success":false,"errors":[{"code":6003,"message":"Invalid request headers","error_chain":[{"code":6111,"message":"Invalid format for Authorization header"}]}]})",
       Outcome::kStopped, "this is a Global API Key; create an API token with Zone DNS Edit"},
      {"Cloudflare", 0, 400, "",
       R"({"success":false,"errors":[{"code":6003,"message":"Invalid request headers","error_chain":[{"code":6103,"message":"Invalid format for X-Auth-Key header"}]}]})",
       Outcome::kStopped, "Global API Key"},
      {"Cloudflare", 1, 200, "", R"({"success":true,"errors":[],"result":[]})", Outcome::kStopped,
       "create the A record for home.example.com at Cloudflare"},
      {"Cloudflare", 1, 200, "",
       R"({"success":true,"result":[{"id":"rA","type":"A","name":"home.example.com","content":"84.17.2.1"}]})",
       Outcome::kUnchanged, ""},
      {"Cloudflare", 2, 400, "", R"({"success":false,"errors":[{"code":9021,"message":"Invalid TTL"}]})",
       Outcome::kStopped, "TTL"},
      {"Cloudflare", 2, 200, "", R"({"success":false,"errors":[]})", Outcome::kServerTrouble, ""},
      {"Cloudflare", 2, 429, "300", "", Outcome::kTooOften, "", 5},
      {"Cloudflare", 1, 200, "", R"({"success":true,"result":[)", Outcome::kServerTrouble, "", 0, true},
      // Porkbun: the read, the edit.
      {"Porkbun", 0, 400, "", R"({"status":"ERROR","message":"Domain is not opted in to API access."})",
       Outcome::kStopped, "turn on API Access"},
      {"Porkbun", 0, 400, "", R"j({"status":"ERROR","message":"Invalid API key. (002)"})j", Outcome::kStopped,
       "Invalid API key"},
      {"Porkbun", 0, 200, "", R"({"status":"SUCCESS","records":[]})", Outcome::kStopped,
       "create the A record for home.example.com at Porkbun"},
      {"Porkbun", 0, 200, "",
       R"({"status":"SUCCESS","records":[{"id":"1","name":"home.example.com","type":"A","content":"84.17.2.1","ttl":"600"}]})",
       Outcome::kUnchanged, ""},
      {"Porkbun", 0, 503, "", html503, Outcome::kServerTrouble, ""},
      {"Porkbun", 1, 503, "120", html503, Outcome::kTooOften, "", 2},
      {"Porkbun", 1, 400, "", R"({"status":"ERROR","message":"Edit error: We were unable to edit the DNS record."})",
       Outcome::kStopped, "unable to edit"},
      // Gandi: the record set, the PUT.
      {"Gandi LiveDNS", 0, 401, "", R"({"object":"HTTPUnauthorized","cause":"Unauthorized","code":401,"message":"The server could not verify that you authorized to access the document you requested."})",
       Outcome::kStopped, "personal access tokens expire"},
      {"Gandi LiveDNS", 0, 403, "", R"({"object":"HTTPForbidden","cause":"Forbidden","code":403,"message":"Access was denied to this resource."})",
       Outcome::kStopped, "Gandi refused the token"},
      {"Gandi LiveDNS", 0, 404, "", R"({"object":"HTTPNotFound","cause":"Not Found","code":404,"message":"The resource could not be found."})",
       Outcome::kStopped, "create the A record for home.example.com at Gandi LiveDNS"},
      {"Gandi LiveDNS", 0, 200, "", R"({"rrset_name":"home","rrset_type":"A","rrset_ttl":300,"rrset_values":["84.17.2.1"]})",
       Outcome::kUnchanged, ""},
      {"Gandi LiveDNS", 1, 409, "", R"({"code":409,"message":"A conflicting rrset exists","object":"HTTPConflict","cause":"Conflict"})",
       Outcome::kStopped, "A conflicting rrset exists"},
      // DigitalOcean: the record by name, the PATCH by id.
      {"DigitalOcean", 0, 401, "", R"({"id":"Unauthorized","message":"Unable to authenticate you"})",
       Outcome::kStopped, "domain read and update"},
      {"DigitalOcean", 0, 200, "", R"({"domain_records":[],"meta":{"total":0}})", Outcome::kStopped,
       "create the A record for home.example.com at DigitalOcean"},
      {"DigitalOcean", 0, 429, "60", R"({"id":"too_many_requests","message":"API Rate limit exceeded."})",
       Outcome::kTooOften, "", 1},
      {"DigitalOcean", 1, 404, "", R"({"id":"not_found","message":"The resource you were accessing could not be found."})",
       Outcome::kStopped, "create the A record for home.example.com at DigitalOcean"},
      {"DigitalOcean", 1, 500, "", "", Outcome::kServerTrouble, ""},
      // Hetzner: the record set, the set_records action.
      {"Hetzner", 0, 401, "", R"({"error":{"code":"unauthorized","message":"unable to authenticate","details":{}}})",
       Outcome::kStopped, "Hetzner refused the API token"},
      {"Hetzner", 0, 404, "", R"({"error":{"code":"not_found","message":"rrset not found","details":{}}})",
       Outcome::kStopped, "create the A record for home.example.com at Hetzner"},
      {"Hetzner", 0, 200, "", R"({"rrset":{"name":"home","type":"A","ttl":null,"records":[{"value":"84.17.2.1"}]}})",
       Outcome::kUnchanged, ""},
      {"Hetzner", 1, 201, "", R"({"action":{"id":13,"status":"error","error":{"code":"action_failed","message":"zone is locked"}}})",
       Outcome::kServerTrouble, ""},
      {"Hetzner", 1, 422, "", R"({"error":{"code":"invalid_input","message":"invalid input in field 'records'"}})",
       Outcome::kStopped, "invalid input"},
      // Linode: the domain, its records, the PUT.
      {"Linode", 0, 401, "", R"({"errors":[{"reason":"Invalid Token"}]})", Outcome::kStopped, "Invalid Token"},
      {"Linode", 0, 200, "", R"({"data":[],"page":1,"pages":1,"results":0})", Outcome::kStopped,
       "has no domain example.com"},
      {"Linode", 1, 200, "", R"({"data":[{"id":42,"type":"MX","name":"","target":"mail.example.com"}],"page":1,"pages":1})",
       Outcome::kStopped, "create the A record for home.example.com at Linode"},
      {"Linode", 2, 400, "", R"({"errors":[{"reason":"Target must be a valid IPv4 address.","field":"target"}]})",
       Outcome::kStopped, "Target must be a valid IPv4 address."},
      {"Linode", 2, 429, "", "", Outcome::kServerTrouble, ""},
  };
  std::set<std::string> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.preset) + " step " + std::to_string(row.before) + " " +
                 std::to_string(row.status) + " " + row.body.substr(0, 50));
    covered.insert(row.preset);
    const Provider& provider = *FindProvider(row.preset);
    Fixture f;
    const Account account = f.For(provider, "", 1);
    const std::vector<Reply> replies = ApiReplies(row.preset, Family::kIPv4);
    // The judged step must be one of the steps the scripted replies cover.
    ASSERT_LT(row.before, replies.size());
    const Held held;
    Due why = Due::kNo;
    // An empty Held and account 0: every step from the zone lookup on is needed.
    UpdateRun run(account, PlanJobs(provider, {"home.example.com"}, {kV4, ""}, held, 0, kNow, 25, why),
                  held, 0);
    Request request;
    std::size_t sent = 0;
    while (run.NextRequest(request)) {
      ++sent;
      ASSERT_LE(sent, row.before + 1) << "a step after the judged answer: " << request.url.path;
      if (sent <= row.before) {
        const Answer answer{replies[sent - 1].status, "", replies[sent - 1].body};
        run.TakeAnswer(&answer);
      } else {
        const Answer answer{row.status, row.retry_after, row.body, row.cut};
        run.TakeAnswer(&answer);
      }
    }
    // Exactly the judged step ends the run, whether it stopped it or finished it.
    ASSERT_EQ(sent, row.before + 1);
    const Verdict worst = run.Worst();
    EXPECT_EQ(worst.outcome, row.outcome) << worst.code << " " << worst.reason;
    EXPECT_EQ(worst.wait_minutes, row.wait);
    // The window says which name; an answer too large to read is the
    // request's, not the name's.
    EXPECT_EQ(worst.host, row.cut ? "" : "home.example.com");
    if (*row.reason_part != '\0') {
      EXPECT_NE(worst.reason.find(row.reason_part), std::string::npos) << worst.reason;
    }
    // Every stop carries a code as well as a sentence.
    if (worst.outcome == Outcome::kStopped) {
      EXPECT_FALSE(worst.code.empty());
    }
  }
  HasRows(covered, "answer", IsJsonApi);
}

// Ids learnt are kept per name and family and spare the lookups next time;
// a kept id refused as gone is looked up once more, and a second refusal
// stops with the record to create. APIs without ids read first every time.
TEST(Protocols, ApiIdsAreKeptReusedAndLookedUpOnceMoreWhenGone) {
  // A kept id holds the zone or domain id and the record id with a colon between them (Cloudflare,
  // Linode), or the record id alone (DigitalOcean). Presets with no kept id have empty fields and
  // take the id-less branch.
  struct Row {
    const char* preset;
    std::string kept;      // the id kept after the first cycle
    std::string gone;      // the write's answer when the record is gone (404)
    std::string kept_new;  // the id kept once the record was found anew
    std::string write;     // the write to the kept record
  };
  const Row rows[] = {
      {"Cloudflare", "z1:rA", R"({"success":false,"errors":[{"code":81044,"message":"Record does not exist."}]})",
       "z1:rA2", "PATCH /client/v4/zones/z1/dns_records/rA"},
      {"DigitalOcean", "3352896", R"({"id":"not_found","message":"The resource you were accessing could not be found."})",
       "3352898", "PATCH /v2/domains/example.com/records/3352896"},
      {"Linode", "1234:5678", R"({"errors":[{"reason":"Not found"}]})", "1234:5680", "PUT /v4/domains/1234/records/5678"},
      {"Gandi LiveDNS", "", "", "", ""},
      {"Porkbun", "", "", "", ""},
      {"Hetzner", "", "", "", ""},
  };
  const std::vector<std::string> home = {"home.example.com"};
  std::set<std::string> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.preset);
    covered.insert(row.preset);
    const Provider& provider = *FindProvider(row.preset);
    const std::vector<Reply> fresh = ApiReplies(row.preset, Family::kIPv4);
    Held held;
    // The first cycle looks everything up and keeps the record's ids.
    ApiCycle c = RunApiCycle(provider, home, {kV4, ""}, held, 7, fresh);
    EXPECT_EQ(c.requests.size(), fresh.size());
    EXPECT_EQ(c.worst.outcome, Outcome::kUpdated);
    ASSERT_NE(FindHeld(held, "home.example.com", Family::kIPv4), nullptr);
    EXPECT_EQ(FindHeld(held, "home.example.com", Family::kIPv4)->id, row.kept);
    // Nothing new: nothing sent.
    EXPECT_TRUE(RunApiCycle(provider, home, {kV4, ""}, held, 7, {}).requests.empty());
    // The last scripted reply is the accepted write, reused as the answer to a write sent straight
    // to the kept record.
    const Reply write = fresh.back();
    if (row.kept.empty()) {
      // No id to keep: the record is read before every write.
      c = RunApiCycle(provider, home, {"84.17.2.2", ""}, held, 7, fresh);
      EXPECT_EQ(c.requests.size(), fresh.size());
      EXPECT_EQ(c.worst.outcome, Outcome::kUpdated);
      continue;
    }
    // A new address: the write alone, to the kept record.
    c = RunApiCycle(provider, home, {"84.17.2.2", ""}, held, 7, {write});
    EXPECT_EQ(c.requests, std::vector<std::string>{row.write});
    EXPECT_EQ(c.worst.outcome, Outcome::kUpdated);
    // The kept ids of another account are not used: looked up anew.
    Held other = held;
    // Account 8 works on a copy, and account 7's kept ids are ignored, so every lookup runs.
    EXPECT_EQ(RunApiCycle(provider, home, {"84.17.2.4", ""}, other, 8, fresh).requests.size(), fresh.size());
    // The record made anew under another id: refused, looked up once more.
    std::vector<Reply> anew = fresh;
    // The same replies, with the record found under a new id.
    for (Reply& r : anew) {
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"rA", "rA2"}, {"3352896", "3352898"},
                                     {"5678", "5680"}}) {
        // The search resumes after the inserted text. "rA2" contains "rA", so without that skip
        // the loop would keep finding it and never end.
        for (auto at = r.body.find(from); at != std::string::npos; at = r.body.find(from, at + to.size())) {
          r.body.replace(at, from.size(), to);
        }
      }
    }
    // A 404 to the kept write, then one full lookup under the new id: 1 + fresh.size() requests,
    // and the new id (for example "z1:rA2") is kept.
    c = RunApiCycle(provider, home, {"84.17.2.5", ""}, held, 7, Cat({{404, row.gone}}, anew));
    EXPECT_EQ(c.requests.size(), 1 + fresh.size());
    EXPECT_EQ(c.worst.outcome, Outcome::kUpdated) << c.worst.reason;
    EXPECT_EQ(FindHeld(held, "home.example.com", Family::kIPv4)->id, row.kept_new);
    // Gone, and still refused after the lookup found it: one lookup only,
    // then the stop says which record to create, and where.
    c = RunApiCycle(provider, home, {"84.17.2.6", ""}, held, 7,
                    Cat(Cat({{404, row.gone}}, std::vector<Reply>(anew.begin(), anew.end() - 1)), {{404, row.gone}}));
    EXPECT_EQ(c.requests.size(), 1 + fresh.size());
    EXPECT_EQ(c.worst.outcome, Outcome::kStopped);
    EXPECT_EQ(c.worst.reason,
              "create the A record for home.example.com at " + std::string(provider.name));
  }
  HasRows(covered, "id", IsJsonApi);
}

// A zone given as 32 hex digits is used as the zone id directly, so the first scripted reply (the
// zone lookup) is dropped and the record lookup comes first.
TEST(Protocols, CloudflareTakesAPastedZoneIdWithoutLookingTheZoneUp) {
  const Provider& cloudflare = *FindProvider("Cloudflare");
  const std::string zone_id = "023e105f4ecef8ad9ca31a8372d0c353";
  std::vector<Reply> replies = ApiReplies("Cloudflare", Family::kIPv6);
  replies.erase(replies.begin());
  Held held;
  const ApiCycle c = RunApiCycle(cloudflare, {"home.example.com"}, {"", kV6}, held, 7, replies, zone_id);
  EXPECT_EQ(c.requests,
            (std::vector<std::string>{"GET /client/v4/zones/" + zone_id + "/dns_records?type=AAAA&name=home.example.com",
                                      "PATCH /client/v4/zones/" + zone_id + "/dns_records/rAAAA"}));
  EXPECT_EQ(c.worst.outcome, Outcome::kUpdated);
  // A zone name of 32 characters that are not all hex digits is a name.
  Held other;
  EXPECT_EQ(RunApiCycle(cloudflare, {"home.example.com"}, {"", kV6}, other, 7, {}, "example.com")
                .requests.front(),
            "GET /client/v4/zones?name=example.com");
}

// Each setting is refused before any request. A zone of a single space counts as no zone.
// "badexample.com" ends in "example.com" but is not in that zone.
TEST(Protocols, ApiSettingsThatCannotMakeARequestStopWithTheirSentence) {
  struct Row {
    const char* label;
    const char* preset;
    const char* zone;
    const char* name;
    bool token;
    bool second_secret;
    const char* reason_part;
  };
  const Row rows[] = {
      {"no token", "Linode", "example.com", "home.example.com", false, true, "personal access token"},
      {"Porkbun without its secret key", "Porkbun", "example.com", "home.example.com", true, false,
       "secret API key"},
      {"no zone", "Gandi LiveDNS", " ", "home.example.com", true, true, "enter the domain"},
      {"a name outside the zone", "Hetzner", "example.com", "home.example.org", true, true,
       "is not in the zone example.com"},
      {"a name that only ends alike", "DigitalOcean", "example.com", "badexample.com", true, true,
       "not in the zone"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Provider& provider = *FindProvider(row.preset);
    Fixture f;
    if (!row.token) f.password.Clear();
    if (!row.second_secret) f.second_secret.Clear();
    Account account = f.For(provider, "", 1);
    account.zone = row.zone;
    const Held held;
    Due why = Due::kNo;
    UpdateRun run(account, PlanJobs(provider, {row.name}, {kV4, ""}, held, 0, kNow, 25, why), held, 0);
    Request request;
    EXPECT_FALSE(run.NextRequest(request)) << Wire(request);
    EXPECT_EQ(run.Worst().outcome, Outcome::kStopped);
    EXPECT_NE(run.Worst().reason.find(row.reason_part), std::string::npos) << run.Worst().reason;
  }
}

// A long host list never takes more requests a cycle than the provider
// allows: what is left waits, still due, for the next cycle. The bound
// holds with a cycle every minute ("Update now" in the service is let
// through once a minute) and every job begun finished, however long.
TEST(Protocols, AnApiCycleStaysWithinItsProvidersRateLimit) {
  // The documented limits: `requests` per `minutes` minutes.
  struct Limit {
    const char* preset;
    unsigned requests;
    unsigned minutes;  // per this many minutes
  };
  const Limit limits[] = {{"Cloudflare", 1200, 5}, {"Gandi LiveDNS", 1000, 1}, {"DigitalOcean", 250, 1},
                          {"DigitalOcean", 5000, 60}, {"Linode", 800, 2}};
  for (const Limit& limit : limits) {
    SCOPED_TRACE(std::string(limit.preset) + " per " + std::to_string(limit.minutes) + " minutes");
    const Provider& provider = *FindProvider(limit.preset);
    ASSERT_NE(provider.requests_per_cycle, 0u);
    // At worst a cycle sends requests_per_cycle - 1 requests, then finishes the job begun at the
    // bound in up to kMaxStepsPerJob steps. With a cycle each minute, a window of m minutes can
    // meet m + 1 cycles. For Cloudflare's 1200 per 5 minutes, six cycles must send no more than
    // 1200 requests, so a cycle's worst case is at most 200.
    const unsigned most_per_cycle = provider.requests_per_cycle - 1 + kMaxStepsPerJob;
    EXPECT_LE((limit.minutes + 1) * most_per_cycle, limit.requests);
  }
  // Porkbun takes about one request a second; Hetzner documents none.
  EXPECT_GE(FindProvider("Porkbun")->request_gap_ms, 1000u);
  EXPECT_NE(FindProvider("Hetzner")->requests_per_cycle, 0u);

  std::set<std::string> covered;
  for (const Provider& provider : Providers()) {
    if (!IsJsonApi(provider)) continue;
    SCOPED_TRACE(provider.name);
    covered.insert(std::string(provider.name));
    ASSERT_NE(provider.requests_per_cycle, 0u);
    std::vector<std::string> names;
    std::vector<Reply> replies;
    // Every name takes two requests at least: more than one cycle's worth.
    for (unsigned i = 0; i < provider.requests_per_cycle; ++i) {
      std::string sub = std::to_string(i);
      sub.insert(sub.begin(), 'h');
      names.push_back(sub + ".example.com");
      replies = Cat(replies, ApiReplies(provider.name, Family::kIPv4, sub));
    }
    Held held;
    const ApiCycle first = RunApiCycle(provider, names, {kV4, ""}, held, 7, replies);
    // The cycle was cut at the bound. It sent at least the bound's worth of requests, but fewer
    // than the bound plus one whole job, because the job running at the bound is finished.
    EXPECT_TRUE(first.capped);
    EXPECT_EQ(first.worst.outcome, Outcome::kUpdated);
    EXPECT_GE(first.requests.size(), provider.requests_per_cycle);
    EXPECT_LT(first.requests.size(), provider.requests_per_cycle + kMaxStepsPerJob);
    // The names left over are sent next cycle, and only they.
    Due why = Due::kNo;
    // The records kept are the names fully accepted this cycle. The next plan must hold exactly
    // the rest.
    const std::size_t done = held.records.size();
    EXPECT_GT(done, 0u);
    EXPECT_EQ(PlanJobs(provider, names, {kV4, ""}, held, 7, kNow, 25, why).size(), names.size() - done);
  }
  HasRows(covered, "rate limit", IsJsonApi);
}

}  // namespace
