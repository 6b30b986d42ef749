// The client's decisions that the window, the tray and the update loop act
// on: which settings a cycle lacks, what identifies the settings to the
// server, what the tray calls trouble, which families a cycle of several
// requests leaves accepted, and when the loop runs its next cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/dyndns2.h"
#include "client/core/loop_timing.h"
#include "client/core/schedule.h"
#include "client/core/settings_values.h"
#include "client/core/update_status.h"

namespace {

using namespace qvr;

// Settings a cycle can run with: a preset that names its own server.
Settings Complete() {
  Settings s;
  s.provider = "Dyn";
  s.host_name = "a.example.org";
  s.user_name = "tester";
  s.password_set = true;
  return s;
}

TEST(ClientRules, MissingSettingsNamesEveryOneACycleLacks) {
  struct Row {
    const char* what;
    void (*change)(Settings&);
    const char* missing;
  };
  const Row rows[] = {
      {"complete", [](Settings&) {}, ""},
      {"unknown provider", [](Settings& s) { s.provider = "Nowhere"; }, "Provider"},
      {"custom without server", [](Settings& s) { s.provider = ""; }, "Server"},
      {"custom with server", [](Settings& s) { s.provider = "", s.server = "dns.example:8443"; }, ""},
      {"custom with a bad server", [](Settings& s) { s.provider = "", s.server = "a b"; }, "Server"},
      {"only blanks and commas as hosts", [](Settings& s) { s.host_name = " , ,"; }, "HostName"},
      {"no user name", [](Settings& s) { s.user_name.clear(); }, "UserName"},
      {"a preset's default user name", [](Settings& s) { s.provider = "dynv6", s.user_name.clear(); }, ""},
      {"no password", [](Settings& s) { s.password_set = false; }, "Password"},
      {"a check page that is no URL", [](Settings& s) { s.check_ip_url = "ftp://x"; }, "CheckIPUrl"},
      {"a bad proxy", [](Settings& s) { s.proxy = "proxy:99999"; }, "Proxy"},
      {"no family", [](Settings& s) { s.ipv4 = false; }, "IPv4"},
      {"IPv6 alone where taken", [](Settings& s) { s.ipv4 = false, s.ipv6 = true; }, ""},
      {"IPv6 alone where not taken",
       [](Settings& s) { s.provider = "DNS-O-Matic", s.ipv4 = false, s.ipv6 = true; }, "IPv4"},
      {"a bad IPv6 check page", [](Settings& s) { s.ipv6_check_url = "nope"; }, "IPv6CheckUrl"},
      // The JSON APIs: the token in the password, the domain in the zone,
      // Porkbun's secret API key as the second secret; no user name.
      {"an API preset complete",
       [](Settings& s) { s.provider = "Cloudflare", s.user_name.clear(), s.zone = "example.com"; }, ""},
      {"an API preset without its zone", [](Settings& s) { s.provider = "Linode", s.user_name.clear(); },
       "Zone"},
      {"Porkbun without its secret key",
       [](Settings& s) { s.provider = "Porkbun", s.zone = "example.com"; }, "Password2"},
      {"Porkbun complete",
       [](Settings& s) { s.provider = "Porkbun", s.zone = "example.com", s.second_secret_set = true; }, ""},
      {"several, in order",
       [](Settings& s) { s.host_name.clear(), s.password_set = false, s.proxy = "a b"; },
       "HostName, Password, Proxy"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Settings s = Complete();
    row.change(s);
    EXPECT_EQ(MissingSettings(s), row.missing);
  }
}

// The numbers as the dialog takes them and as the reader turns a stored
// one (written by hand, by a script, or by an earlier client) into what
// the cycles use: one rule for both, so that the dialog never refuses what
// the reader would use, and the reader never uses what the dialog refuses.
TEST(ClientRules, IntervalAndRefreshHaveOneRangeForTheDialogAndTheReader) {
  struct Row {
    unsigned long long value;
    bool interval_accepted;
    unsigned interval_used;
    bool refresh_accepted;
    unsigned refresh_used;
  };
  const Row rows[] = {
      {0, false, dyndns::kDefaultIntervalMinutes, true, 0},
      {1, false, dyndns::kMinIntervalMinutes, true, 1},
      {dyndns::kMinIntervalMinutes - 1, false, dyndns::kMinIntervalMinutes, true, 4},
      {dyndns::kMinIntervalMinutes, true, dyndns::kMinIntervalMinutes, true, 5},
      {60, true, 60, true, 60},
      {dyndns::kMaxRefreshDays, true, dyndns::kMaxRefreshDays, true, dyndns::kMaxRefreshDays},
      {dyndns::kMaxRefreshDays + 1, true, dyndns::kMaxRefreshDays + 1, false, dyndns::kMaxRefreshDays},
      {kMaxIntervalMinutes, true, kMaxIntervalMinutes, false, dyndns::kMaxRefreshDays},
      {kMaxIntervalMinutes + 1, false, kMaxIntervalMinutes, false, dyndns::kMaxRefreshDays},
      // A QWORD or a long digit string must not wrap into a short wait.
      {0x100000005ull, false, kMaxIntervalMinutes, false, dyndns::kMaxRefreshDays},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(IsAcceptedInterval(row.value), row.interval_accepted);
    EXPECT_EQ(IntervalOf(row.value), row.interval_used);
    EXPECT_EQ(IsAcceptedRefreshDays(row.value), row.refresh_accepted);
    EXPECT_EQ(RefreshDaysOf(row.value), row.refresh_used);
    // Whatever the dialog accepts is used as typed.
    if (row.interval_accepted) {
      EXPECT_EQ(IntervalOf(row.value), row.value);
    }
    if (row.refresh_accepted) {
      EXPECT_EQ(RefreshDaysOf(row.value), row.value);
    }
  }
}

TEST(ClientRules, CheckPagesAndProxyAreJudgedAlikeByTheDialogAndTheCycle) {
  struct Row {
    const char* text;
    bool check_urls;       // CheckIPUrl
    bool ipv6_check_urls;  // IPv6CheckUrl
    bool proxy;
  };
  const Row rows[] = {
      // Empty: the built-in check services, the interfaces' own address, the
      // system's proxy.
      {"", true, true, true},
      {"https://api.ipify.org", true, true, false},
      {"http://a.example/ip https://b.example", true, true, false},
      {"ftp://x", false, false, false},
      {"proxy.example:8080", false, false, true},
      {"proxy.example", false, false, true},
      {"proxy:99999", false, false, false},
      {"a b", false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(IsUsableCheckUrls(row.text), row.check_urls);
    EXPECT_EQ(IsUsableIPv6CheckUrls(row.text), row.ipv6_check_urls);
    EXPECT_EQ(IsUsableProxy(row.text), row.proxy);
    Settings s = Complete();
    s.proxy = row.text;
    EXPECT_EQ(MissingSettings(s).find("Proxy") != std::string::npos, !row.proxy);
  }
}

TEST(ClientRules, TheFingerprintChangesWithWhatTheServerJudgesOnly) {
  const Settings base = Complete();
  const std::uint64_t print = FingerprintOf(base, "blob");
  struct Row {
    const char* what;
    void (*change)(Settings&);
    bool same;
  };
  const Row rows[] = {
      {"blanks and empty entries in the host list",
       [](Settings& s) { s.host_name = " a.example.org ,, "; }, true},
      {"a server beside a preset that names its own", [](Settings& s) { s.server = "x.example"; }, true},
      {"the preset's name in another case", [](Settings& s) { s.provider = "dyn"; }, true},
      {"what is not sent (interval, check page, proxy)",
       [](Settings& s) { s.interval = 60, s.check_ip_url = "https://c.example/", s.proxy = "p:8080"; },
       true},
      {"another host", [](Settings& s) { s.host_name = "b.example.org"; }, false},
      {"another order of hosts", [](Settings& s) { s.host_name = "b.example.org,a.example.org"; }, false},
      {"another user", [](Settings& s) { s.user_name = "other"; }, false},
      {"another provider", [](Settings& s) { s.provider = "Dynu"; }, false},
      {"IPv6 as well", [](Settings& s) { s.ipv6 = true; }, false},
      {"IPv6 alone", [](Settings& s) { s.ipv4 = false, s.ipv6 = true; }, false},
      {"another zone", [](Settings& s) { s.zone = "example.org"; }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Settings s = base;
    row.change(s);
    EXPECT_EQ(FingerprintOf(s, "blob") == print, row.same);
  }
  EXPECT_NE(FingerprintOf(base, "other blob"), print);
  // The identities as stored fingerprints were made from: a change here
  // would send a same-address update after every upgrade.
  EXPECT_EQ(ServerIdentity(base), "Dyn|");
  Settings custom = Complete();
  custom.provider = "";
  custom.server = "dns.example";
  custom.ipv6 = true;
  EXPECT_EQ(ServerIdentity(custom), "Custom|dns.example|v4+v6");
  custom.ipv4 = false;
  EXPECT_EQ(ServerIdentity(custom), "Custom|dns.example|v6");
  custom.host_name = "b.example, a.example";
  EXPECT_EQ(HostIdentity(custom), "b.example,a.example,");
}

TEST(ClientRules, AJudgementCountsForTheSettingsItWasMadeFor) {
  Settings s = Complete();
  s.fingerprint = 42;
  s.state.blocked_code = "badauth";
  s.state.blocked_for = 41;
  s.state.last_address = "203.0.113.9";
  s.state.accepted_for = 41;
  EXPECT_FALSE(IsStopped(s));
  EXPECT_FALSE(IsAccepted(s));
  s.state.blocked_for = 42;
  s.state.accepted_for = 42;
  EXPECT_TRUE(IsStopped(s));
  EXPECT_TRUE(IsAccepted(s));
  s.current_address = "203.0.113.10";  // a new address, not sent yet
  EXPECT_FALSE(IsAccepted(s));
  s.current_address = "203.0.113.9";
  EXPECT_TRUE(IsAccepted(s));
  // Without the password's bytes the judgement is taken to hold.
  s.fingerprint_complete = false;
  s.fingerprint = 7;
  EXPECT_TRUE(JudgedFor(s, 42));
  EXPECT_TRUE(IsStopped(s));
  s.state.blocked_code.clear();
  EXPECT_FALSE(IsStopped(s));
}

TEST(ClientRules, TheTrayShowsTroubleForFailuresWaitsAndAMissingService) {
  constexpr std::int64_t kNow = 1'700'000'000;
  struct Row {
    const char* what;
    void (*change)(Settings&);
    CycleResult last;
    bool service_running;
    bool failing;
  };
  const Row rows[] = {
      {"all well", [](Settings&) {}, CycleResult::kDone, true, false},
      {"a failure counted", [](Settings& s) { s.state.failures = 1; }, CycleResult::kDone, true, true},
      {"a wait still running", [](Settings& s) { s.state.retry_after = kNow + 1; }, CycleResult::kDone,
       true, true},
      {"a wait just over", [](Settings& s) { s.state.retry_after = kNow; }, CycleResult::kDone, true,
       false},
      {"the service alone updates and is stopped",
       [](Settings& s) { s.choice.cycles = CycleOwner::kServiceOnly; }, CycleResult::kDone, false, true},
      {"the service alone updates and runs",
       [](Settings& s) { s.choice.cycles = CycleOwner::kServiceOnly; }, CycleResult::kDone, true, false},
      {"the service may update and is stopped",
       [](Settings& s) { s.choice.cycles = CycleOwner::kUnlessServiceRuns; }, CycleResult::kDone, false,
       false},
      {"settings missing", [](Settings&) {}, CycleResult::kSettingsMissing, true, true},
      {"no answer", [](Settings&) {}, CycleResult::kNetworkError, true, true},
      {"server trouble", [](Settings&) {}, CycleResult::kServerTrouble, true, true},
      {"waiting", [](Settings&) {}, CycleResult::kWaiting, true, true},
      {"stopped (shown as stopped, not trouble)", [](Settings&) {}, CycleResult::kStopped, true, false},
      {"left to the service", [](Settings&) {}, CycleResult::kLeftToService, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Settings s = Complete();
    row.change(s);
    EXPECT_EQ(IsFailing(s, row.last, kNow, row.service_running), row.failing);
  }
}

TEST(ClientRules, AFamilyAcceptedBeforeAnotherFailedStaysAccepted) {
  using namespace qvr::dyndns;
  constexpr std::int64_t kNow = 1'700'000'000;
  const Sent v4{"203.0.113.9", ""};
  const Sent v6{"", "2001:db8::9"};
  struct Row {
    const char* what;
    std::vector<Sent> requests;     // in order
    std::vector<Outcome> outcomes;  // one per request sent
    Sent accepted;
    unsigned failures;
  };
  const Row rows[] = {
      {"both taken", {v4, v6}, {Outcome::kUpdated, Outcome::kUnchanged}, {"203.0.113.9", "2001:db8::9"}, 0},
      {"the second refused", {v4, v6}, {Outcome::kUpdated, Outcome::kServerTrouble}, v4, 1},
      {"the first unanswered: no second", {v4, v6}, {Outcome::kNetworkError}, {}, 1},
      {"one request for both, taken", {{"203.0.113.9", "2001:db8::9"}}, {Outcome::kUpdated},
       {"203.0.113.9", "2001:db8::9"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    State state;
    Verdict worst;
    Sent accepted;
    std::size_t i = 0;
    for (const Sent& sent : row.requests) {
      if (i == row.outcomes.size()) break;
      const Verdict judged{row.outcomes[i], "x", "", 0};
      worst = i == 0 ? judged : Worse(worst, judged);
      ++i;
      if (!IsAcceptance(judged.outcome)) break;
      AddFamilies(accepted, sent);
    }
    EXPECT_EQ(accepted, row.accepted);
    ApplyCycle(state, worst, accepted, 5, kNow, 10);
    EXPECT_EQ(state.last_address, row.accepted.ipv4);
    EXPECT_EQ(state.last_address6, row.accepted.ipv6);
    EXPECT_EQ(state.last_update, row.accepted.ipv4.empty() ? 0 : kNow);
    EXPECT_EQ(state.accepted_for6, row.accepted.ipv6.empty() ? 0u : 5u);
    EXPECT_EQ(state.failures, row.failures);
    EXPECT_EQ(state.retry_after == 0, row.failures == 0);
  }
}

TEST(ClientRules, TheLoopSettlesBurstsAndWaitsForTheNearestDeadline) {
  Debounce edits(2000, 8000);
  EXPECT_EQ(edits.due(), kNoDeadline);
  edits.Note(100);
  EXPECT_EQ(edits.due(), 2100u);
  edits.Note(1500);  // each edit pushes it out ...
  EXPECT_EQ(edits.due(), 3500u);
  for (std::uint64_t t = 3000; t <= 9000; t += 1000) edits.Note(t);
  EXPECT_EQ(edits.due(), 8100u);  // ... but never beyond the latest after the first
  edits.Clear();
  EXPECT_EQ(edits.due(), kNoDeadline);
  edits.Note(20000);  // a new burst starts its own count
  EXPECT_EQ(edits.due(), 22000u);

  EXPECT_EQ(NextCycleDue(1000, 0), 61000u);  // no wait named: a minute
  EXPECT_EQ(NextCycleDue(1000, 10), 601000u);
  EXPECT_EQ(NextCycleDue(0, 0xffffffffu), 0xffffffffull * 60000u);  // no overflow in 32 bits

  EXPECT_EQ(WaitUntil(1000, 61000), 60000u);
  EXPECT_EQ(WaitUntil(1000, 1000), 0u);
  EXPECT_EQ(WaitUntil(1000, 500), 0u);
  EXPECT_EQ(WaitUntil(0, kNoDeadline), kLongestWaitMs);  // never the system's "infinite"
  EXPECT_EQ(WaitUntil(0, 0x1'0000'0000ull), kLongestWaitMs);
}

}  // namespace
