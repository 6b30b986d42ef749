// The client at its job once our installer has put it in place: pointed at
// our dyndns2 test server on a loopback port, the installed program and then
// the installed service each send the changed address once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/automation.h"
#include "tests/win32/dyndns2_support.h"

namespace {

using client_test::Dyndns2Server;
using client_test::Quoted;
using client_test::WaitFor;

const std::string kCaption = "Installing Orvex QVR v2.2.1";

std::string ClientPath() { return e2e::DefaultInstallFolder() + "\\" + qvr::kClientExe; }
std::string EventLog() { return e2e::DefaultInstallFolder() + "\\" + qvr::kEventLogFile; }

class ClientUpdateE2e : public ::testing::Test {
 protected:
  void SetUp() override { e2e::RemoveInstallation(); }
  void TearDown() override {
    settings_.reset();
    e2e::RemoveInstallation();
  }

  // A fresh install with nothing started at the end.
  void Install() {
    e2e::Installer w(e2e::ProgramFolder() + "\\OrvexSetup.exe", kCaption);
    ASSERT_TRUE(w.started());
    w.Click("Button1");
    w.Click("CheckBox2");
    w.Click("CheckBox3");
    w.Click("Button1");
    w.Click("Button1");
    ASSERT_TRUE(w.WaitInstallEnded());
    w.Click("Button1");
    EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));
  }

  std::unique_ptr<client_test::ClientSettings> settings_;
};

TEST_F(ClientUpdateE2e, TheInstalledClientUpdatesAsAProgramAndAsTheService) {
  Dyndns2Server server;
  ASSERT_NE(server.port(), 0);
  Install();
  ASSERT_TRUE(client_test::Exists(ClientPath()));
  settings_ = std::make_unique<client_test::ClientSettings>();
  settings_->Set("Server", server.HostAndPort());
  settings_->Set("HostName", "home.example.org");
  settings_->Set("UserName", "tester");
  settings_->Set("Password", "installed pw");
  settings_->Set("CheckIPUrl", "http://" + server.HostAndPort() + "/checkip");
  server.SetAddress("84.17.2.20");

  {
    client_test::Process program(Quoted(ClientPath()));
    ASSERT_TRUE(program.started());
    // The server sees the request before the client logs its answer: wait for
    // the log line, so that the shutdown below comes after it.
    EXPECT_TRUE(WaitFor([&] { return server.Updates().size() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return client_test::LogEvents(EventLog()).size() >= 2; }));
    HWND window = client_test::WaitForWindow(
        qvr::kWindowClass, (std::string(qvr::kCaptionPrefix) + "v2.2.1").c_str(), program.id());
    ASSERT_NE(window, nullptr);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(window, qvr::kShutdownMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    EXPECT_EQ(program.WaitExit(10000), 0u);
  }

  server.SetAddress("84.17.2.21");
  {
    client_test::UniqueServiceHandle manager(
        ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager);
    const std::string binary = Quoted(ClientPath()) + " " + qvr::kServiceSwitch;
    client_test::UniqueServiceHandle service(::CreateServiceA(
        manager.Get(), qvr::kServiceName, qvr::kServiceName, SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_AUTO_START,
        SERVICE_ERROR_IGNORE, binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service) << ::GetLastError();
    ASSERT_TRUE(client_test::StartAndWaitRunning(service.Get()));
    EXPECT_TRUE(WaitFor([&] { return server.Updates().size() == 2; }));
    EXPECT_TRUE(WaitFor([&] { return client_test::LogEvents(EventLog()).size() >= 6; }));
    SERVICE_STATUS status{};
    EXPECT_TRUE(::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status));
    EXPECT_TRUE(WaitFor([&] {
      return ::QueryServiceStatus(service.Get(), &status) &&
             status.dwCurrentState == SERVICE_STOPPED;
    }, 10000));
  }

  const std::vector<client_test::Received> updates = server.Updates();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0].target, "/nic/update?hostname=home.example.org&myip=84.17.2.20");
  EXPECT_EQ(updates[1].target, "/nic/update?hostname=home.example.org&myip=84.17.2.21");
  // base64("tester:installed pw")
  EXPECT_EQ(updates[1].authorization, "Basic dGVzdGVyOmluc3RhbGxlZCBwdw==");
  EXPECT_EQ(client_test::LogEvents(EventLog()),
            (std::vector<std::string>{
                "started", "Default: update home.example.org to 84.17.2.20: good", "shutdown requested",
                "stopped", "service started", "Default: update home.example.org to 84.17.2.21: good",
                "service stopped"}));
}

}  // namespace
