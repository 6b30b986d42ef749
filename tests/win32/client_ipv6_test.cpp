// The update cycle with IPv6, against our dyndns2 test server: the cycle
// runs in this process and takes the interface list from the test (Wine
// cannot stage one with global IPv6 addresses); everything else (settings
// key, HTTP, log) is the client's own.
#include <string>
#include <vector>

#include "client/contract.h"
#include "client/windows/update_cycle.h"
#include "dyndns2_support.h"

namespace {

using namespace client_test;
using qvr::dyndns::AddressState;
using qvr::dyndns::LocalAddress;
using qvr::dyndns::NetworkInterface;

constexpr char kHost[] = "home.example.org";
constexpr char kAddress[] = "84.17.2.7";
constexpr char kStable[] = "2a02:8071:1:2:1c2d:3e4f:5a6b:7c8d";
constexpr char kUpdate[] = "/nic/update?hostname=home.example.org&myip=";

// Where the cycle run in this process logs: beside this program.
std::string OwnLog() {
  char path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string own(path, n);
  return own.substr(0, own.find_last_of('\\') + 1) + qvr::kEventLogFile;
}

class ClientIpv6 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server_.port(), 0) << "the dyndns2 test server did not start";
    ::DeleteFileA(OwnLog().c_str());
    settings_.Set("Server", server_.HostAndPort());
    settings_.Set("HostName", kHost);
    settings_.Set("UserName", "tester");
    settings_.Set("Password", "s3cret");
    settings_.SetDword("Interval", 10);
    settings_.Set("CheckIPUrl", "http://" + server_.HostAndPort() + "/checkip");
    settings_.SetDword("IPv6", 1);
    server_.SetAddress(kAddress);
    SetInterfaces(kStable, "2a02:8071:1:2:9a:bc:de:f0");
  }
  void TearDown() override { ::DeleteFileA(OwnLog().c_str()); }

  // One routed interface with link-local, a temporary and a stable address,
  // and one without a default route whose global address must not count.
  void SetInterfaces(const std::string& stable, const std::string& temporary) {
    interfaces_ = {
        {true, false, {{"2a01:4f8:1:2::5", AddressState::kPreferred, false}}},
        {true,
         true,
         {{"fe80::1c2d:3e4f:5a6b:7c8d", AddressState::kPreferred, false},
          {temporary, AddressState::kPreferred, true},
          {"2a02:8071:1:1::9", AddressState::kDeprecated, false},
          {stable, AddressState::kPreferred, false}}},
    };
  }

  qvr::CycleResult Cycle() {
    qvr::CycleContext context;
    context.interfaces = {[](void* self) { return static_cast<ClientIpv6*>(self)->interfaces_; },
                          this};
    return qvr::RunCycle(context).result;
  }

  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const Received& r : server_.Updates()) targets.push_back(r.target);
    return targets;
  }

  Dyndns2Server server_;
  ClientSettings settings_;
  std::vector<NetworkInterface> interfaces_;
};

TEST_F(ClientIpv6, OneUpdateCarriesBothAndAChangeOfEitherAloneSendsOne) {
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  const std::string both = std::string(kUpdate) + kAddress + "," + kStable;
  EXPECT_EQ(Targets(), (std::vector<std::string>{both}));
  EXPECT_EQ(settings_.GetString("LastAddress"), kAddress);
  EXPECT_EQ(settings_.GetString("LastAddress6"), kStable);
  EXPECT_EQ(settings_.GetString("CurrentAddress6"), kStable);
  EXPECT_EQ(LogEvents(OwnLog()), (std::vector<std::string>{std::string("Default: update ") + kHost +
                                                           " to " + kAddress + " and " + kStable +
                                                           ": good"}));

  // Nothing changed, or only the privacy address did: nothing is sent.
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  SetInterfaces(kStable, "2a02:8071:1:2:11:22:33:44");
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  EXPECT_EQ(server_.Updates().size(), 1u);

  // A new IPv6 address alone: one update, with both, as the server takes them.
  SetInterfaces("2a02:8071:1:3:1c2d:3e4f:5a6b:7c8d", "2a02:8071:1:3:11:22:33:44");
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  ASSERT_EQ(server_.Updates().size(), 2u);
  EXPECT_EQ(server_.Updates()[1].target,
            std::string(kUpdate) + kAddress + ",2a02:8071:1:3:1c2d:3e4f:5a6b:7c8d");
  EXPECT_EQ(settings_.GetString("LastAddress6"), "2a02:8071:1:3:1c2d:3e4f:5a6b:7c8d");

  // A new IPv4 address alone: one update.
  server_.SetAddress("84.17.2.8");
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  ASSERT_EQ(server_.Updates().size(), 3u);
  EXPECT_EQ(server_.Updates()[2].target,
            std::string(kUpdate) + "84.17.2.8,2a02:8071:1:3:1c2d:3e4f:5a6b:7c8d");

  // A second stable address appearing beside the one in use changes nothing.
  interfaces_[1].addresses.insert(interfaces_[1].addresses.begin(),
                                  {"2a02:8071:1:3::100", AddressState::kPreferred, false});
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  EXPECT_EQ(server_.Updates().size(), 3u);
}

TEST_F(ClientIpv6, WithIPv6OffOrNoneUsableOnlyIPv4IsSent) {
  settings_.SetDword("IPv6", 0);
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  EXPECT_EQ(Targets(), (std::vector<std::string>{std::string(kUpdate) + kAddress}));
  EXPECT_EQ(LogEvents(OwnLog()),
            (std::vector<std::string>{std::string("Default: update ") + kHost + " to " + kAddress + ": good"}));
  // An IPv4-only set-up keeps no IPv6 state.
  DWORD type = 0;
  std::string data;
  EXPECT_FALSE(settings_.Get("LastAddress6", type, data));
  EXPECT_FALSE(settings_.Get("CurrentAddress6", type, data));

  // On, with only temporary, deprecated and unrouted addresses: IPv4 still
  // goes (turning IPv6 on is a change of settings), and the log says why
  // IPv6 did not.
  settings_.SetDword("IPv6", 1);
  interfaces_[1].addresses.pop_back();
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  ASSERT_EQ(server_.Updates().size(), 2u);
  EXPECT_EQ(server_.Updates()[1].target, std::string(kUpdate) + kAddress);
  const std::vector<std::string> log = LogEvents(OwnLog());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], std::string("Default: update ") + kHost + " to " + kAddress +
                        " (IPv6 not sent: no global IPv6 address on an interface with a default "
                        "route) (settings changed): good");
  EXPECT_EQ(settings_.GetString("LastAddress6"), "");
}

TEST_F(ClientIpv6, AnIPv6CheckPageOnTheIPv6LoopbackReplacesTheInterfaces) {
  ASSERT_NE(server_.port6(), 0) << "the test server has no ::1 (no IPv6 loopback on this host)";
  interfaces_.clear();
  server_.SetCheck("v6", "2a02:8071:1:2::77\n");
  settings_.Set("IPv6CheckUrl", server_.CheckUrl6("v6"));
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  const std::vector<Received> checks = server_.Requests("/check/v6");
  ASSERT_EQ(checks.size(), 1u);
  // A bare literal would make the header "::1:port", which no server reads.
  EXPECT_EQ(checks[0].host, "[::1]:" + std::to_string(server_.port6()));
  EXPECT_EQ(Targets(),
            (std::vector<std::string>{std::string(kUpdate) + kAddress + ",2a02:8071:1:2::77"}));

  // A page that falls back to IPv4, or names a non-global address, is no
  // IPv6 answer: IPv4 alone goes, and the log names the refusal.
  server_.SetCheck("v6", "84.17.2.7");
  server_.SetAddress("84.17.2.9");
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  ASSERT_EQ(server_.Updates().size(), 2u);
  EXPECT_EQ(server_.Updates()[1].target, std::string(kUpdate) + "84.17.2.9");
  const std::vector<std::string> log = LogEvents(OwnLog());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find("answered with the IPv4 address 84.17.2.7"), std::string::npos) << log[1];
}

TEST_F(ClientIpv6, TheIPv4CheckRefusesAnIPv6AnswerAndGoesOnToTheNextPage) {
  server_.SetCheck("dual", "2a02:8071:1:2::5\n");
  settings_.Set("CheckIPUrl", server_.CheckUrl("dual") + " http://" + server_.HostAndPort() +
                                  "/checkip");
  ASSERT_EQ(Cycle(), qvr::CycleResult::kDone);
  EXPECT_EQ(server_.Requests("/check/dual").size(), 1u);
  EXPECT_EQ(Targets(), (std::vector<std::string>{std::string(kUpdate) + kAddress + "," + kStable}));

  // Asked alone, it ends the cycle with a result that says what it was.
  settings_.Set("CheckIPUrl", server_.CheckUrl("dual"));
  server_.SetAddress("84.17.2.9");
  EXPECT_EQ(Cycle(), qvr::CycleResult::kNetworkError);
  EXPECT_EQ(server_.Updates().size(), 1u);
  EXPECT_EQ(settings_.GetString("LastResult").rfind(
                "address check " + server_.CheckUrl("dual") +
                    " answered with the IPv6 address 2a02:8071:1:2::5",
                0),
            0u)
      << settings_.GetString("LastResult");
}

}  // namespace
