// The update protocol's rules, as tables: what the client accepts as its
// address, where it sends requests, how it reads the server's answers and
// how long it waits after each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dyndns.h"

namespace {

using namespace qvr::dyndns;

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
    std::string address = "untouched";
    EXPECT_EQ(ParseIPv4(row.text, address), row.ok);
    EXPECT_EQ(address, row.ok ? std::string(row.text) : "untouched");
  }
  std::string address;
  EXPECT_FALSE(ParseIPv4(std::string_view("1.2.3.4\0", 8), address));
}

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
      {"address running into a port", "Current IP Address: 192.0.2.1:80", nullptr},
      {"out of range", "Current IP Address: 192.0.2.256", nullptr},
      {"two addresses", "Current IP Address: 192.0.2.1 Current IP Address: 192.0.2.2", nullptr},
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
    if (ok && row.address) {
      EXPECT_EQ(address, row.address);
    }
  }
}

TEST(DyndnsUrl, PlainHttpGoesOnlyToLoopback) {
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
      {"http://checkip.example.net/", true, false, false, "", 0, ""},
      {"http://127.0.0.1.example.net/", true, false, false, "", 0, ""},
      {"http://user:pw@127.0.0.1/", true, false, false, "", 0, ""},
      {"ftp://checkip.example.net/", true, false, false, "", 0, ""},
      {"checkip.example.net", true, false, false, "", 0, ""},
      {"https://a.example/with space", true, false, false, "", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Url url;
    const bool ok = row.is_url ? ParseUrl(row.text, url) : ParseServer(row.text, url);
    ASSERT_EQ(ok, row.ok);
    if (!ok) continue;
    EXPECT_EQ(url.secure, row.secure);
    EXPECT_EQ(url.host, row.host);
    EXPECT_EQ(url.port, row.port);
    EXPECT_EQ(url.path, row.path);
  }
}

TEST(DyndnsRequest, QueryNamesEveryHostAndTheAddress) {
  struct Row {
    const char* names;
    const char* query;
  };
  const Row rows[] = {
      {"home.example.org", "hostname=home.example.org&myip=192.0.2.1"},
      {"a.example.org, b.example.org", "hostname=a.example.org,b.example.org&myip=192.0.2.1"},
      {" a.example.org ,,b.example.org,", "hostname=a.example.org,b.example.org&myip=192.0.2.1"},
      {"a.example.org&myip=6.6.6.6", "hostname=a.example.org%26myip%3D6.6.6.6&myip=192.0.2.1"},
      {"", ""},
      {" , ", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names);
    EXPECT_EQ(UpdateQuery(row.names, "192.0.2.1"), row.query);
  }
}

TEST(DyndnsRequest, Base64MatchesTheStandardVectors) {
  const std::pair<const char*, const char*> rows[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"user:p\xc3\xa4ss", "dXNlcjpww6Rzcw=="},
  };
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(in);
    EXPECT_EQ(Base64(in), out);
  }
}

TEST(DyndnsAnswer, EveryAnswerHasItsOutcome) {
  struct Row {
    const char* body;
    Outcome outcome;
    const char* code;
  };
  const Row rows[] = {
      {"good 192.0.2.1", Outcome::kUpdated, "good"},
      {"good 192.0.2.1\r\n", Outcome::kUpdated, "good"},
      {"nochg 192.0.2.1", Outcome::kUnchanged, "nochg"},
      {"nochg", Outcome::kUnchanged, "nochg"},
      {"badauth", Outcome::kStopped, "badauth"},
      {"notfqdn", Outcome::kStopped, "notfqdn"},
      {"nohost", Outcome::kStopped, "nohost"},
      {"numhost", Outcome::kStopped, "numhost"},
      {"abuse", Outcome::kStopped, "abuse"},
      {"badagent", Outcome::kStopped, "badagent"},
      {"!donator", Outcome::kStopped, "!donator"},
      {"dnserr", Outcome::kServerTrouble, "dnserr"},
      {"911", Outcome::kServerTrouble, "911"},
      {"something new", Outcome::kServerTrouble, "something"},
      {"GOOD 192.0.2.1", Outcome::kServerTrouble, "GOOD"},
      {"", Outcome::kServerTrouble, ""},
      {"\r\n\r\n", Outcome::kServerTrouble, ""},
      // One line per host name: the worst decides.
      {"good 192.0.2.1\nnochg 192.0.2.1", Outcome::kUpdated, "good"},
      {"nochg 192.0.2.1\nnochg 192.0.2.1", Outcome::kUnchanged, "nochg"},
      {"good 192.0.2.1\nnohost", Outcome::kStopped, "nohost"},
      {"911\ngood 192.0.2.1", Outcome::kServerTrouble, "911"},
      {"dnserr\nabuse", Outcome::kStopped, "abuse"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    const Verdict v = ReadAnswer(row.body);
    EXPECT_EQ(v.outcome, row.outcome);
    EXPECT_EQ(v.code, row.code);
  }
}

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

TEST(DyndnsCycle, AnUnchangedAddressIsNeverSentAgain) {
  EXPECT_TRUE(NeedsUpdate("192.0.2.1", ""));
  EXPECT_TRUE(NeedsUpdate("192.0.2.2", "192.0.2.1"));
  EXPECT_FALSE(NeedsUpdate("192.0.2.1", "192.0.2.1"));

  // Both success answers record the address, so the next cycle with the same
  // address sends nothing.
  for (Outcome success : {Outcome::kUpdated, Outcome::kUnchanged}) {
    SCOPED_TRACE(static_cast<int>(success));
    State state;
    state.failures = 3;
    state.retry_after = 0;
    EXPECT_EQ(Apply(state, success, "good", "192.0.2.1", 7, 1000, 15), 15u);
    EXPECT_EQ(state.last_address, "192.0.2.1");
    EXPECT_EQ(state.failures, 0u);
    EXPECT_FALSE(NeedsUpdate("192.0.2.1", state.last_address));
  }
  // Nothing else records it: the address must be sent again.
  for (Outcome failure : {Outcome::kStopped, Outcome::kServerTrouble, Outcome::kNetworkError}) {
    SCOPED_TRACE(static_cast<int>(failure));
    State state;
    state.last_address = "192.0.2.1";
    Apply(state, failure, "x", "192.0.2.2", 7, 1000, 10);
    EXPECT_EQ(state.last_address, "192.0.2.1");
    EXPECT_TRUE(NeedsUpdate("192.0.2.2", state.last_address));
  }
}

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
      {"good 192.0.2.1", 2, 10, Gate::kGo, Gate::kGo, 0},
      {"nochg 192.0.2.1", 0, 10, Gate::kGo, Gate::kGo, 0},
      {"badauth", 0, 10, Gate::kBlocked, Gate::kBlocked, 0},
      {"!donator", 1, 10, Gate::kBlocked, Gate::kBlocked, 0},
      {"abuse", 0, 10, Gate::kBlocked, Gate::kBlocked, 0},
      {"911", 0, 30, Gate::kWaiting, Gate::kGo, 1},
      {"911", 1, 60, Gate::kWaiting, Gate::kGo, 2},
      {"dnserr", 2, 120, Gate::kWaiting, Gate::kGo, 3},
      {"whatever", 0, 30, Gate::kWaiting, Gate::kGo, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.answer) + " after " + std::to_string(row.failures_before));
    State state;
    state.failures = row.failures_before;
    const Verdict v = ReadAnswer(row.answer);
    EXPECT_EQ(Apply(state, v.outcome, v.code, "192.0.2.1", settings, kNow, 10), row.wait);
    EXPECT_EQ(state.failures, row.failures_after);
    EXPECT_EQ(CanRun(state, settings, kNow + 1), row.gate_right_after);
    EXPECT_EQ(CanRun(state, settings, kNow + row.wait * 60), row.gate_after_wait);
  }
}

TEST(DyndnsCycle, StopLastsUntilTheSettingsChange) {
  const std::uint64_t before = Fingerprint("members.example.net", "h.example.org", "me", "old");
  State state;
  Apply(state, Outcome::kStopped, "badauth", "192.0.2.1", before, 0, 10);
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
  Apply(state, Outcome::kUpdated, "good", "192.0.2.1", changed[0], 0, 10);
  EXPECT_EQ(CanRun(state, before, 0), Gate::kGo);
  EXPECT_TRUE(state.blocked_code.empty());
}

TEST(DyndnsCycle, StoppingAnswersAreExplained) {
  for (const char* code :
       {"badauth", "notfqdn", "nohost", "numhost", "abuse", "badagent", "!donator"}) {
    SCOPED_TRACE(code);
    EXPECT_NE(std::string(Explain(code)), Explain("no such answer"));
  }
}

}  // namespace
