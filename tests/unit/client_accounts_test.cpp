// Several accounts in one client, on the core's decisions the update cycle
// and loop act on: which account may talk to its server, what each sends for
// one shared address check, a provider's limit across accounts, when each is
// due again, which an edit touched, the exit code of "-once", and what an
// account may be named.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/account_clock.h"
#include "client/core/account_turn.h"
#include "client/core/accounts.h"
#include "client/core/loop_timing.h"
#include "client/core/provider_pacing.h"
#include "client/core/update_run.h"

namespace {

using namespace qvr;
using dyndns::Sent;

constexpr std::int64_t kNow = 1'700'000'000;
constexpr char kAddress[] = "84.17.2.7";

// A complete account at `provider`, with its fingerprints as the reader
// makes them.
Settings Account(const std::string& name, const std::string& provider, const std::string& hosts,
                 const std::string& user = "tester") {
  Settings s;
  s.account_name = name;
  s.first_account = false;
  s.provider = provider;
  s.host_name = hosts;
  s.user_name = user;
  s.password_set = true;
  s.fingerprint = FingerprintOf(s, "blob-" + name);
  s.account = AccountFingerprintOf(s, "blob-" + name);
  return s;
}

// The account's server holds `address` for every name, as after an accepted
// update a minute ago.
void Current(Settings& s, const std::string& address) {
  for (const std::string& name : dyndns::HostNames(s.host_name)) {
    dyndns::Hold(s.held, name, dyndns::Family::kIPv4, address, kNow - 60, "");
  }
  s.held.account = s.account;
  s.state.last_address = address;
  s.state.accepted_for = s.fingerprint;
  s.state.last_update = kNow - 60;
}

struct CycleSeen {
  std::vector<CycleResult> results;  // per account
  std::vector<unsigned> requests;    // per account
  bool checked = false;              // the shared address check was made
};

// One cycle of several accounts as the service runs it: each account's gate
// on its own state, one address check when any goes, each account's plan
// for that address, its requests within the provider's room (every one
// answered as accepted), and what the answers leave in its state.
CycleSeen RunCycle(std::vector<Settings>& accounts, const std::string& address,
                   dyndns::ProviderPacing& pacing, std::uint64_t tick) {
  CycleSeen seen;
  std::vector<const Settings*> going;
  std::vector<bool> goes;
  for (Settings& s : accounts) {
    bool changed = false;
    const dyndns::Gate gate = GateOf(s, kNow, changed);
    goes.push_back(gate == dyndns::Gate::kGo);
    if (gate == dyndns::Gate::kGo) going.push_back(&s);
    seen.results.push_back(gate == dyndns::Gate::kBlocked   ? CycleResult::kStopped
                           : gate == dyndns::Gate::kWaiting ? CycleResult::kWaiting
                                                            : CycleResult::kDone);
    seen.requests.push_back(0);
  }
  seen.checked = ChecksFor(going).ipv4;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (!goes[i]) continue;
    Settings& s = accounts[i];
    const std::vector<std::string> names = dyndns::HostNames(s.host_name);
    dyndns::Due due = dyndns::Due::kNo;
    std::vector<dyndns::Job> jobs = PlanAccount(s, names, Sent{address, {}}, kNow, due);
    const dyndns::Provider& provider = *ProviderOf(s);
    const unsigned room = pacing.Room(provider, tick);
    if (jobs.empty()) continue;
    if (room == 0) {
      seen.results[i] = CycleResult::kWaiting;
      continue;
    }
    const Secret password("token-" + s.account_name);
    const Secret none;
    dyndns::Account account;
    account.provider = &provider;
    account.user = s.user_name;
    account.password = &password;
    account.second_secret = &none;
    account.names_in_list = names.size();
    account.fingerprint = s.account;
    dyndns::UpdateRun run(account, std::move(jobs), s.held,
                          room == dyndns::ProviderPacing::kUnbounded ? 0 : room);
    dyndns::Request request;
    while (run.NextRequest(request)) {
      pacing.Sent(provider, tick);
      ++seen.requests[i];
      const std::string body = provider.protocol == dyndns::ProtocolKind::kDuckDns
                                   ? "OK"
                                   : "good " + std::string(address);
      const dyndns::Answer answer{200, {}, body, false};
      run.TakeAnswer(&answer);
    }
    dyndns::KeepResults(s.held, run.results(), names, s.account, kNow);
    dyndns::KeepFamilyState(s.state, s.held, names, Sent{address, {}}, s.fingerprint, s.account);
    (void)dyndns::ApplyCycle(s.state, run.Worst(), Sent{}, s.fingerprint, kNow, s.interval);
  }
  return seen;
}

TEST(ClientAccounts, EachAccountIsJudgedOnItsOwnStateInOneSharedCycle) {
  struct Row {
    const char* what;
    void (*arrange)(std::vector<Settings>&);
    std::vector<CycleResult> results;
    std::vector<unsigned> requests;
    bool checked;
  };
  const Row rows[] = {
      {"a stopped account holds no other back",
       [](std::vector<Settings>& a) {
         a[0].state.blocked_code = "badauth";
         a[0].state.blocked_for = a[0].fingerprint;
       },
       {CycleResult::kStopped, CycleResult::kDone}, {0, 1}, true},
      {"an account in back-off holds no other back",
       [](std::vector<Settings>& a) {
         a[1].state.retry_after = kNow + 30 * 60;
         a[1].state.failures = 1;
       },
       {CycleResult::kDone, CycleResult::kWaiting}, {1, 0}, true},
      {"no check while no account may go",
       [](std::vector<Settings>& a) {
         a[0].state.blocked_code = "nohost";
         a[0].state.blocked_for = a[0].fingerprint;
         a[1].state.retry_after = kNow + 60;
       },
       {CycleResult::kStopped, CycleResult::kWaiting}, {0, 0}, false},
      {"a stop of settings since changed does not hold",
       [](std::vector<Settings>& a) {
         a[0].state.blocked_code = "badauth";
         a[0].state.blocked_for = a[0].fingerprint + 1;
       },
       {CycleResult::kDone, CycleResult::kDone}, {1, 1}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<Settings> accounts = {Account("Home", "Dyn", "home.example.org"),
                                      Account("Work", "Dyn", "work.example.net", "worker")};
    row.arrange(accounts);
    dyndns::ProviderPacing pacing;
    const CycleSeen seen = RunCycle(accounts, kAddress, pacing, 1000);
    EXPECT_EQ(seen.results, row.results);
    EXPECT_EQ(seen.requests, row.requests);
    EXPECT_EQ(seen.checked, row.checked);
  }
}

TEST(ClientAccounts, AnAccountAddedWhileTheOthersAreCurrentIsTheOnlyOneThatSends) {
  std::vector<Settings> accounts = {Account("Default", "Dyn", "a.example.org, b.example.org"),
                                    Account("Duck", "DuckDNS", "mine", "")};
  Current(accounts[0], kAddress);
  Current(accounts[1], kAddress);
  accounts.push_back(Account("Work", "Dyn", "work.example.net", "worker"));
  dyndns::ProviderPacing pacing;
  CycleSeen seen = RunCycle(accounts, kAddress, pacing, 1000);
  EXPECT_EQ(seen.requests, (std::vector<unsigned>{0, 0, 1}));
  // And once it is current too, nothing is sent by anyone.
  seen = RunCycle(accounts, kAddress, pacing, 2000);
  EXPECT_EQ(seen.requests, (std::vector<unsigned>{0, 0, 0}));
  // A new address is every account's.
  seen = RunCycle(accounts, "84.17.3.5", pacing, 3000);
  EXPECT_EQ(seen.requests, (std::vector<unsigned>{1, 1, 1}));
}

TEST(ClientAccounts, TwoAccountsAtOneProviderShareItsLimit) {
  // DuckDNS takes two requests a cycle; three accounts there are one client
  // to it.
  const dyndns::Provider& duck = *dyndns::FindProvider("DuckDNS");
  ASSERT_EQ(duck.requests_per_cycle, 2u);
  std::vector<Settings> accounts = {Account("A", "DuckDNS", "one", ""),
                                    Account("B", "DuckDNS", "two", ""),
                                    Account("C", "DuckDNS", "three", ""),
                                    Account("D", "Dyn", "d.example.org")};
  dyndns::ProviderPacing pacing;
  CycleSeen seen = RunCycle(accounts, kAddress, pacing, 1000);
  EXPECT_EQ(seen.requests, (std::vector<unsigned>{1, 1, 0, 1}));
  EXPECT_EQ(seen.results[2], CycleResult::kWaiting);
  // Within the minute still no room; after it, the one left sends alone.
  seen = RunCycle(accounts, kAddress, pacing, 1000 + dyndns::ProviderPacing::kWindowMs - 1);
  EXPECT_EQ(seen.requests, (std::vector<unsigned>{0, 0, 0, 0}));
  seen = RunCycle(accounts, kAddress, pacing, 1000 + dyndns::ProviderPacing::kWindowMs);
  EXPECT_EQ(seen.requests, (std::vector<unsigned>{0, 0, 1, 0}));
}

TEST(ClientAccounts, AProvidersSpacingCountsEveryAccountsRequests) {
  const dyndns::Provider& porkbun = *dyndns::FindProvider("Porkbun");
  const dyndns::Provider& dyn = *dyndns::FindProvider("Dyn");
  ASSERT_EQ(porkbun.request_gap_ms, 1000u);
  dyndns::ProviderPacing pacing;
  EXPECT_EQ(pacing.WaitBefore(porkbun, 5000), 0u);
  pacing.Sent(porkbun, 5000);  // one account's request
  // Another account's request to the same provider waits out the gap.
  EXPECT_EQ(pacing.WaitBefore(porkbun, 5200), 800u);
  EXPECT_EQ(pacing.WaitBefore(porkbun, 6000), 0u);
  // A provider without a gap or a bound is not held by another's.
  EXPECT_EQ(pacing.WaitBefore(dyn, 5200), 0u);
  EXPECT_EQ(pacing.Room(dyn, 5200), dyndns::ProviderPacing::kUnbounded);
  EXPECT_EQ(pacing.Room(porkbun, 5200), porkbun.requests_per_cycle - 1);
}

TEST(ClientAccounts, TheLoopRunsEachAccountAtItsOwnTime) {
  AccountClock clock;
  EXPECT_EQ(clock.Earliest(), kNoDeadline);
  clock.Ran("Home", 10'000);
  clock.Ran("Work", 4'000);  // in back-off: sooner
  EXPECT_EQ(clock.Earliest(), 4'000u);

  struct Row {
    const char* what;
    AccountPick pick;
    std::vector<bool> picked;  // Home, Work, New
  };
  const Row rows[] = {
      {"the one due", {false, {}, &clock, 5'000}, {false, true, true}},
      {"both due", {false, {}, &clock, 10'000}, {true, true, true}},
      {"an edit of one, nothing due", {false, {"home"}, &clock, 1'000}, {true, false, true}},
      {"all", {true, {}, &clock, 0}, {true, true, true}},
      {"named only, without a clock", {false, {"WORK"}, nullptr, 0}, {false, true, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // An account the clock never saw (added since) is always due.
    EXPECT_EQ((std::vector<bool>{row.pick.Picks("Home"), row.pick.Picks("Work"),
                                 row.pick.Picks("New")}),
              row.picked);
  }
  // A removed account no longer sets the wake-up.
  clock.Keep({"home"});
  EXPECT_EQ(clock.Earliest(), 10'000u);
  clock.Ran("HOME", 20'000);
  EXPECT_EQ(clock.Earliest(), 20'000u);
}

TEST(ClientAccounts, AnEditIsTheEditedAccountsAlone) {
  const SettingsDigest before{1, {{"Default", 10}, {"Home", 20}, {"Work", 30}}};
  struct Row {
    const char* what;
    SettingsDigest after;
    bool machine;
    std::vector<std::string> accounts;
    bool removed;
  };
  const Row rows[] = {
      {"nothing", before, false, {}, false},
      {"one account", {1, {{"Default", 10}, {"Home", 21}, {"Work", 30}}}, false, {"Home"}, false},
      {"an added one", {1, {{"Default", 10}, {"Home", 20}, {"Work", 30}, {"New", 5}}}, false,
       {"New"}, false},
      {"a removed one", {1, {{"Default", 10}, {"Work", 30}}}, false, {}, true},
      {"the check pages", {2, {{"Default", 10}, {"Home", 20}, {"Work", 30}}}, true, {}, false},
      {"a name in another case is the same account",
       {1, {{"default", 10}, {"HOME", 20}, {"work", 30}}}, false, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SettingsEdit edit = EditBetween(before, row.after);
    EXPECT_EQ(edit.machine, row.machine);
    EXPECT_EQ(edit.accounts, row.accounts);
    EXPECT_EQ(edit.removed, row.removed);
    EXPECT_EQ(edit.any(), row.machine || row.removed || !row.accounts.empty());
  }
}

TEST(ClientAccounts, OnceExitsWithTheFirstClassInItsOrderThatSomeAccountEndedWith) {
  using R = CycleResult;
  struct Row {
    std::vector<R> results;
    int code;
  };
  const Row rows[] = {
      {{}, 0},
      {{R::kDone, R::kDone}, 0},
      {{R::kDone, R::kLeftToService}, 7},
      {{R::kLeftToService, R::kWaiting}, 6},
      {{R::kWaiting, R::kServerTrouble, R::kDone}, 4},
      {{R::kServerTrouble, R::kNetworkError}, 5},
      {{R::kNetworkError, R::kStopped, R::kServerTrouble}, 3},
      {{R::kStopped, R::kDone, R::kSettingsMissing}, 2},
      {{R::kSettingsMissing}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.results.size()) + " accounts, code " +
                 std::to_string(row.code));
    EXPECT_EQ(OnceExitCode(row.results), row.code);
  }
  // Apart from every class a cycle ends with.
  for (int code : {0, 2, 3, 4, 5, 6, 7}) EXPECT_NE(kUnknownAccountExitCode, code);
}

TEST(ClientAccounts, AnAccountsNameIsPlain) {
  struct Row {
    std::string name;
    bool plain;
  };
  const Row rows[] = {
      {"Home", true},
      {"work 2", true},
      {"duck.dns_1", true},
      {std::string(kMaxAccountNameLength, 'a'), true},
      {std::string(kMaxAccountNameLength + 1, 'a'), false},
      {"", false},
      {"-once", false},
      {"/S", false},
      {"a-b/c", true},
      {"home\\work", false},
      {"Secret", false},
      {"SECRET", false},
      {"Secrets", true},
      {" home", false},
      {"home ", false},
      {"tab\there", false},
      {"caf\xc3\xa9", false},
      {std::string("nul\0l", 5), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsPlainAccountName(row.name), row.plain);
  }
  EXPECT_TRUE(SameAccountName("Home", "hOME"));
  EXPECT_FALSE(SameAccountName("Home", "Home2"));
  // The first account's name where none (or none usable) is stored.
  EXPECT_EQ(FirstAccountName(""), kFirstAccountDefaultName);
  EXPECT_EQ(FirstAccountName("Secret"), kFirstAccountDefaultName);
  EXPECT_EQ(FirstAccountName("Home"), "Home");
}

}  // namespace
