/*
 * Exercises the service control layer against the real service manager, using one test service
 * whose binary is the helper program run with -service. SetUp removes any leftover copy and opens
 * an all-access manager handle that every test shares. TearDown closes that handle and removes the
 * service again, so each test starts and ends with kName free. The manager and the service process
 * change state on their own time, so the tests poll the status, or re-open the service, in 50 ms
 * steps instead of asserting right after a call.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/contract/contract_env.h"
#include "tests/contract/helpers.h"

namespace {

namespace err = platform::err;
namespace access = platform::access;
using platform::ServiceState;
using platform::UniqueScHandle;

constexpr char kName[] = "QvrContractTestService";

// Quotes the path so a helper path containing spaces stays one token ahead of the -service switch.
std::string Quoted(const std::string& path) {
  std::string quoted(1, '"');
  quoted += path;
  quoted += '"';
  return quoted;
}

class ServicesContract : public contract::ContractTest {
 protected:
  void SetUp() override {
    ContractTest::SetUp();
    RemoveTestService();  // a run that died earlier may have left it
    ASSERT_EQ(err::kSuccess, S().OpenManager(access::kScManagerAllAccess, manager_));
  }
  void TearDown() override {
    manager_.Reset();
    RemoveTestService();
    ContractTest::TearDown();
  }

  platform::ServiceControl& S() { return P().services(); }

  // A demand-start, own-process service, so it only runs when a test starts it. Its command line
  // is the quoted helper path followed by -service.
  platform::ServiceConfig Config() {
    platform::ServiceConfig c;
    c.name = kName;
    c.display_name = kName;
    c.desired_access = access::kServiceAllAccess;
    c.service_type = platform::service::kWin32OwnProcess;
    c.start_type = platform::service::kDemandStart;
    c.error_control = platform::service::kErrorIgnore;
    c.binary_path = Quoted(contract::HelperProgram(env())) + " -service";
    return c;
  }

  // Polls the status (the manager and the service process work on their own
  // time) until `wanted`, for at most about ten seconds.
  bool WaitFor(platform::Handle service, ServiceState wanted) {
    // 200 tries with 50 ms sleeps give the ten seconds; a failed query counts as not there yet.
    for (int i = 0; i < 200; ++i) {
      ServiceState state{};
      if (S().QueryStatus(service, state) == err::kSuccess && state == wanted) return true;
      P().system().Sleep(50);
    }
    return false;
  }

  // True once a new open reports the service as not existing.
  bool WaitUntilGone() {
    for (int i = 0; i < 200; ++i) {
      UniqueScHandle probe;
      // Any other result, success included, means the service still exists, so the loop keeps
      // trying.
      if (S().OpenService(manager_.Get(), kName, access::kServiceQueryStatus, probe) ==
          err::kServiceDoesNotExist)
        return true;
      probe.Reset();
      P().system().Sleep(50);
    }
    return false;
  }

  // Best effort: every failure is ignored, because it runs both before a test, when usually
  // nothing is there, and after one. It stops a running service, marks it for deletion and closes
  // its own service handle, since deletion only completes once handles are closed. It then waits
  // up to ten seconds for the name to disappear.
  void RemoveTestService() {
    UniqueScHandle manager, service;
    if (S().OpenManager(access::kScManagerAllAccess, manager) != err::kSuccess) return;
    if (S().OpenService(manager.Get(), kName, access::kServiceAllAccess, service) !=
        err::kSuccess)
      return;
    ServiceState state{};
    // A failed stop, such as on a service that is not running, skips the wait and goes straight to
    // the delete.
    if (S().Control(service.Get(), platform::service::kControlStop, state) == err::kSuccess)
      (void)WaitFor(service.Get(), ServiceState::kStopped);
    (void)S().Delete(service.Get());
    service.Reset();
    for (int i = 0; i < 200; ++i) {
      UniqueScHandle probe;
      if (S().OpenService(manager.Get(), kName, access::kServiceQueryStatus, probe) ==
          err::kServiceDoesNotExist)
        return;
      probe.Reset();
      P().system().Sleep(50);
    }
  }

  UniqueScHandle manager_;
};

TEST_F(ServicesContract, CreatedServiceKeepsItsConfigurationAndStartsStopped) {
  const platform::ServiceConfig config = Config();
  UniqueScHandle service;
  ASSERT_EQ(err::kSuccess, S().CreateService(manager_.Get(), config, service));
  ASSERT_TRUE(service);

  // Both outputs start with values the queries must overwrite: a sentinel path, and kPaused, a
  // state a new service is not expected to be in.
  std::string path = "sentinel";
  ASSERT_EQ(err::kSuccess, S().QueryBinaryPath(service.Get(), path));
  // The stored path must match what was passed, quotes and switch included.
  EXPECT_EQ(config.binary_path, path);
  ServiceState state = ServiceState::kPaused;
  ASSERT_EQ(err::kSuccess, S().QueryStatus(service.Get(), state));
  EXPECT_EQ(ServiceState::kStopped, state);

  // Names are compared without regard to case.
  UniqueScHandle again;
  EXPECT_EQ(err::kSuccess,
            S().OpenService(manager_.Get(), "QVRCONTRACTTESTSERVICE", access::kServiceQueryStatus,
                            again));
  EXPECT_TRUE(again);
}

TEST_F(ServicesContract, StartRunStopAndTheErrorsOfEachState) {
  UniqueScHandle service;
  ASSERT_EQ(err::kSuccess, S().CreateService(manager_.Get(), Config(), service));

  // Stopping a service that has never run fails with kServiceNotActive and must leave the kPaused
  // sentinel in place.
  ServiceState state = ServiceState::kPaused;
  EXPECT_EQ(err::kServiceNotActive,
            S().Control(service.Get(), platform::service::kControlStop, state));
  EXPECT_EQ(ServiceState::kPaused, state) << "untouched on failure";

  // Seeded with 1 so that a result of zero shows the query reported no process.
  std::uint32_t process_id = 1;
  ASSERT_EQ(err::kSuccess, S().QueryProcessId(service.Get(), process_id));
  EXPECT_EQ(0u, process_id) << "no process while stopped";

  ASSERT_EQ(err::kSuccess, S().Start(service.Get()));
  ASSERT_TRUE(WaitFor(service.Get(), ServiceState::kRunning));
  EXPECT_EQ(err::kServiceAlreadyRunning, S().Start(service.Get()));
  ASSERT_EQ(err::kSuccess, S().QueryProcessId(service.Get(), process_id));
  EXPECT_NE(0u, process_id) << "the process it runs in";

  ASSERT_EQ(err::kSuccess, S().Control(service.Get(), platform::service::kControlStop, state));
  // The stop call may return while the service is still stopping or after it has stopped, so
  // either state is accepted and WaitFor settles it.
  EXPECT_TRUE(state == ServiceState::kStopPending || state == ServiceState::kStopped)
      << static_cast<int>(state);
  EXPECT_TRUE(WaitFor(service.Get(), ServiceState::kStopped));
  ASSERT_EQ(err::kSuccess, S().QueryProcessId(service.Get(), process_id));
  EXPECT_EQ(0u, process_id);
}

TEST_F(ServicesContract, DeletedServiceStaysUntilStoppedAndEveryHandleClosed) {
  UniqueScHandle service;
  ASSERT_EQ(err::kSuccess, S().CreateService(manager_.Get(), Config(), service));
  ASSERT_EQ(err::kSuccess, S().Start(service.Get()));
  ASSERT_TRUE(WaitFor(service.Get(), ServiceState::kRunning));

  // Delete only marks the service: it keeps running and can still be opened, and a second delete
  // reports that it is already marked.
  ASSERT_EQ(err::kSuccess, S().Delete(service.Get()));
  EXPECT_EQ(err::kServiceMarkedForDelete, S().Delete(service.Get()));

  // Still there: it can be opened and queried, but not made again.
  UniqueScHandle second;
  EXPECT_EQ(err::kSuccess,
            S().OpenService(manager_.Get(), kName, access::kServiceAllAccess, second));
  UniqueScHandle duplicate;
  EXPECT_EQ(err::kServiceMarkedForDelete,
            S().CreateService(manager_.Get(), Config(), duplicate));
  EXPECT_FALSE(duplicate);

  ServiceState state{};
  ASSERT_EQ(err::kSuccess, S().Control(service.Get(), platform::service::kControlStop, state));
  ASSERT_TRUE(WaitFor(service.Get(), ServiceState::kStopped));
  // After the stop, the first handle closes; with second still open, the service can still be
  // found.
  service.Reset();
  // One handle left: still there.
  UniqueScHandle third;
  EXPECT_EQ(err::kSuccess,
            S().OpenService(manager_.Get(), kName, access::kServiceQueryStatus, third));
  third.Reset();
  // Closing the last handle lets the manager finish the deletion, which WaitUntilGone polls for.
  second.Reset();
  EXPECT_TRUE(WaitUntilGone());

  // And then the name is free again.
  UniqueScHandle fresh;
  EXPECT_EQ(err::kSuccess, S().CreateService(manager_.Get(), Config(), fresh));
}

TEST_F(ServicesContract, DuplicateAndMissingServices) {
  UniqueScHandle service;
  ASSERT_EQ(err::kSuccess, S().CreateService(manager_.Get(), Config(), service));

  UniqueScHandle duplicate;
  EXPECT_EQ(err::kServiceExists, S().CreateService(manager_.Get(), Config(), duplicate));
  EXPECT_FALSE(duplicate);

  UniqueScHandle missing;
  EXPECT_EQ(err::kServiceDoesNotExist,
            S().OpenService(manager_.Get(), "QvrContractNoSuchService",
                            access::kServiceAllAccess, missing));
  EXPECT_FALSE(missing);
}

TEST_F(ServicesContract, HandlesOnlyAllowWhatTheyWereOpenedFor) {
  UniqueScHandle created;
  ASSERT_EQ(err::kSuccess, S().CreateService(manager_.Get(), Config(), created));
  // Closed at once, so the only service handle used below is the query-only one.
  created.Reset();

  UniqueScHandle query_only;
  ASSERT_EQ(err::kSuccess,
            S().OpenService(manager_.Get(), kName, access::kServiceQueryStatus, query_only));
  ServiceState state = ServiceState::kPaused;
  EXPECT_EQ(err::kSuccess, S().QueryStatus(query_only.Get(), state));
  EXPECT_EQ(err::kAccessDenied, S().Start(query_only.Get()));
  EXPECT_EQ(err::kAccessDenied, S().Delete(query_only.Get()));
  // Reset so the refused Control can be shown to leave the state untouched.
  state = ServiceState::kPaused;
  EXPECT_EQ(err::kAccessDenied,
            S().Control(query_only.Get(), platform::service::kControlStop, state));
  EXPECT_EQ(ServiceState::kPaused, state);

  // A manager opened only to connect cannot create.
  UniqueScHandle connect_only;
  ASSERT_EQ(err::kSuccess, S().OpenManager(access::kScManagerConnect, connect_only));
  platform::ServiceConfig other = Config();
  // A different name, so a refusal can only come from the connect-only access and not from the
  // service that already exists.
  other.name = other.display_name = "QvrContractTestService2";
  UniqueScHandle refused;
  EXPECT_EQ(err::kAccessDenied, S().CreateService(connect_only.Get(), other, refused));
  // TearDown only removes kName, so a second service created by mistake is deleted here.
  if (refused) (void)S().Delete(refused.Get());  // leave no stray service behind
}

}  // namespace
