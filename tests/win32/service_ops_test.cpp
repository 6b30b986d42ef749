// The six service operations of TGlobals against Wine's service control
// manager, with the built client as the service "OrvexQVRService".
#include <string>

#include "client_support.h"
#include "globals/globals.h"
#include "platform/win32/win32_platform.h"

namespace {

using client_test::Quoted;
using client_test::RemoveServiceIfPresent;
using client_test::ScratchFolder;
using platform::win32::UniqueServiceHandle;

platform::win32::Win32Platform& Real() {
  static platform::win32::Win32Platform real;
  return real;
}

// The binary path the manager holds for the client service, read with the
// API directly; empty when it cannot be read.
std::string RegisteredCommand() {
  UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return {};
  UniqueServiceHandle service(
      ::OpenServiceA(manager.Get(), qvr::kServiceName, SERVICE_QUERY_CONFIG));
  if (!service) return {};
  DWORD needed = 0;
  ::QueryServiceConfigA(service.Get(), nullptr, 0, &needed);
  std::string buffer(needed, '\0');
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!::QueryServiceConfigA(service.Get(), config, needed, &needed)) return {};
  return config->lpBinaryPathName;
}

class ServiceOps : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrent(&Real());
    RemoveServiceIfPresent();
    globals_ = std::make_unique<TGlobals>();
  }
  void TearDown() override {
    globals_.reset();
    RemoveServiceIfPresent();
    platform::SetCurrent(nullptr);
  }

  TGlobals& G() { return *globals_; }

  // The manager removes a deleted service in its own time; at most ten
  // seconds here.
  template <class Condition>
  bool Eventually(Condition condition) {
    for (int i = 0; i < 200; ++i) {
      if (condition()) return true;
      ::Sleep(50);
    }
    return false;
  }

  std::unique_ptr<TGlobals> globals_;
};

TEST_F(ServiceOps, EmptyPathRegistersTheRunningProgramQuoted) {
  char exe[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
  ASSERT_TRUE(G().InstallClientService(""));
  EXPECT_EQ(Quoted(exe) + " " + qvr::kServiceSwitch, RegisteredCommand());
  // Never started: this test program is no service.
  ASSERT_TRUE(G().RemoveClientService());
  EXPECT_TRUE(Eventually([&] { return !G().ServiceInstalled(); }));
}

TEST_F(ServiceOps, InstallStartStopRemoveAndInstallAgain) {
  ScratchFolder folder;  // its name has a blank, like "Program Files"
  const std::string command =
      Quoted(folder.AddClient(client_test::ClientV221())) + " " + qvr::kServiceSwitch;

  ASSERT_TRUE(G().InstallClientService(command));
  EXPECT_EQ(command, RegisteredCommand());
  EXPECT_TRUE(G().ServiceInstalled());
  EXPECT_FALSE(G().InstallClientService(command)) << "a duplicate is refused";
  EXPECT_FALSE(G().ClientServiceRunning());

  // Wine gives a service process ten seconds to reach its dispatcher; the
  // first program of a fresh prefix can take longer, so a start is retried.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) started = G().StartClientService();
  ASSERT_TRUE(started);
  EXPECT_TRUE(Eventually([&] { return G().ClientServiceRunning(); }));
  EXPECT_FALSE(G().StartClientService()) << "already running";

  ASSERT_TRUE(G().StopClientService());
  EXPECT_TRUE(Eventually([&] { return !G().ClientServiceRunning(); }));
  EXPECT_FALSE(G().StopClientService()) << "already stopped";
  EXPECT_TRUE(G().ServiceInstalled()) << "stopping does not remove it";

  ASSERT_TRUE(G().RemoveClientService());
  EXPECT_TRUE(Eventually([&] { return !G().ServiceInstalled(); }));
  EXPECT_TRUE(G().InstallClientService(command));
  EXPECT_EQ(command, RegisteredCommand());
}

TEST_F(ServiceOps, MissingServiceGivesFalseEverywhere) {
  EXPECT_FALSE(G().ServiceInstalled());
  EXPECT_FALSE(G().ClientServiceRunning());
  EXPECT_FALSE(G().StartClientService());
  EXPECT_FALSE(G().StopClientService());
  EXPECT_FALSE(G().RemoveClientService());
}

}  // namespace
