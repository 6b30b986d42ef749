// The shipped client with the presets of providers that have their own
// update APIs, end to end: "QVR20.exe -once" sends to the provider's real
// host name over HTTPS with the certificate checks on, and reaches our test
// server only because, for the server's run, that name points at it in the
// system's hosts file and the server's throw-away CA is trusted in the
// system's store (Wine resolves and trusts as the system it runs on does).
// The server records each request as it arrived, and answers as the API.
#include <string>
#include <vector>

#include "dyndns2_support.h"

namespace {

using namespace client_test;

constexpr char kAddress[] = "84.17.2.7";
constexpr char kAddress6[] = "2a02:8071:1:2::77";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// "METHOD target" of each request, in the order they came; with
// `decoded`, the target's %XX escapes undone (where the escaping of a
// character that needs none, such as "@" in a query, is not the point).
std::vector<std::string> Calls(const std::vector<Received>& requests, bool decoded = false) {
  std::vector<std::string> calls;
  for (const Received& r : requests) {
    std::string target;
    for (size_t i = 0; i < r.target.size(); ++i) {
      if (decoded && r.target[i] == '%' && i + 2 < r.target.size()) {
        target += static_cast<char>(std::stoi(r.target.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        target += r.target[i];
      }
    }
    calls.push_back(r.method + " " + target);
  }
  return calls;
}

class ClientProvider : public ::testing::Test {
 protected:
  explicit ClientProvider(ProviderNames names = ProviderNames::kYes) : server_(names) {}

  void SetUp() override {
    ASSERT_NE(server_.port(), 0) << "the test server did not start with the provider names";
    exe_ = folder_.AddClient(ClientV221());
    settings_.SetDword("Interval", 10);
    // The address checks stay on the loopback port: this machine reaches no
    // check service, and the provider names are all the server answers for.
    settings_.Set("CheckIPUrl", "http://" + server_.HostAndPort() + "/checkip");
    server_.SetAddress(kAddress);
    if (server_.port6() != 0) {
      settings_.SetDword("IPv6", 1);
      server_.SetCheck("v6", std::string(kAddress6) + "\n");
      settings_.Set("IPv6CheckUrl", server_.CheckUrl6("v6"));
    }
  }

  DWORD Once() const {
    Process client(Quoted(exe_) + " -once");
    return client.WaitExit(60000);
  }
  std::string Log() const { return ReadAll(folder_.File(kEventLogFile)); }

  // No form of a token the client sent, in the log or in the settings'
  // plain values.
  void ExpectSecretsKeptBack(const std::vector<std::string>& secrets) const {
    const std::string log = Log();
    for (const std::string& secret : secrets) {
      SCOPED_TRACE(secret);
      EXPECT_FALSE(Contains(log, secret)) << log;
      for (const char* name : {"Password", "Password2"}) {
        DWORD type = 0;
        std::string stored;
        EXPECT_FALSE(settings_.Get(name, type, stored) && Contains(stored, secret)) << name;
      }
    }
  }

  Dyndns2Server server_;
  ClientSettings settings_;
  ScratchFolder folder_;
  std::string exe_;
};

TEST_F(ClientProvider, DuckDnsUpdatesEveryNameAtItsOwnHostAndStopsOnKO) {
  // A token of the account's, with characters a query must escape.
  const std::string token = "d5c1b6e2-7a0f-4c3e+9b8d/1e2f3a4b5c6d";
  const std::string escaped = "d5c1b6e2-7a0f-4c3e%2B9b8d%2F1e2f3a4b5c6d";
  server_.SetDuckDns(token, "home,office");
  settings_.Set("Provider", "DuckDNS");
  settings_.Set("HostName", "home.duckdns.org, office");
  settings_.Set("Password", token);

  EXPECT_EQ(Once(), 0u) << Log();
  std::vector<Received> updates = server_.RequestsTo("www.duckdns.org");
  ASSERT_EQ(updates.size(), 1u) << Log();
  const std::string families = server_.port6() != 0
                                   ? std::string("&ip=") + kAddress + "&ipv6=" + kAddress6
                                   : std::string("&ip=") + kAddress;
  EXPECT_EQ(updates[0].method, "GET");
  EXPECT_EQ(updates[0].target, "/update?domains=home,office&token=" + escaped + families);
  EXPECT_EQ(updates[0].authorization, "");
  EXPECT_EQ(updates[0].user_agent, "Brastow - Orvex QVR - v2.2.1");
  // Nothing of the update went anywhere but the provider's name.
  EXPECT_EQ(server_.Updates().size(), 0u);
  const std::vector<std::string> log = LogEvents(folder_.File(kEventLogFile));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(Contains(log[0], "home.duckdns.org")) << log[0];
  EXPECT_TRUE(Contains(log[0], ": OK")) << log[0];

  // Unchanged: checked again, not sent again.
  EXPECT_EQ(Once(), 0u);
  EXPECT_EQ(server_.RequestsTo("www.duckdns.org").size(), 1u);

  // A token the provider no longer takes: KO stops until the settings change.
  server_.SetDuckDns("another-token", "home,office");
  server_.SetAddress("84.17.2.8");
  EXPECT_EQ(Once(), 3u) << Log();
  EXPECT_EQ(Once(), 3u);
  updates = server_.RequestsTo("www.duckdns.org");
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_TRUE(Contains(updates[1].target, "&ip=84.17.2.8")) << updates[1].target;
  EXPECT_TRUE(Contains(LogEvents(folder_.File(kEventLogFile)).back(), "DuckDNS refused the token"))
      << Log();
  ExpectSecretsKeptBack({token, escaped});
}

TEST_F(ClientProvider, FreeDnsUpdatesEachRecordWithItsTokenAtItsFamilysHost) {
  const std::string token4 = "QUJDREVGR0hJSktMTU5PUDoxMjM0NTY3OA";
  const std::string token6 = "WllYV1ZVVFNSUVBPTk1MSzo4NzY1NDMyMQ";
  server_.SetFreeDnsRecords(token4 + " 4 home.mooo.com\n" + token6 + " 6 home.mooo.com\n");
  settings_.Set("Provider", "FreeDNS");
  settings_.Set("HostName", "home.mooo.com");
  settings_.Set("Password", token4);
  settings_.Set("Password2", token6);

  EXPECT_EQ(Once(), 0u) << Log();
  const std::vector<Received> v4 = server_.RequestsTo("sync.afraid.org");
  ASSERT_EQ(v4.size(), 1u) << Log();
  EXPECT_EQ(v4[0].method, "GET");
  EXPECT_EQ(v4[0].target, "/u/" + token4 + "/?ip=" + kAddress);
  EXPECT_EQ(v4[0].authorization, "");
  if (server_.port6() != 0) {
    const std::vector<Received> v6 = server_.RequestsTo("v6.sync.afraid.org");
    ASSERT_EQ(v6.size(), 1u) << Log();
    EXPECT_EQ(v6[0].target, "/u/" + token6 + "/?ip=" + kAddress6);
  }
  EXPECT_EQ(server_.Updates().size(), 0u);
  EXPECT_TRUE(Contains(Log(), "Updated")) << Log();

  // A record the provider no longer knows (the token was made anew there):
  // its answer stops the updates, and the next cycle sends nothing.
  server_.SetFreeDnsRecords(token6 + " 6 home.mooo.com\n");
  server_.SetAddress("84.17.2.9");
  const size_t before = server_.Requests().size();
  EXPECT_EQ(Once(), 3u) << Log();
  const std::vector<Received> refused = server_.RequestsTo("sync.afraid.org");
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[1].target, "/u/" + token4 + "/?ip=84.17.2.9");
  EXPECT_TRUE(Contains(Log(), "FreeDNS knows no record for this token")) << Log();
  const size_t after = server_.Requests().size();
  EXPECT_GT(after, before);
  EXPECT_EQ(Once(), 3u);
  EXPECT_EQ(server_.Requests().size(), after);
  ExpectSecretsKeptBack({token4, token6});
}

TEST_F(ClientProvider, CloudflareFindsItsIdsPatchesOnlyTheAddressAndFindsARecreatedRecord) {
  const std::string token = "Yk3vQ_9xR2mT7pLw4sNc8dHf1gJa6uEz0bKi5oVy";
  const std::string zone = "023e105f4ecef8ad9ca31a8372d0c353";
  const std::string records = "/client/v4/zones/" + zone + "/dns_records";
  const auto account = [&](const std::string& record_id, const std::string& content) {
    return R"({"token":")" + token + R"(","zones":{"example.com":")" + zone +
           R"("},"records":[{"id":")" + record_id + R"(","zone":")" + zone +
           R"(","type":"A","name":"home.example.com","content":")" + content +
           R"(","proxied":true,"ttl":1}]})";
  };
  server_.SetCloudflare(account("372e67954025e0ba6aaa6d586b9e0b59", "84.17.1.1"));
  settings_.Set("Provider", "Cloudflare");
  settings_.Set("HostName", "home.example.com");
  settings_.Set("Zone", "example.com");
  settings_.Set("Password", token);
  // The families' requests are the native tests' business; one is enough
  // to follow the ids here.
  settings_.SetDword("IPv6", 0);

  EXPECT_EQ(Once(), 0u) << Log();
  std::vector<Received> calls = server_.RequestsTo("api.cloudflare.com");
  ASSERT_EQ(calls.size(), 3u) << Log();
  EXPECT_EQ(calls[0].method + " " + calls[0].target, "GET /client/v4/zones?name=example.com");
  EXPECT_EQ(calls[1].method + " " + calls[1].target,
            "GET " + records + "?type=A&name=home.example.com");
  EXPECT_EQ(calls[2].method + " " + calls[2].target,
            "PATCH " + records + "/372e67954025e0ba6aaa6d586b9e0b59");
  EXPECT_EQ(calls[2].body, R"({"content":"84.17.2.7"})");
  for (const Received& call : calls) EXPECT_EQ(call.authorization, "Bearer " + token);
  // The proxy and the TTL stay as the user set them.
  EXPECT_TRUE(Contains(server_.Cloudflare(),
                       R"("content": "84.17.2.7", "proxied": true, "ttl": 1)"))
      << server_.Cloudflare();

  // The user deleted the record and made it anew: the kept id is refused
  // (404), the ids are looked up once more (the zone's again too, or not)
  // and the new record is changed.
  server_.SetCloudflare(account("9a7806061c88ada191ed06f989cc3dac", "84.17.1.1"));
  server_.SetAddress("84.17.2.8");
  EXPECT_EQ(Once(), 0u) << Log();
  calls = server_.RequestsTo("api.cloudflare.com");
  std::string all;
  for (const Received& call : calls) all += call.method + " " + call.target + "\n";
  ASSERT_TRUE(calls.size() == 6u || calls.size() == 7u) << all;
  EXPECT_EQ(calls[3].method + " " + calls[3].target,
            "PATCH " + records + "/372e67954025e0ba6aaa6d586b9e0b59");
  if (calls.size() == 7u) {
    EXPECT_EQ(calls[4].method + " " + calls[4].target, "GET /client/v4/zones?name=example.com");
  }
  const Received& lookup = calls[calls.size() - 2];
  EXPECT_EQ(lookup.method + " " + lookup.target,
            "GET " + records + "?type=A&name=home.example.com");
  EXPECT_EQ(calls.back().method + " " + calls.back().target,
            "PATCH " + records + "/9a7806061c88ada191ed06f989cc3dac");
  EXPECT_EQ(calls.back().body, R"({"content":"84.17.2.8"})");
  EXPECT_TRUE(Contains(server_.Cloudflare(), R"("content": "84.17.2.8")")) << server_.Cloudflare();

  // Over the rate limit: 429 with Retry-After holds every request until then.
  server_.SetApiStatus(429, "300");
  server_.SetAddress("84.17.2.9");
  const long long start = UnixNow();
  EXPECT_EQ(Once(), 4u) << Log();
  EXPECT_GE(static_cast<long long>(settings_.GetNumber("RetryAfter")), start + 300);
  const size_t sent = server_.RequestsTo("api.cloudflare.com").size();
  EXPECT_EQ(sent, calls.size() + 1);
  EXPECT_EQ(Once(), 6u);
  EXPECT_EQ(server_.RequestsTo("api.cloudflare.com").size(), sent);
  ExpectSecretsKeptBack({token});
}

TEST_F(ClientProvider, PorkbunReadsTheRecordFirstKeepsItsTtlAndWaitsOutAnOverloadPage) {
  const std::string api_key = "pk1_4c7a0e9f2b8d6135e0a7c9f1b3d5e7092a4c6e8f";
  const std::string secret_key = "sk1_9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f1e0d";
  server_.SetPorkbun(R"({"apikey":")" + api_key + R"(","secretapikey":")" + secret_key +
                     R"(","records":[{"id":"106926659","domain":"example.com","type":"A",)"
                     R"("sub":"home","content":"84.17.1.1","ttl":"900"}]})");
  settings_.Set("Provider", "Porkbun");
  settings_.Set("HostName", "home.example.com");
  settings_.Set("Zone", "example.com");
  settings_.Set("Password", api_key);
  settings_.Set("Password2", secret_key);
  settings_.SetDword("IPv6", 0);

  EXPECT_EQ(Once(), 0u) << Log();
  const std::vector<Received> calls = server_.RequestsTo("api.porkbun.com");
  ASSERT_EQ(calls.size(), 2u) << Log();
  const std::string keys =
      R"({"apikey":")" + api_key + R"(","secretapikey":")" + secret_key + R"(")";
  EXPECT_EQ(calls[0].method + " " + calls[0].target,
            "POST /api/json/v3/dns/retrieveByNameType/example.com/A/home");
  EXPECT_EQ(calls[0].body, keys + "}");
  EXPECT_EQ(calls[1].method + " " + calls[1].target,
            "POST /api/json/v3/dns/editByNameType/example.com/A/home");
  // The TTL read back is sent back, not the minimum.
  EXPECT_EQ(calls[1].body, keys + R"(,"content":"84.17.2.7","ttl":"900"})");
  EXPECT_TRUE(Contains(server_.Porkbun(), R"("content": "84.17.2.7", "ttl": "900")"))
      << server_.Porkbun();

  // Overloaded, Porkbun answers 503 with a page of HTML: try again later,
  // and send nothing until then.
  server_.SetApiStatus(503, "",
                       "<html><head><title>503 Service Temporarily Unavailable</title></head>"
                       "<body><center><h1>503 Service Temporarily Unavailable</h1></center>"
                       "</body></html>");
  server_.SetAddress("84.17.2.8");
  EXPECT_EQ(Once(), 4u) << Log();
  const size_t sent = server_.RequestsTo("api.porkbun.com").size();
  EXPECT_EQ(sent, 3u);
  EXPECT_GT(static_cast<long long>(settings_.GetNumber("RetryAfter")), UnixNow());
  EXPECT_EQ(Once(), 6u);
  EXPECT_EQ(server_.RequestsTo("api.porkbun.com").size(), sent);
  ExpectSecretsKeptBack({api_key, secret_key});
}

TEST_F(ClientProvider, GandiReadsEachSetFirstPutsItsTtlBackAndMakesNoSetThatIsGone) {
  const std::string token = "f3a9c1e7b5d2084e6a1c9f7b3d5e2a4c8b0d6f1e";
  const bool v6 = server_.port6() != 0;
  const std::string set4 = R"({"domain": "example.com", "name": "home", "type": "A", "ttl": 1200, )";
  const std::string set6 =
      R"({"domain": "example.com", "name": "home", "type": "AAAA", "ttl": 300, )";
  server_.SetAccount("gandi.json", R"({"token": ")" + token +
                                       R"(", "domains": ["example.com"], "records": [)" + set4 +
                                       R"("values": ["84.17.1.1"]}, )" + set6 +
                                       R"("values": ["2a02:8071:1:2::1"]}]})");
  settings_.Set("Provider", "Gandi LiveDNS");
  settings_.Set("HostName", "home.example.com");
  settings_.Set("Zone", "example.com");
  settings_.Set("Password", token);

  EXPECT_EQ(Once(), 0u) << Log();
  const std::string sets = "/v5/livedns/domains/example.com/records/home/";
  std::vector<std::string> expected = {"GET " + sets + "A", "PUT " + sets + "A"};
  if (v6) {
    expected.push_back("GET " + sets + "AAAA");
    expected.push_back("PUT " + sets + "AAAA");
  }
  const std::vector<Received> calls = server_.RequestsTo("api.gandi.net");
  ASSERT_EQ(Calls(calls), expected) << Log();
  for (const Received& call : calls) {
    EXPECT_EQ(call.authorization, "Bearer " + token);
    EXPECT_EQ(call.content_type, call.method == "PUT" ? "application/json" : "") << call.target;
  }
  // The TTL read goes back with the address: a PUT without one would set
  // Gandi's default instead.
  EXPECT_EQ(calls[0].body, "");
  EXPECT_EQ(calls[1].body, R"({"rrset_values":["84.17.2.7"],"rrset_ttl":1200})");
  EXPECT_TRUE(Contains(server_.Account("gandi.json"), set4 + R"("values": ["84.17.2.7"]})"))
      << server_.Account("gandi.json");
  if (v6) {
    EXPECT_EQ(calls[3].body, std::string(R"({"rrset_values":[")") + kAddress6 +
                                 R"("],"rrset_ttl":300})");
    EXPECT_TRUE(Contains(server_.Account("gandi.json"),
                         set6 + R"("values": [")" + kAddress6 + R"("]})"))
        << server_.Account("gandi.json");
  }

  // The user deleted the A set. Gandi's PUT would make it again: the client
  // reads first, finds none and stops, saying what to create.
  server_.SetAccount("gandi.json", R"({"token": ")" + token +
                                       R"(", "domains": ["example.com"], "records": []})");
  server_.SetAddress("84.17.2.8");
  EXPECT_EQ(Once(), 3u) << Log();
  const std::vector<std::string> after = Calls(server_.RequestsTo("api.gandi.net"));
  ASSERT_EQ(after.size(), expected.size() + 1) << Log();
  EXPECT_EQ(after.back(), "GET " + sets + "A");
  EXPECT_TRUE(Contains(server_.Account("gandi.json"), R"("records": [])"))
      << server_.Account("gandi.json");
  EXPECT_TRUE(Contains(Log(), "create the A record for home.example.com at Gandi LiveDNS"))
      << Log();
  ExpectSecretsKeptBack({token});
}

TEST_F(ClientProvider, DigitalOceanFindsTheRecordByFullNamePatchesItsDataAndFindsItAnewAfter404) {
  const std::string token = "dop_v1_5e0c7a9b3f1d8264e0a7c9b1d3f5e7a9c2b4d6f8e0a1c3b5d7f9e2a4c6b8d0f1";
  const std::string www = R"({"id": 3352895, "domain": "example.com", "type": "A", "name": "www", )"
                          R"("data": "84.17.1.1", "ttl": 3600})";
  const auto account = [&](int id) {
    return R"({"token": ")" + token + R"(", "domains": ["example.com"], "records": [)" + www +
           R"(, {"id": )" + std::to_string(id) +
           R"(, "domain": "example.com", "type": "A", "name": "home", "data": "84.17.1.1", )"
           R"("ttl": 1800}]})";
  };
  server_.SetAccount("digitalocean.json", account(3352896));
  settings_.Set("Provider", "DigitalOcean");
  settings_.Set("HostName", "home.example.com");
  settings_.Set("Zone", "example.com");
  settings_.Set("Password", token);
  settings_.SetDword("IPv6", 0);

  const std::string records = "/v2/domains/example.com/records";
  const std::string lookup = "GET " + records + "?type=A&name=home.example.com";
  EXPECT_EQ(Once(), 0u) << Log();
  std::vector<Received> calls = server_.RequestsTo("api.digitalocean.com");
  ASSERT_EQ(Calls(calls), (std::vector<std::string>{lookup, "PATCH " + records + "/3352896"}))
      << Log();
  EXPECT_EQ(calls[1].body, R"({"type":"A","data":"84.17.2.7"})");
  EXPECT_EQ(calls[1].content_type, "application/json");
  for (const Received& call : calls) EXPECT_EQ(call.authorization, "Bearer " + token);
  // Only the address changed, and only this record's.
  const std::string held = server_.Account("digitalocean.json");
  EXPECT_TRUE(Contains(held, R"("name": "home", "data": "84.17.2.7", "ttl": 1800})")) << held;
  EXPECT_TRUE(Contains(held, www)) << held;

  // Deleted and made anew: the kept id answers 404, one lookup finds the
  // new one, and it is patched.
  server_.SetAccount("digitalocean.json", account(3352999));
  server_.SetAddress("84.17.2.8");
  EXPECT_EQ(Once(), 0u) << Log();
  calls = server_.RequestsTo("api.digitalocean.com");
  const std::vector<std::string> all = Calls(calls);
  ASSERT_EQ(std::vector<std::string>(all.begin() + 2, all.end()),
            (std::vector<std::string>{"PATCH " + records + "/3352896", lookup,
                                      "PATCH " + records + "/3352999"}))
      << Log();
  EXPECT_EQ(calls.back().body, R"({"type":"A","data":"84.17.2.8"})");
  EXPECT_TRUE(Contains(server_.Account("digitalocean.json"), R"("data": "84.17.2.8")"));
  ExpectSecretsKeptBack({token});
}

TEST_F(ClientProvider, HetznerReadsTheSetThenSetsItsRecordsAndWaitsOutA429) {
  const std::string token = "hZ7q2LmX9vB4nR6tW1yK3pD8sF5gJ0cA2eH4uN6iO8kM1bV3xC5zQ7wE9rT2yU4i";
  server_.SetAccount("hetzner.json",
                     R"({"token": ")" + token +
                         R"(", "zones": [{"id": 4711, "name": "example.com"}], "rrsets": [)"
                         R"({"zone": 4711, "name": "home", "type": "A", "ttl": 600, )"
                         R"("labels": {"set": "by hand"}, "records": [{"value": "84.17.1.1", "comment": "router"}]}]})");
  settings_.Set("Provider", "Hetzner");
  settings_.Set("HostName", "home.example.com");
  settings_.Set("Zone", "example.com");
  settings_.Set("Password", token);
  settings_.SetDword("IPv6", 0);

  EXPECT_EQ(Once(), 0u) << Log();
  const std::string set = "/v1/zones/example.com/rrsets/home/A";
  const std::vector<Received> calls = server_.RequestsTo("api.hetzner.cloud");
  ASSERT_EQ(Calls(calls),
            (std::vector<std::string>{"GET " + set, "POST " + set + "/actions/set_records"}))
      << Log();
  // The write replaces the set's records: the comment goes back with the address.
  EXPECT_EQ(calls[1].body, R"({"records":[{"value":"84.17.2.7","comment":"router"}]})");
  EXPECT_EQ(calls[1].content_type, "application/json");
  for (const Received& call : calls) EXPECT_EQ(call.authorization, "Bearer " + token);
  EXPECT_TRUE(Contains(server_.Account("hetzner.json"),
                       R"("ttl": 600, "labels": {"set": "by hand"}, )"
                       R"("records": [{"value": "84.17.2.7", "comment": "router"}]})"))
      << server_.Account("hetzner.json");

  // Hetzner documents no limit; its 429 is honoured like any other's.
  server_.SetApiStatus(429, "120");
  server_.SetAddress("84.17.2.8");
  const long long start = UnixNow();
  EXPECT_EQ(Once(), 4u) << Log();
  EXPECT_GE(static_cast<long long>(settings_.GetNumber("RetryAfter")), start + 120);
  EXPECT_EQ(server_.RequestsTo("api.hetzner.cloud").size(), calls.size() + 1);
  ExpectSecretsKeptBack({token});
}

TEST_F(ClientProvider, LinodeFindsDomainAndRecordAcrossPagesPutsItsTargetAndFindsItAnewAfter404) {
  const std::string token = "7c1e9a3f5b2d8e4a6c0f1b3d5e7a9c2e4b6d8f0a1c3e5b7d9f2a4c6e8b0d1f3a";
  // A hundred records before this one: it is on the second page.
  std::string others;
  for (int i = 0; i < 100; ++i) {
    others += R"({"id": )" + std::to_string(6000 + i) + R"(, "domain_id": 1234, "type": "A", )"
              R"("name": "n)" + std::to_string(i) + R"(", "target": "84.17.1.1", "ttl_sec": 0}, )";
  }
  const auto account = [&](int id) {
    return R"({"token": ")" + token +
           R"(", "domains": [{"id": 1233, "domain": "example.org"}, {"id": 1234, "domain": )"
           R"("example.com"}], "records": [)" + others + R"({"id": )" + std::to_string(id) +
           R"(, "domain_id": 1234, "type": "A", "name": "home", "target": "84.17.1.1", )"
           R"("ttl_sec": 300, "tag": "router"}]})";
  };
  server_.SetAccount("linode.json", account(5678));
  settings_.Set("Provider", "Linode");
  settings_.Set("HostName", "home.example.com");
  settings_.Set("Zone", "example.com");
  settings_.Set("Password", token);
  settings_.SetDword("IPv6", 0);

  const std::string records = "/v4/domains/1234/records";
  const std::vector<std::string> lookups = {"GET /v4/domains",
                                            "GET " + records + "?page=1&page_size=100",
                                            "GET " + records + "?page=2&page_size=100"};
  EXPECT_EQ(Once(), 0u) << Log();
  std::vector<Received> calls = server_.RequestsTo("api.linode.com");
  std::vector<std::string> expected = lookups;
  expected.push_back("PUT " + records + "/5678");
  ASSERT_EQ(Calls(calls), expected) << Log();
  EXPECT_EQ(calls[0].filter, R"({"domain":"example.com"})");
  EXPECT_EQ(calls[3].body, R"({"target":"84.17.2.7"})");
  EXPECT_EQ(calls[3].content_type, "application/json");
  for (const Received& call : calls) EXPECT_EQ(call.authorization, "Bearer " + token);
  std::string held = server_.Account("linode.json");
  EXPECT_TRUE(Contains(held, R"("name": "home", "target": "84.17.2.7", "ttl_sec": 300, )"
                             R"("tag": "router"})"))
      << held;
  EXPECT_TRUE(Contains(held, R"("name": "n99", "target": "84.17.1.1")")) << held;

  // Deleted and made anew: the kept ids' PUT answers 404, and the domain
  // and the record are looked up once more.
  server_.SetAccount("linode.json", account(5690));
  server_.SetAddress("84.17.2.8");
  EXPECT_EQ(Once(), 0u) << Log();
  calls = server_.RequestsTo("api.linode.com");
  const std::vector<std::string> all = Calls(calls);
  expected = {"PUT " + records + "/5678"};
  expected.insert(expected.end(), lookups.begin(), lookups.end());
  expected.push_back("PUT " + records + "/5690");
  ASSERT_EQ(std::vector<std::string>(all.begin() + 4, all.end()), expected) << Log();
  EXPECT_EQ(calls.back().body, R"({"target":"84.17.2.8"})");
  held = server_.Account("linode.json");
  EXPECT_TRUE(Contains(held, R"("id": 5690, "domain_id": 1234, "type": "A", "name": "home", )"
                             R"("target": "84.17.2.8")"))
      << held;
  ExpectSecretsKeptBack({token});
}

TEST_F(ClientProvider, NamecheapSendsEachHostWithTheDomainsPasswordAndStopsOnItsError) {
  const std::string password = "8f2b6d0e4a9c1f3b5d7e9a2c4f6b8d0e";
  const auto account = [](const std::string& secret, const std::string& address) {
    return R"({"domains": {"example.com": {"password": ")" + secret +
           R"(", "hosts": {"@": ")" + address + R"(", "home": ")" + address +
           R"(", "www": "84.17.1.1"}}}})";
  };
  server_.SetAccount("namecheap.json", account(password, "84.17.1.1"));
  settings_.Set("Provider", "Namecheap");
  settings_.Set("HostName", "example.com, home.example.com");
  settings_.Set("UserName", "example.com");
  settings_.Set("Password", password);

  // IPv4 only: the IPv6 check set up for every case sends nothing here.
  EXPECT_EQ(Once(), 0u) << Log();
  const std::string query = "&domain=example.com&password=" + password + "&ip=";
  std::vector<Received> calls = server_.RequestsTo("dynamicdns.park-your-domain.com");
  ASSERT_EQ(Calls(calls, true), (std::vector<std::string>{"GET /update?host=@" + query + kAddress,
                                                    "GET /update?host=home" + query + kAddress}))
      << Log();
  for (const Received& call : calls) EXPECT_EQ(call.authorization, "");
  EXPECT_TRUE(Contains(server_.Account("namecheap.json"),
                       std::string(R"("@": ")") + kAddress + R"(", "home": ")" + kAddress +
                           R"(", "www": "84.17.1.1")"))
      << server_.Account("namecheap.json");

  // The password was made anew at Namecheap: its error answer (HTTP 200,
  // ErrCount 1) stops, with its own sentence.
  server_.SetAccount("namecheap.json", account("0d1e2f3a4b5c6d7e8f9a0b1c2d3e4f5a", kAddress));
  server_.SetAddress("84.17.2.8");
  EXPECT_EQ(Once(), 3u) << Log();
  calls = server_.RequestsTo("dynamicdns.park-your-domain.com");
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(Calls(calls, true)[2], "GET /update?host=@" + query + "84.17.2.8");
  EXPECT_TRUE(Contains(Log(), "Namecheap refused the update: Passwords do not match")) << Log();
  ExpectSecretsKeptBack({password});
}

// The same names served with a certificate from a CA the system does not
// trust: the client refuses the connection before a byte of the request (and
// its token) is sent, and tries again later as after any network error. This is what shows that the
// cases above pass through the certificate checks, not around them.
class ClientProviderUntrusted : public ClientProvider {
 protected:
  ClientProviderUntrusted() : ClientProvider(ProviderNames::kUntrusted) {}
};

TEST_F(ClientProviderUntrusted, ACertificateTheSystemDoesNotTrustIsRefusedBeforeTheToken) {
  const std::string token = "0f9e8d7c-6b5a-4938-8271-605f4e3d2c1b";
  server_.SetDuckDns(token, "home");
  settings_.Set("Provider", "DuckDNS");
  settings_.Set("HostName", "home");
  settings_.Set("Password", token);
  EXPECT_EQ(Once(), 5u) << Log();
  EXPECT_GE(server_.RefusedHandshakes(), 1u);
  EXPECT_TRUE(Contains(Log(), "network error")) << Log();
  EXPECT_EQ(server_.RequestsTo("www.duckdns.org").size(), 0u);
  EXPECT_EQ(settings_.GetString("LastAddress"), "");
  ExpectSecretsKeptBack({token});
}

}  // namespace
