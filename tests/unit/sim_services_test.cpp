/*
 * Tests the service behaviour the simulation lets a test script: how many status queries a pending
 * start or stop lasts, pausing only where accepted, failed starts, no manager on the 9x family, a
 * manager-access setting separate from administrator rights, deferred deletion, and the stored
 * configuration. Each test adds the client's service from Config() through SimServices and opens a
 * manager and the service through the ServiceControl interface. UniqueScHandle closes each handle
 * when it leaves scope. Deletion depends on that closing: a service marked for delete goes only
 * once it is stopped and its last handle is closed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/contract.h"
#include "platform/sim/sim_platform.h"
#include "tests/unit/journal_order.h"
#include "tests/unit/sim_test.h"

namespace {

using platform::ServiceState;
using platform::UniqueScHandle;
namespace access = platform::access;
namespace err = platform::err;
namespace service = platform::service;
namespace sim = platform::sim;

constexpr const char* kName = qvr::kServiceName;

class SimOnlyServices : public SimTest {
 protected:
  platform::ServiceControl& S() { return sim_.services(); }
  sim::SimServices& Sim() { return sim_.sim_services(); }

  // Builds the configuration the tests install: an own-process service that may interact with the
  // desktop, auto start and ignored errors. The client path is quoted because its folder contains
  // a space, and the service switch follows it.
  static platform::ServiceConfig Config() {
    platform::ServiceConfig c;
    c.name = c.display_name = kName;
    c.desired_access = access::kServiceAllAccess;
    c.service_type = service::kWin32OwnProcess | service::kInteractiveProcess;
    c.start_type = service::kAutoStart;
    c.error_control = service::kErrorIgnore;
    c.binary_path =
        std::string("\"C:\\Program Files\\Orvex\\") + qvr::kClientExe + "\" " + qvr::kServiceSwitch;
    return c;
  }
  // A manager and the service, both with all access.
  void Open(UniqueScHandle& manager, UniqueScHandle& svc) {
    // ASSERT inside a helper only returns from the helper, so callers wrap Open in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_EQ(err::kSuccess, S().OpenManager(access::kScManagerAllAccess, manager));
    ASSERT_EQ(err::kSuccess, S().OpenService(manager.Get(), kName, access::kServiceAllAccess, svc));
  }
  // Pending counts advance once per status query, so this queries n times and collects each
  // answer. A failed query still adds a zero-initialised state.
  std::vector<ServiceState> Queries(platform::Handle h, int n) {
    std::vector<ServiceState> seen;
    for (int i = 0; i < n; ++i) {
      ServiceState s{};
      EXPECT_EQ(err::kSuccess, S().QueryStatus(h, s));
      seen.push_back(s);
    }
    return seen;
  }

};

TEST_F(SimOnlyServices, PendingStatesLastTheScriptedNumberOfQueries) {
  using S_ = ServiceState;
  struct Row {
    const char* what;
    int start_pending, stop_pending;
    std::vector<S_> after_start, after_stop;
  };
  // kForever keeps the pending state for every query, and those rows sample three queries.
  const int kForever = sim::ServiceBehaviour::kForever;
  // With a count of two, the first two queries report pending and the third reports the final
  // state. A count of zero goes straight to the final state.
  const std::vector<Row> rows = {
      {"immediate", 0, 0, {S_::kRunning}, {S_::kStopped}},
      {"two queries each", 2, 2,
       {S_::kStartPending, S_::kStartPending, S_::kRunning},
       {S_::kStopPending, S_::kStopPending, S_::kStopped}},
      {"stays starting", kForever, 0, {S_::kStartPending, S_::kStartPending, S_::kStartPending}, {}},
      {"never stops", 0, kForever, {S_::kRunning}, {S_::kStopPending, S_::kStopPending, S_::kStopPending}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sim().AddService(Config());
    // The behaviour fields are used as start-pending queries, stop-pending queries, start result
    // and whether pause is accepted. The later tests vary the last two.
    Sim().SetBehaviour(kName, {row.start_pending, row.stop_pending, err::kSuccess, false});
    UniqueScHandle manager, svc;
    ASSERT_NO_FATAL_FAILURE(Open(manager, svc));
    ASSERT_EQ(err::kSuccess, S().Start(svc.Get()));
    EXPECT_EQ(row.after_start, Queries(svc.Get(), static_cast<int>(row.after_start.size())));
    // A service still starting cannot take a stop. Rows with no stop states check that the refusal
    // leaves the preset kPaused in place.
    if (!row.after_stop.empty()) {
      ServiceState reported{};
      ASSERT_EQ(err::kSuccess, S().Control(svc.Get(), service::kControlStop, reported));
      // Control reports the state right after the stop request, before any query. It is stopped
      // only when no stop-pending queries are scripted.
      EXPECT_EQ(row.stop_pending == 0 ? S_::kStopped : S_::kStopPending, reported);
      EXPECT_EQ(row.after_stop, Queries(svc.Get(), static_cast<int>(row.after_stop.size())));
    } else {
      ServiceState reported = S_::kPaused;
      EXPECT_EQ(err::kServiceCannotAcceptControl,
                S().Control(svc.Get(), service::kControlStop, reported));
      EXPECT_EQ(S_::kPaused, reported);
    }
    // Forcing the service to stopped lets the delete complete when this row's handles go out of
    // scope. That frees the name for the next row's AddService.
    Sim().SetState(kName, S_::kStopped);
    ASSERT_EQ(err::kSuccess, S().Delete(svc.Get()));
  }
}

TEST_F(SimOnlyServices, PauseOnlyWhereTheServiceAcceptsIt) {
  Sim().AddService(Config(), ServiceState::kRunning);
  UniqueScHandle manager, svc;
  ASSERT_NO_FATAL_FAILURE(Open(manager, svc));
  ServiceState state = ServiceState::kStopped;
  // Pause is refused until the fourth behaviour field allows it. After that, pause and continue
  // each report the new state.
  EXPECT_EQ(err::kServiceCannotAcceptControl, S().Control(svc.Get(), service::kControlPause, state));
  Sim().SetBehaviour(kName, {0, 0, err::kSuccess, true});
  ASSERT_EQ(err::kSuccess, S().Control(svc.Get(), service::kControlPause, state));
  EXPECT_EQ(ServiceState::kPaused, state);
  ASSERT_EQ(err::kSuccess, S().Control(svc.Get(), service::kControlContinue, state));
  EXPECT_EQ(ServiceState::kRunning, state);
}

TEST_F(SimOnlyServices, FailedStartLeavesTheServiceStopped) {
  Sim().AddService(Config());
  // The start result is scripted as a timeout. The service must stay stopped and its start count
  // must stay at zero, so only successful starts are counted.
  Sim().SetBehaviour(kName, {0, 0, err::kServiceRequestTimeout, false});
  UniqueScHandle manager, svc;
  ASSERT_NO_FATAL_FAILURE(Open(manager, svc));
  EXPECT_EQ(err::kServiceRequestTimeout, S().Start(svc.Get()));
  EXPECT_EQ(ServiceState::kStopped, Sim().State(kName));
  EXPECT_EQ(0, Sim().StartCount(kName));
}

TEST_F(SimOnlyServices, NoManagerOnThe9xFamily) {
  // With the 9x platform id, OpenManager must report not-implemented and leave the handle empty.
  sim_.sim_system().SetPlatformId(platform::kPlatformWin32Windows);
  UniqueScHandle manager;
  EXPECT_EQ(err::kCallNotImplemented, S().OpenManager(access::kScManagerConnect, manager));
  EXPECT_FALSE(manager);
}

TEST_F(SimOnlyServices, FullManagerAccessIsItsOwnKnobApartFromTheToken) {
  struct Row {
    const char* what;
    bool full_access_allowed;
    bool administrator;
    std::uint32_t asked;
    platform::Error expected;
  };
  // The administrator flag alone does not grant full access; only the separate setting does.
  // Connect-only access succeeds either way, while create is refused like full access.
  const Row rows[] = {
      {"administrator", true, true, access::kScManagerAllAccess, err::kSuccess},
      {"allowed but not an administrator", true, false, access::kScManagerAllAccess, err::kSuccess},
      {"ordinary user, full access", false, false, access::kScManagerAllAccess, err::kAccessDenied},
      {"ordinary user, create", false, false, access::kScManagerCreateService, err::kAccessDenied},
      {"ordinary user, connect", false, false, access::kScManagerConnect, err::kSuccess},
      {"administrator refused", false, true, access::kScManagerAllAccess, err::kAccessDenied},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sim().set_full_manager_access_allowed(row.full_access_allowed);
    sim_.sim_security().SetAdministrator(row.administrator);
    UniqueScHandle manager;
    EXPECT_EQ(row.expected, S().OpenManager(row.asked, manager));
    EXPECT_EQ(row.expected == err::kSuccess, static_cast<bool>(manager));
  }
}

TEST_F(SimOnlyServices, DeletedServiceGoesOnceStoppedAndEveryHandleClosed) {
  Sim().AddService(Config(), ServiceState::kRunning);
  UniqueScHandle manager, first, second;
  ASSERT_NO_FATAL_FAILURE(Open(manager, first));
  ASSERT_EQ(err::kSuccess, S().OpenService(manager.Get(), kName, access::kServiceAllAccess, second));

  // Deleting through the first handle only marks the service, and it keeps running. A start
  // through that handle is refused, and closing the handle does not remove the service.
  ASSERT_EQ(err::kSuccess, S().Delete(first.Get()));
  EXPECT_TRUE(Sim().MarkedForDelete(kName));
  EXPECT_EQ(err::kServiceMarkedForDelete, S().Start(first.Get()));
  first.Reset();
  EXPECT_TRUE(Sim().Exists(kName)) << "still running";

  ServiceState state{};
  // The service is now stopped, but the second handle still holds it. Creating a new service under
  // the same name is refused while the old one is pending deletion.
  ASSERT_EQ(err::kSuccess, S().Control(second.Get(), service::kControlStop, state));
  EXPECT_TRUE(Sim().Exists(kName)) << "a handle is still open";
  UniqueScHandle created;
  EXPECT_EQ(err::kServiceMarkedForDelete, S().CreateService(manager.Get(), Config(), created));

  // Closing the last handle completes the delete. The name can then no longer be opened, but it
  // can be created again.
  second.Reset();
  EXPECT_FALSE(Sim().Exists(kName));
  UniqueScHandle reopened;
  EXPECT_EQ(err::kServiceDoesNotExist,
            S().OpenService(manager.Get(), kName, access::kServiceAllAccess, reopened));
  EXPECT_EQ(err::kSuccess, S().CreateService(manager.Get(), Config(), created));
}

TEST_F(SimOnlyServices, ServiceStoppedFromOutsideGoesWhenItsLastHandleCloses) {
  Sim().AddService(Config(), ServiceState::kRunning);
  UniqueScHandle manager, svc;
  ASSERT_NO_FATAL_FAILURE(Open(manager, svc));
  ASSERT_EQ(err::kSuccess, S().Delete(svc.Get()));
  svc.Reset();
  EXPECT_TRUE(Sim().Exists(kName));
  // The delete was marked and no handle remains, so stopping the service from outside completes
  // the removal at that moment.
  Sim().SetState(kName, ServiceState::kStopped);  // the process ended on its own
  EXPECT_FALSE(Sim().Exists(kName));
}

TEST_F(SimOnlyServices, RecordsTheWholeConfigurationAndJournalsCloses) {
  UniqueScHandle manager, svc;
  ASSERT_EQ(err::kSuccess, S().OpenManager(access::kScManagerCreateService, manager));
  const platform::ServiceConfig config = Config();
  ASSERT_EQ(err::kSuccess, S().CreateService(manager.Get(), config, svc));
  const platform::ServiceConfig* kept = Sim().Config(kName);
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(config.name, kept->name);
  EXPECT_EQ(config.display_name, kept->display_name);
  EXPECT_EQ(config.desired_access, kept->desired_access);
  EXPECT_EQ(config.service_type, kept->service_type);
  EXPECT_EQ(config.start_type, kept->start_type);
  EXPECT_EQ(config.error_control, kept->error_control);
  EXPECT_EQ(config.binary_path, kept->binary_path);
  // The manager and the new service handle are the two open handles.
  EXPECT_EQ(2, Sim().OpenHandleCount());

  svc.Reset();
  manager.Reset();
  const auto& journal = sim_.journal();
  // The service handle is reset before the manager, and the journal must show the two closes in
  // that order.
  EXPECT_TRUE(HappenedBefore(journal, std::string("services.CloseHandle ") + kName,
                             "services.CloseHandle manager"));
  EXPECT_EQ(0, Sim().OpenHandleCount());
  // A handle value that was never issued must be refused as invalid.
  EXPECT_EQ(err::kInvalidHandle, S().CloseHandle(0x5C0001));
}

}  // namespace
