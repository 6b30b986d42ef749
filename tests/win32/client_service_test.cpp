// The client as the service "OrvexQVRService": registered the way the
// installer registers it, it starts, answers the manager and stops.
#include <string>
#include <vector>

#include "client_support.h"

namespace {

using namespace client_test;

// Both SetUp and TearDown remove any service registered under kServiceName, so a registration left
// by an earlier or failed run cannot make CreateServiceA fail here or leak into later tests.
class ClientService : public ::testing::Test {
 protected:
  void SetUp() override { RemoveServiceIfPresent(); }
  void TearDown() override { RemoveServiceIfPresent(); }

  // Polls the state for up to ten seconds.
  static bool WaitForState(SC_HANDLE service, DWORD wanted) {
    SERVICE_STATUS status{};
    // 200 polls, 50 ms apart, give the ten seconds.
    for (int i = 0; i < 200; ++i) {
      if (::QueryServiceStatus(service, &status) && status.dwCurrentState == wanted) return true;
      ::Sleep(50);
    }
    return false;
  }
};

TEST_F(ClientService, StartsAnswersAndStopsAsAnOwnProcessService) {
  struct Case {
    const char* label;
    DWORD type;
  };
  // The same test runs once per registration type; the second adds the interactive flag.
  const Case cases[] = {
      {"own process", SERVICE_WIN32_OWN_PROCESS},
      {"own process, interactive (as the installer registers it)",
       SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh folder, so Events.log holds only that case's events.
    ScratchFolder folder;
    const std::string exe = folder.AddClient(ClientV221());
    UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager) << ::GetLastError();
    // The path is quoted because the scratch folder's name contains a blank.
    const std::string binary = Quoted(exe) + " " + kServiceSwitch;
    UniqueServiceHandle service(::CreateServiceA(
        manager.Get(), kServiceName, kServiceName, SERVICE_ALL_ACCESS, c.type, SERVICE_DEMAND_START,
        SERVICE_ERROR_IGNORE, binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service) << ::GetLastError();

    ASSERT_TRUE(StartAndWaitRunning(service.Get()));
    SERVICE_STATUS status{};
    // INTERROGATE asks the running service to report its status, which must say RUNNING and accept
    // STOP.
    EXPECT_TRUE(::ControlService(service.Get(), SERVICE_CONTROL_INTERROGATE, &status))
        << ::GetLastError();
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(status.dwControlsAccepted & SERVICE_ACCEPT_STOP);

    SERVICE_STATUS_PROCESS process_status{};
    DWORD needed = 0;
    ASSERT_TRUE(::QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO,
                                       reinterpret_cast<BYTE*>(&process_status),
                                       sizeof process_status, &needed));
    // The process is opened while it still runs so its exit can be awaited after the stop; if
    // opening fails, that wait is skipped.
    UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, process_status.dwProcessId));

    ASSERT_TRUE(::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) << ::GetLastError();
    ASSERT_TRUE(WaitForState(service.Get(), SERVICE_STOPPED));
    ASSERT_TRUE(::QueryServiceStatus(service.Get(), &status));
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(NO_ERROR));
    // Deleting here lets the next case create the service under the same name.
    ASSERT_TRUE(::DeleteService(service.Get()));
    if (process) {
      EXPECT_EQ(::WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
    }

    // Read only after the process has exited, so both events are written.
    EXPECT_EQ(LogEvents(folder.File(kEventLogFile)),
              (std::vector<std::string>{"service started", "service stopped"}));
  }
}

TEST(ClientServiceSwitch, StartedByHandItEndsAtOnceWithFailure) {
  ScratchFolder folder;
  const std::string exe = folder.AddClient(ClientV221());
  Process client(Quoted(exe) + " " + kServiceSwitch);
  // A hang shows up as STILL_ACTIVE rather than 1, failing the check.
  EXPECT_EQ(client.WaitExit(10000), 1u);
  EXPECT_FALSE(Exists(folder.File(kEventLogFile)));
}

}  // namespace
