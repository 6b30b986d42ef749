// The six service operations of TGlobals on the simulated service manager:
// the states and users that Wine cannot show.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "client/contract.h"
#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "tests/unit/journal_order.h"

namespace {

using platform::ServiceState;
namespace access = platform::access;
namespace service = platform::service;
namespace sim = platform::sim;

// What an installation registers: the client's quoted path and its switch.
const std::string kClientCommand =
    std::string("\"C:\\Program Files\\Orvex\\") + qvr::kClientExe + "\" " + qvr::kServiceSwitch;

// The simulated platform is made current before TGlobals is built, and TGlobals is destroyed
// before the platform is cleared. This keeps a current platform in place for the whole life of
// TGlobals.
class ServiceOpsSim : public ::testing::Test {
 protected:
  ServiceOpsSim() {
    platform::SetCurrent(&sim_);
    globals_ = std::make_unique<TGlobals>();
  }
  ~ServiceOpsSim() override {
    globals_.reset();
    platform::SetCurrent(nullptr);
  }

  TGlobals& G() { return *globals_; }
  sim::SimServices& Services() { return sim_.sim_services(); }

  // The client service as an earlier installation left it.
  void AddClientService(ServiceState state, sim::ServiceBehaviour behaviour = {}) {
    // Registers the service the way an installer would, then sets how the simulated service
    // answers. A default behaviour is used when none is given.
    platform::ServiceConfig c;
    c.name = c.display_name = std::string(ServiceName);
    c.desired_access = access::kServiceAllAccess;
    c.service_type = service::kWin32OwnProcess | service::kInteractiveProcess;
    c.start_type = service::kAutoStart;
    c.binary_path = kClientCommand;
    Services().AddService(c, state);
    Services().SetBehaviour(ServiceName, behaviour);
  }

  sim::SimPlatform sim_;
  std::unique_ptr<TGlobals> globals_;
};

// An empty command makes the installer register its own quoted path plus the switch, while a given
// command is stored unchanged. Every other setting is fixed, a second install of the same name
// fails, and no handle may stay open.
TEST_F(ServiceOpsSim, InstallRegistersTheClientServiceAsTheTableSays) {
  struct Row {
    std::string given;
    std::string registered;
  };
  const Row rows[] = {
      // The installer's own path, quoted: the manager must not read
      // "C:\Program" as the program of a local-system service.
      {"", std::string("\"C:\\Setup\\OrvexSetup.exe\" ") + qvr::kServiceSwitch},
      {kClientCommand, kClientCommand},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.given);
    ASSERT_TRUE(G().InstallClientService(row.given));
    const platform::ServiceConfig* c = Services().Config(ServiceName);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(ServiceName, c->name);
    EXPECT_EQ(ServiceName, c->display_name);
    EXPECT_EQ(access::kServiceAllAccess, c->desired_access);
    EXPECT_EQ(0x110u, c->service_type);
    EXPECT_EQ(service::kAutoStart, c->start_type);
    EXPECT_EQ(service::kErrorIgnore, c->error_control);
    EXPECT_EQ(row.registered, c->binary_path);
    // Each handle opened while installing must be closed before the call returns.
    EXPECT_EQ(0, Services().OpenHandleCount());
    EXPECT_FALSE(G().InstallClientService(row.given)) << "a duplicate is refused";
    // Removing the service at the end of each row lets the next row install into an empty manager.
    ASSERT_TRUE(G().RemoveClientService());
    EXPECT_FALSE(G().ServiceInstalled());
  }
}

// Starting or stopping fails when the service is already in that state, and a second removal
// fails. With no other handle open, removal completes, so installing again succeeds.
TEST_F(ServiceOpsSim, LifecycleStartStopRemoveAndInstallAgain) {
  ASSERT_TRUE(G().InstallClientService(kClientCommand));
  EXPECT_TRUE(G().ServiceInstalled());
  EXPECT_FALSE(G().ClientServiceRunning());
  EXPECT_FALSE(G().StopClientService()) << "not running";
  ASSERT_TRUE(G().StartClientService());
  EXPECT_TRUE(G().ClientServiceRunning());
  EXPECT_FALSE(G().StartClientService()) << "already running";
  ASSERT_TRUE(G().StopClientService());
  EXPECT_FALSE(G().ClientServiceRunning());
  ASSERT_TRUE(G().RemoveClientService());
  EXPECT_FALSE(G().RemoveClientService());
  EXPECT_FALSE(G().ServiceInstalled());
  EXPECT_TRUE(G().InstallClientService(kClientCommand));
  EXPECT_EQ(0, Services().OpenHandleCount());
}

// Each row uses its own simulated platform and TGlobals, so the fixture's platform is left
// untouched. The service is added before the row's setup, and every operation must then report
// false without changing the service.
TEST_F(ServiceOpsSim, MissingService9xAndRefusedUsersGiveFalse) {
  struct Row {
    const char* what;
    std::function<void(sim::SimPlatform&)> setup;
    bool service_present;
    bool install_allowed;
  };
  const std::vector<Row> rows = {
      {"no service", [](sim::SimPlatform&) {}, false, true},
      {"9x family: no manager at all",
       [](sim::SimPlatform& s) { s.sim_system().SetPlatformId(platform::kPlatformWin32Windows); },
       true, false},
      {"ordinary user",
       [](sim::SimPlatform& s) { s.sim_services().set_full_manager_access_allowed(false); }, true,
       false},
      {"user who may create services but not have full access",
       [](sim::SimPlatform& s) {
         s.sim_services().set_manager_access_granted(sim::SimServices::kUserManagerAccess |
                                                     access::kScManagerCreateService);
       },
       true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sim::SimPlatform fresh;
    platform::SetCurrent(&fresh);
    {
      TGlobals g;
      if (row.service_present) {
        platform::ServiceConfig c;
        c.name = c.display_name = std::string(ServiceName);
        c.binary_path = kClientCommand;
        fresh.sim_services().AddService(c, ServiceState::kRunning);
      }
      row.setup(fresh);
      EXPECT_FALSE(g.ServiceInstalled());
      EXPECT_FALSE(g.ClientServiceRunning()) << "a running service is not seen";
      EXPECT_FALSE(g.StartClientService());
      EXPECT_FALSE(g.StopClientService());
      EXPECT_FALSE(g.RemoveClientService());
      if (row.service_present) {
        // A failed stop or remove must not have touched the running service.
        EXPECT_EQ(ServiceState::kRunning, fresh.sim_services().State(ServiceName));
        EXPECT_FALSE(fresh.sim_services().MarkedForDelete(ServiceName));
        // Creating needs only the create right, so the one user who has it
        // gets no further than the existing service.
        EXPECT_FALSE(g.InstallClientService(kClientCommand));
      } else {
        // Only the row without a service reaches this branch, and it is the one row where
        // installing is allowed.
        EXPECT_EQ(row.install_allowed, g.InstallClientService(kClientCommand));
      }
      EXPECT_EQ(0, fresh.sim_services().OpenHandleCount());
    }
    platform::SetCurrent(&sim_);
  }
}

// With only the create right, the service is registered. Checking whether it is installed or
// starting it needs more access, so both report false.
TEST_F(ServiceOpsSim, CreateRightAloneIsEnoughToInstallButNothingElse) {
  Services().set_manager_access_granted(sim::SimServices::kUserManagerAccess |
                                        access::kScManagerCreateService);
  EXPECT_TRUE(G().InstallClientService(kClientCommand));
  EXPECT_FALSE(G().ServiceInstalled());
  EXPECT_FALSE(G().StartClientService());
  EXPECT_TRUE(Services().Exists(ServiceName));
}

// Each state is tried in turn. ClientServiceRunning must be true for kRunning alone, while
// ServiceInstalled stays true in every state.
TEST_F(ServiceOpsSim, OnlyTheRunningStateCountsAsRunning) {
  struct Row {
    ServiceState state;
    bool running;
  };
  const Row rows[] = {
      {ServiceState::kStopped, false},       {ServiceState::kStartPending, false},
      {ServiceState::kStopPending, false},   {ServiceState::kRunning, true},
      {ServiceState::kContinuePending, false}, {ServiceState::kPausePending, false},
      {ServiceState::kPaused, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.state));
    // Pending states stay pending however often they are asked.
    AddClientService(row.state, {sim::ServiceBehaviour::kForever,
                                 sim::ServiceBehaviour::kForever, platform::err::kSuccess, false});
    Services().SetState(ServiceName, row.state);
    EXPECT_EQ(row.running, G().ClientServiceRunning());
    EXPECT_TRUE(G().ServiceInstalled());
  }
}

// A stopped service that is marked for deletion still counts as installed, and cannot be installed
// again, until the last outside handle closes.
TEST_F(ServiceOpsSim, DeletedServiceStaysInstalledUntilStoppedAndEveryHandleClosed) {
  // The service takes three status queries to stop; another program (the
  // services console, say) holds a handle to it.
  AddClientService(ServiceState::kRunning, {0, 3, platform::err::kSuccess, false});
  platform::UniqueScHandle manager, other;
  // The test opens its own manager and service handles to play the other program.
  ASSERT_EQ(platform::err::kSuccess, sim_.services().OpenManager(access::kScManagerConnect, manager));
  ASSERT_EQ(platform::err::kSuccess,
            sim_.services().OpenService(manager.Get(), ServiceName, access::kServiceQueryStatus, other));

  ASSERT_TRUE(G().StopClientService());
  ASSERT_TRUE(G().RemoveClientService());
  EXPECT_FALSE(G().RemoveClientService()) << "already marked";
  EXPECT_FALSE(G().InstallClientService(kClientCommand)) << "marked for deletion";

  int polls = 0;
  // The bound of ten ends the loop. Reaching exactly ten shows that ServiceInstalled never turned
  // false while the other handle was open.
  while (G().ServiceInstalled() && polls < 10) {
    ++polls;
    ServiceState state{};
    (void)sim_.services().QueryStatus(other.Get(), state);  // the other program looks
  }
  EXPECT_EQ(10, polls) << "the other handle keeps it";
  // The polling has taken the service through its three stopping queries.
  EXPECT_EQ(ServiceState::kStopped, Services().State(ServiceName));
  // Closing the last outside handle lets the marked service go.
  other.Reset();
  EXPECT_FALSE(G().ServiceInstalled());
  EXPECT_TRUE(G().InstallClientService(kClientCommand));
}

// The operations run in sequence on the same service, so some succeed and some fail. Their results
// are ignored, and only the order of the closing calls matters.
TEST_F(ServiceOpsSim, EveryOperationClosesTheServiceBeforeTheManager) {
  AddClientService(ServiceState::kStopped);
  struct Row {
    const char* what;
    std::function<bool(TGlobals&)> op;
  };
  const std::vector<Row> rows = {
      {"ServiceInstalled", [](TGlobals& g) { return g.ServiceInstalled(); }},
      {"ClientServiceRunning", [](TGlobals& g) { return g.ClientServiceRunning(); }},
      {"StartClientService", [](TGlobals& g) { return g.StartClientService(); }},
      {"StopClientService", [](TGlobals& g) { return g.StopClientService(); }},
      {"RemoveClientService", [](TGlobals& g) { return g.RemoveClientService(); }},
      {"InstallClientService", [](TGlobals& g) { return g.InstallClientService(kClientCommand); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Clearing the journal means the ordering check sees only this operation's calls.
    sim_.journal().Clear();
    (void)row.op(G());
    const auto& journal = sim_.journal();
    EXPECT_TRUE(HappenedBefore(journal, "services.CloseHandle " + std::string(ServiceName),
                               "services.CloseHandle manager"));
    EXPECT_EQ(0, Services().OpenHandleCount());
  }
}

}  // namespace
