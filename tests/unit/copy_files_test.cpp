// The Copy Files page on the simulated Windows: the shutdown of an older
// client (window and service), the rights refusal, the bounded waits, the
// install, the service put back, and the failure path with its close
// question. The journal gives the order of what happened.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "toolkit/application.h"
#include "wizard/copy_files.h"
#include "client/contract.h"
#include "tests/unit/installer_machine.h"
#include "tests/unit/journal_order.h"
#include "wizard/unit1.h"

namespace {

using platform::RegRoot;
using platform::ServiceState;
using platform::sim::HiveAccess;
using platform::sim::ServiceBehaviour;
using platform::sim::WindowBehaviour;

constexpr char kExe[] = "C:\\Program Files\\Orvex\\QVR20.exe";
constexpr char kNewCommand[] = "\"C:\\Program Files\\Orvex\\QVR20.exe\" -service";
constexpr const char* kUninstall = qvr::kUninstallKey;
constexpr const char* kService = qvr::kServiceName;
constexpr char kTitle[] = "Orvex QVR Installer";
constexpr unsigned kShutdownMessage = qvr::kShutdownMessage;

const std::vector<std::uint8_t> kClient = {'M', 'Z', 'n', 'e', 'w'};

// The bounds the shipped installer keeps, written out here rather than taken
// from the constants the code uses, so a changed bound fails these tests.
constexpr std::uint32_t kShutdownAnswerTimeoutMs = 5000;  // the shutdown request's send
constexpr std::uint64_t kClientExitBoundMs = 30000;       // the old window, from the request on
constexpr std::uint64_t kServiceBoundMs = 30000;          // each wait for the service
constexpr std::uint64_t kSettleMs = 5000;                 // the pause after the shutdown
const std::vector<std::uint8_t> kReadme = {'R', '\r', '\n'};

toolkit::Application& App() { return toolkit::Application::Instance(); }

// What an earlier version left running; each row sets up its own machine.
struct Machine : InstallerMachine {
  Machine() : InstallerMachine(kClient, kReadme) {}
  void OldVersion(const char* version) {
    sim.sim_registry().SeedString(RegRoot::kLocalMachine, kUninstall, "DisplayVersion", version);
  }
  platform::Handle Window(const char* caption, WindowBehaviour behaviour) {
    window = sim.sim_windows().AddWindow("TQVR", caption, behaviour);
    return window;
  }
  void Service(ServiceState state, const char* command = kNewCommand) {
    AddClientService(command, state);
  }
  // The old client's file, held by a process that still runs.
  void ExeInUse() {
    sim.sim_files().SeedFile(kExe, "old client");
    sim.sim_files().SetInUse(kExe, true);
  }
  // Runs the wizard from the Introduction: Next three times, then whatever
  // the row queued; the loop ends when nothing is left to do.
  void Run(const std::vector<int>& answers) {
    Form();
    for (int i = 0; i < 3; ++i) sim.sim_ui().QueueClick("Button1");
    for (int a : answers) sim.sim_ui().QueueAnswer(a);
    start_ms = sim.sim_system().TickCount();
    sim.journal().Clear();
    App().Run(*form);
  }
  int Find(const std::string& prefix) { return sim.journal().Find(prefix); }
  bool Has(const std::string& prefix) { return Find(prefix) >= 0; }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : sim.sim_ui().message_boxes()) out.push_back(b.caption);
    return out;
  }
  std::string Active() const {
    auto* page = form->PageControl1.ActivePage();
    return page ? page->Name() : "";
  }

  std::uint64_t start_ms = 0;
  platform::Handle window = 0;  // the old client's, when a row made one
};

const WindowBehaviour kAnswers{kShutdownMessage, 3, true, 0};
const WindowBehaviour kHung{kShutdownMessage, 0, false, 0};
const WindowBehaviour kIgnores{0, 0, true, 0};

// How the machine looks when the run is over.
struct Outcome {
  bool shutdown_line;        // "Shutting down old version..." shown
  bool message_sent;         // 12189 reached the old window
  bool paused;               // the 5 s pause came before the first file write
  const char* service;       // "none", "as before", "recreated", "restored"
  bool installed;            // QVR20.exe written
  std::vector<std::string> boxes;  // captions; an existing folder is asked about first
  bool ends;                 // the application was asked to terminate
  const char* page;          // the active page afterwards (the page change
                             // completes even when the program ends)
  bool finish;               // "&Finish" offered and enabled
};

struct Case {
  const char* name;
  std::function<void(Machine&)> setup;
  std::vector<int> answers;
  Outcome expect;
};

class CopyFilesTest : public ::testing::Test {
 protected:
  std::unique_ptr<Machine> m_;
  Machine& Fresh() {
    m_.reset();
    m_ = std::make_unique<Machine>();
    return *m_;
  }
};

TEST_F(CopyFilesTest, ShutdownInstallAndServiceForEachKindOfOldClient) {
  using platform::id::kNo;
  using platform::id::kOk;
  using platform::id::kYes;
  const auto admin = [](Machine& m) { m.sim.sim_security().SetAdministrator(true); };
  const Case cases[] = {
      {"fresh install, nothing running", admin, {},
       {false, false, false, "none", true, {}, false, "TabSheet3", true}},
      {"v2.1.6 window", [&](Machine& m) { admin(m); m.OldVersion("v2.1.6"); m.Window("Orvex QVR v2.1.6", kAnswers); }, {},
       {true, true, true, "none", true, {}, false, "TabSheet3", true}},
      {"caption differs only in case", [&](Machine& m) { admin(m); m.OldVersion("v2.1.6"); m.Window("ORVEX qvr V2.1.6", kAnswers); }, {},
       {true, true, true, "none", true, {}, false, "TabSheet3", true}},
      {"caption of another version", [&](Machine& m) { admin(m); m.OldVersion("v2.1.6"); m.Window("Orvex QVR v2.1.5", kAnswers); }, {},
       {false, false, false, "none", true, {}, false, "TabSheet3", true}},
      {"running service, administrator", [&](Machine& m) { admin(m); m.OldVersion("v2.1.6"); m.Service(ServiceState::kRunning, "C:\\Program Files\\Orvex\\QVR20.exe -service"); }, {},
       {true, false, true, "recreated", true, {}, false, "TabSheet3", true}},
      {"window and service, administrator", [&](Machine& m) { admin(m); m.OldVersion("v2.1.6"); m.Window("Orvex QVR v2.1.6", kAnswers); m.Service(ServiceState::kRunning); }, {},
       {true, true, true, "recreated", true, {}, false, "TabSheet3", true}},
      {"running service, not an administrator but with the manager", [&](Machine& m) {
         m.sim.sim_security().SetAdministrator(false); m.OldVersion("v2.1.6");
         m.Window("Orvex QVR v2.1.6", kAnswers); m.Service(ServiceState::kRunning); }, {},
       {true, false, false, "as before", false, {kTitle}, true, "TabSheet3", false}},
      {"stopped service", [&](Machine& m) { admin(m); m.Service(ServiceState::kStopped); }, {},
       {false, false, false, "as before", true, {}, false, "TabSheet3", true}},
      {"starting service", [&](Machine& m) { admin(m); m.Service(ServiceState::kStopped);
         m.sim.sim_services().SetBehaviour(kService, {ServiceBehaviour::kForever, 0});
         m.sim.sim_services().SetState(kService, ServiceState::kStartPending); }, {},
       {false, false, false, "as before", true, {}, false, "TabSheet3", true}},
      {"stopping service", [&](Machine& m) { admin(m); m.Service(ServiceState::kRunning);
         m.sim.sim_services().SetBehaviour(kService, {0, ServiceBehaviour::kForever});
         m.sim.sim_services().SetState(kService, ServiceState::kStopPending); }, {},
       {false, false, false, "as before", true, {}, false, "TabSheet3", true}},
      {"paused service", [&](Machine& m) { admin(m); m.Service(ServiceState::kPaused); }, {},
       {false, false, false, "as before", true, {}, false, "TabSheet3", true}},
      {"9x: a service entry is not looked at", [&](Machine& m) {
         m.sim.sim_system().SetPlatformId(platform::kPlatformWin32Windows); m.Service(ServiceState::kRunning); }, {},
       {false, false, false, "as before", true, {}, false, "TabSheet3", true}},
      {"9x: the window still is", [&](Machine& m) {
         m.sim.sim_system().SetPlatformId(platform::kPlatformWin32Windows); m.OldVersion("v2.1.6");
         m.Window("Orvex QVR v2.1.6", kAnswers); }, {},
       {true, true, true, "none", true, {}, false, "TabSheet3", true}},
      {"install fails, the user closes", [&](Machine& m) { admin(m); m.ExeInUse(); }, {kYes, kOk, kYes},
       {false, false, false, "none", false, {kTitle, kTitle, "Confirm"}, true, "TabSheet3", false}},
      {"install fails, the user stays", [&](Machine& m) { admin(m); m.ExeInUse(); }, {kYes, kOk, kNo},
       {false, false, false, "none", false, {kTitle, kTitle, "Confirm"}, false, "TabSheet3", false}},
      {"no administrator and no manager: nothing is seen running", [&](Machine& m) {
         m.OldVersion("v2.1.6");
         m.sim.sim_security().SetAdministrator(false);
         m.sim.sim_registry().SetHiveAccess(RegRoot::kLocalMachine, HiveAccess::kReadOnly);
         m.sim.sim_services().set_full_manager_access_allowed(false);
         m.Window("Orvex QVR v2.1.6", kAnswers); m.Service(ServiceState::kRunning);
         m.ExeInUse(); }, {kYes, kOk, kNo},
       {false, false, false, "as before", false, {kTitle, kTitle, "Confirm"}, false, "TabSheet3", false}},
      // Mends: the bounded waits and the service that is never lost.
      {"hung window", [&](Machine& m) { admin(m); m.OldVersion("v2.1.6"); m.Window("Orvex QVR v2.1.6", kHung); m.Service(ServiceState::kRunning); }, {},
       {true, true, false, "as before", false, {kTitle}, true, "TabSheet3", false}},
      {"window that ignores the request", [&](Machine& m) { admin(m); m.OldVersion("v2.1.6"); m.Window("Orvex QVR v2.1.6", kIgnores); }, {},
       {true, true, false, "none", false, {kTitle}, true, "TabSheet3", false}},
      {"install fails after the service was removed", [&](Machine& m) {
         admin(m); m.OldVersion("v2.1.6");
         m.Service(ServiceState::kRunning, "C:\\Program Files\\Orvex\\QVR20.exe -service");
         m.ExeInUse(); }, {kYes, kOk, kNo},
       {true, false, true, "restored", false, {kTitle, kTitle, "Confirm"}, false, "TabSheet3", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine& m = Fresh();
    c.setup(m);
    const std::optional<platform::ServiceConfig> before =
        m.sim.sim_services().Config(kService) ? std::optional(*m.sim.sim_services().Config(kService))
                                              : std::nullopt;
    const ServiceState state_before = m.sim.sim_services().State(kService);
    m.Run(c.answers);
    auto& f = *m.form;
    const Outcome& e = c.expect;

    EXPECT_EQ(f.Label9.Visible(), e.shutdown_line);
    EXPECT_FALSE(f.Label9.FontBold() && !e.ends);
    EXPECT_EQ(f.Label10.Visible(), e.shutdown_line && !e.ends);
    const auto received = m.sim.sim_windows().Received(m.window);
    EXPECT_EQ(!received.empty(), e.message_sent);
    for (const auto& r : received) {
      EXPECT_EQ(r.message, kShutdownMessage);
      EXPECT_EQ(r.wparam, 0u);
      EXPECT_EQ(r.lparam, 0);
      EXPECT_EQ(r.timeout_ms, kShutdownAnswerTimeoutMs);
    }
    const auto& journal = m.sim.journal();
    // The 5 s pause after the shutdown, before the first file is written.
    EXPECT_EQ(m.Has("system.Sleep 5000"), e.paused);
    if (e.paused && e.installed) {
      EXPECT_TRUE(HappenedBefore(journal, "system.Sleep 5000", "files.WriteFile"));
    }
    EXPECT_EQ(m.sim.sim_files().Contents(kExe) == kClient, e.installed);
    // A run that ends before the install has written nothing.
    if (e.ends && e.boxes.size() == 1) { EXPECT_FALSE(m.Has("files.")); }

    const std::string service = e.service;
    const auto* now = m.sim.sim_services().Config(kService);
    if (service == "none") {
      EXPECT_EQ(now, nullptr);
    } else if (service == "as before") {
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(now->binary_path, before->binary_path);
      EXPECT_EQ(m.sim.sim_services().State(kService), state_before);
      EXPECT_FALSE(m.Has("services.Control"));
      EXPECT_FALSE(m.Has("services.Delete"));
    } else {
      // Stopped, deleted and gone before anything was written; then
      // registered again and started.
      ASSERT_NE(now, nullptr);
      EXPECT_TRUE(HappenedBefore(journal, "services.Control " + std::string(kService) + " 1",
                                 "services.Delete"));
      EXPECT_TRUE(HappenedBefore(journal, "services.Delete", "services.Removed"));
      if (service == "recreated") {
        EXPECT_TRUE(HappenedBefore(journal, "services.Removed", "files.WriteFile"));
      } else {
        EXPECT_FALSE(m.Has("files.WriteFile")) << "the restored service's install wrote nothing";
      }
      EXPECT_EQ(now->binary_path, kNewCommand);  // the old command, quoted, is the same text here
      EXPECT_EQ(now->service_type, 0x110u);
      EXPECT_EQ(now->start_type, 2u);
      EXPECT_EQ(m.sim.sim_services().State(kService), ServiceState::kRunning);
      EXPECT_TRUE(HappenedBefore(journal, "services.CreateService", "services.Start"));
      if (service == "recreated") {
        EXPECT_TRUE(HappenedBefore(journal, "files.WriteFile", "services.CreateService"));
      }
    }

    EXPECT_EQ(m.Boxes(), e.boxes);
    EXPECT_EQ(App().Terminated(), e.ends);
    EXPECT_EQ(m.Active(), e.page);
    EXPECT_EQ(f.Button1.Caption(), e.finish ? "&Finish" : "&Next");
    EXPECT_EQ(f.Button1.Enabled(), e.finish);
    EXPECT_FALSE(f.Button2.Visible());
    // No close actions ran: nothing was started, no readme opened.
    EXPECT_TRUE(m.sim.sim_shell().execs().empty());
    EXPECT_EQ(m.sim.sim_ui().pending_answers(), 0u);
  }
}

TEST_F(CopyFilesTest, StatusTextsStartAfterTheirCheckMarks) {
  Machine& m = Fresh();
  m.Run({});
  auto& f = *m.form;
  EXPECT_EQ(f.Label9.Left(), f.Label10.Left() + f.Label10.Width());
  EXPECT_EQ(f.Label4.Left(), f.Label6.Left() + f.Label6.Width());
  EXPECT_EQ(f.Label5.Left(), f.Label7.Left() + f.Label7.Width());
  EXPECT_EQ(f.Label4.Left(), 49);
  EXPECT_TRUE(f.Label8.Visible());
  // No shutdown, no pause, no service touched beyond the running test.
  EXPECT_EQ(m.sim.sim_system().slept_ms(), 0u);
  EXPECT_FALSE(m.Has("services.CreateService"));
}

// Each status text is bold while its step runs, and shows whole then: it is
// as wide as its bold text, and still starts right after its check mark.
// Seen at every pump of an upgrade over a running v2.1.6 window.
TEST_F(CopyFilesTest, ABoldStatusTextShowsWholeWhereItWasLaidOut) {
  Machine& m = Fresh();
  m.sim.sim_security().SetAdministrator(true);
  m.OldVersion("v2.1.6");
  m.Window("Orvex QVR v2.1.6", kAnswers);
  auto& f = m.Form();
  struct Line {
    toolkit::Label& text;
    toolkit::Label& mark;
    int stored_width;
    bool seen_bold = false;
  };
  Line lines[] = {{f.Label9, f.Label10, 131}, {f.Label4, f.Label6, 80}, {f.Label5, f.Label7, 122}};
  auto& ui = m.sim.sim_ui();
  int rounds = 0;
  std::function<void()> watch = [&] {
    for (Line& line : lines) {
      if (!line.text.FontBold()) continue;
      SCOPED_TRACE(line.text.Name());
      line.seen_bold = true;
      const int needed = ui.TextExtent(line.text.Widget()).width;
      EXPECT_GT(needed, line.stored_width) << "the fixture no longer cuts the bold text";
      EXPECT_GE(line.text.Width(), needed);
      EXPECT_EQ(line.text.Left(), line.mark.Left() + line.mark.Width());
      EXPECT_EQ(line.text.Left(), 49);
    }
    if (!f.Label8.Visible() && ++rounds < 500) ui.QueueAction(watch);
  };
  for (int i = 0; i < 3; ++i) ui.QueueClick("Button1");
  ui.QueueAction(watch);
  App().Run(f);
  for (const Line& line : lines) EXPECT_TRUE(line.seen_bold) << line.text.Name();
  // Normal again afterwards, each fits its normal text.
  for (const Line& line : lines) {
    SCOPED_TRACE(line.text.Name());
    EXPECT_FALSE(line.text.FontBold());
    EXPECT_EQ(line.text.Width(), ui.TextExtent(line.text.Widget()).width);
  }
  EXPECT_TRUE(f.Button1.Enabled());
}

TEST_F(CopyFilesTest, TheRightsRefusalIsTheWarningAndEndsAtOnce) {
  Machine& m = Fresh();
  m.sim.sim_security().SetAdministrator(false);
  m.Service(ServiceState::kRunning);
  m.Run({});
  ASSERT_EQ(m.sim.sim_ui().message_boxes().size(), 1u);
  const auto& box = m.sim.sim_ui().message_boxes()[0];
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(box.text,
            "Because an earlier version has been installed, and the service is running,\r\n"
            "Administrator privileges are needed to upgrade the service.\r\n"
            "Please rerun the installer with the correct privileges to upgrade. ");
  EXPECT_EQ(box.flags, platform::mb::kOk | platform::mb::kIconWarning);
  EXPECT_TRUE(m.form->Label9.FontBold());
  EXPECT_EQ(m.sim.sim_ui().quit_code(), 0);
  // Only the uninstall key may have been created; nothing else was written.
  EXPECT_FALSE(m.Has("files."));
  EXPECT_FALSE(m.Has("registry.SetStringValue"));
}

TEST_F(CopyFilesTest, AClientThatDoesNotCloseIsGivenUpWithinTheBound) {
  struct Row {
    const char* name;
    WindowBehaviour behaviour;
  };
  for (const Row& row : {Row{"hung", kHung}, Row{"ignores the request", kIgnores}}) {
    SCOPED_TRACE(row.name);
    Machine& m = Fresh();
    m.OldVersion("v2.1.6");
    const auto window = m.Window("Orvex QVR v2.1.6", row.behaviour);
    m.Service(ServiceState::kRunning);
    m.Run({});
    // 30 s from the request on, the 5 s the request itself waits included.
    const std::uint64_t waited = m.sim.sim_system().TickCount() - m.start_ms;
    EXPECT_GE(waited, kClientExitBoundMs);
    EXPECT_LE(waited, kClientExitBoundMs + 100);
    const auto sent = m.sim.sim_windows().Received(window);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].timeout_ms, kShutdownAnswerTimeoutMs);
    EXPECT_TRUE(m.sim.sim_windows().Exists(window));
    ASSERT_EQ(m.sim.sim_ui().message_boxes().size(), 1u);
    const auto& box = m.sim.sim_ui().message_boxes()[0];
    EXPECT_EQ(box.flags, platform::mb::kOk | platform::mb::kIconWarning);
    EXPECT_NE(box.text.find("did not close"), std::string::npos);
    EXPECT_NE(box.text.find("run the installer again"), std::string::npos);
    EXPECT_TRUE(App().Terminated());
    EXPECT_FALSE(m.Has("services.Control"));
    EXPECT_FALSE(m.Has("files."));
    EXPECT_FALSE(m.Has("registry.SetStringValue"));
    // Polled with pauses, not spun.
    EXPECT_LE(m.sim.sim_windows().find_count(), 3005);
  }
}

TEST_F(CopyFilesTest, AServiceThatNeverStopsIsLeftRunningAndNothingInstalled) {
  Machine& m = Fresh();
  m.Service(ServiceState::kRunning);
  // The stop never completes: deleting it now would leave a service marked
  // for deletion that can never be registered again.
  m.sim.sim_services().SetBehaviour(kService, {0, ServiceBehaviour::kForever});
  m.Run({});
  const std::uint64_t waited = m.sim.sim_system().TickCount() - m.start_ms;
  EXPECT_GE(waited, kServiceBoundMs);
  EXPECT_LE(waited, kServiceBoundMs + 200);
  EXPECT_FALSE(m.Has("services.Delete"));
  EXPECT_FALSE(m.sim.sim_services().MarkedForDelete(kService));
  EXPECT_FALSE(m.Has("files."));
  EXPECT_TRUE(App().Terminated());
  ASSERT_EQ(m.sim.sim_ui().message_boxes().size(), 1u);
  const auto& box = m.sim.sim_ui().message_boxes()[0];
  EXPECT_EQ(box.flags, platform::mb::kOk | platform::mb::kIconWarning);
  EXPECT_NE(box.text.find("did not stop"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("Nothing has been installed"), std::string::npos);
}

TEST_F(CopyFilesTest, AServiceThatIsNeverRemovedIsWaitedForWithinTheBoundAndTheFailedCreateTold) {
  Machine& m = Fresh();
  m.Service(ServiceState::kRunning);
  // Another program (the Services console) holds the service open, so the
  // manager keeps it, marked for deletion, after it has stopped.
  auto& services = m.sim.sim_services();
  platform::UniqueScHandle manager, held;
  ASSERT_EQ(services.OpenManager(platform::access::kScManagerConnect, manager), 0u);
  ASSERT_EQ(services.OpenService(manager.Get(), kService, platform::access::kServiceQueryStatus, held), 0u);
  m.Run({});
  const std::uint64_t waited = m.sim.sim_system().TickCount() - m.start_ms;
  // The removal, the pause, and the re-creation waited for in vain.
  const std::uint64_t bounds = 2 * kServiceBoundMs + kSettleMs;
  EXPECT_GE(waited, bounds);
  EXPECT_LE(waited, bounds + 400);
  // The sequence went on: installed and Finish offered.
  EXPECT_TRUE(m.sim.sim_files().FileExists(kExe));
  EXPECT_EQ(m.form->Button1.Caption(), "&Finish");
  EXPECT_TRUE(m.form->Button1.Enabled());
  // The re-creation failed, and the user was told why and what to do.
  ASSERT_EQ(m.sim.sim_ui().message_boxes().size(), 1u);
  const auto& box = m.sim.sim_ui().message_boxes()[0];
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(box.flags, platform::mb::kOk | platform::mb::kIconWarning);
  EXPECT_NE(box.text.find("Code: 1072."), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("marked for deletion"), std::string::npos);
  EXPECT_NE(box.text.find(kNewCommand), std::string::npos);
  // Once the other program lets go, the service is gone and can be made again.
  held.Reset();
  EXPECT_FALSE(services.Exists(kService));
}

TEST_F(CopyFilesTest, ARegistryErrorInTheInstallPutsTheServiceBackAndAborts) {
  Machine& m = Fresh();
  m.Service(ServiceState::kRunning, "C:\\Old Place\\QVR20.exe -service");
  // The token says administrator, yet the machine hive refuses writes.
  m.sim.sim_registry().SetHiveAccess(RegRoot::kLocalMachine, HiveAccess::kReadOnly);
  m.Run({});
  ASSERT_EQ(m.sim.sim_ui().message_boxes().size(), 1u);
  EXPECT_EQ(m.sim.sim_ui().message_boxes()[0].flags & 0xF0u, platform::mb::kIconError);
  const auto* config = m.sim.sim_services().Config(kService);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->binary_path, "\"C:\\Old Place\\QVR20.exe\" -service");
  EXPECT_EQ(m.sim.sim_services().State(kService), ServiceState::kRunning);
  EXPECT_EQ(m.Active(), "TabSheet3");
  EXPECT_FALSE(m.form->Button1.Enabled());
  EXPECT_EQ(m.form->Button1.Caption(), "&Next");
  EXPECT_FALSE(m.form->Button2.Visible());
  EXPECT_FALSE(App().Terminated());
}

TEST_F(CopyFilesTest, ACloseConfirmedDuringTheSequenceLetsItFinishThenEnds) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the install fails" : "the install succeeds");
    Machine& m = Fresh();
    m.OldVersion("v2.1.6");
    m.Window("Orvex QVR v2.1.6", kAnswers);
    m.Service(ServiceState::kRunning);
    if (fails) m.ExeInUse();
    // The close box, pressed while the installer waits for the old window.
    m.sim.sim_ui().QueueAction([&] { m.sim.sim_ui().QueueCloseBox("OrvexInstaller"); });
    // An existing folder is asked about first.
    std::vector<int> answers = {platform::id::kYes};
    if (fails) answers.insert(answers.begin(), platform::id::kYes);
    m.Run(answers);
    EXPECT_TRUE(App().Terminated());
    // The sequence ran on: installed or not, the service is back, running.
    EXPECT_EQ(m.sim.sim_services().State(kService), ServiceState::kRunning);
    EXPECT_EQ(m.sim.sim_files().Contents(kExe) == kClient, !fails);
    // No close actions, and every later box (the failure message, the close
    // question) closed at once.
    EXPECT_TRUE(m.sim.sim_shell().execs().empty());
    const auto& boxes = m.sim.sim_ui().message_boxes();
    std::size_t confirm = 0;
    while (confirm < boxes.size() && boxes[confirm].caption != "Confirm") ++confirm;
    ASSERT_LT(confirm, boxes.size());
    EXPECT_FALSE(boxes[confirm].closed_at_once);
    EXPECT_EQ(boxes.size() - confirm - 1, fails ? 2u : 0u);
    for (std::size_t i = confirm + 1; i < boxes.size(); ++i) EXPECT_TRUE(boxes[i].closed_at_once);
  }
}

// The service is put back while the sequence still runs, and while its
// registration is refused it pumps messages. A press of Next or Enter there
// must not reach the Next handler: the page on which Next was pressed is
// still the active one, so from Installer Setup the question about the
// existing folder would come up after the install (and "No" would pick
// another folder than the one installed into), and from Changes the press
// would be swallowed. It does nothing; Finish, offered once the sequence has
// ended, then acts on the folder that was installed into.
TEST_F(CopyFilesTest, APressWhileTheServiceIsPutBackDoesNothingUntilTheSequenceHasEnded) {
  struct Row {
    const char* name;
    bool skip_changes;  // View Changes unchecked: Copy Files follows Installer Setup
    bool enter;         // Enter instead of a click on Button1
    // Where the press went. From Changes, the focus left the disabled
    // Button1 for the first control in tab order, the release history on the
    // page still shown while the sequence runs, which keeps Enter to itself.
    std::vector<std::string> ignored;
  };
  const Row rows[] = {
      {"from Changes, a click", false, false, {"click Button1 ignored"}},
      {"from Changes, Enter", false, true, {}},
      {"from Installer Setup, a click", true, false, {"click Button1 ignored"}},
      {"from Installer Setup, Enter", true, true, {"key 13 ignored"}},
  };
  // An ASSERT ends its row only.
  const auto run = [&](const Row& row) {
    Machine& m = Fresh();
    m.sim.sim_security().SetAdministrator(true);
    m.OldVersion("v2.1.6");
    m.sim.sim_files().SeedFile(kExe, "old client");  // the folder exists: asked about
    m.Service(ServiceState::kRunning);
    // Another program (the Services console) holds the old service open:
    // the manager refuses the new registration until it lets go.
    auto& services = m.sim.sim_services();
    platform::UniqueScHandle manager, held;
    ASSERT_EQ(services.OpenManager(platform::access::kScManagerConnect, manager), 0u);
    ASSERT_EQ(services.OpenService(manager.Get(), kService, platform::access::kServiceQueryStatus,
                                   held), 0u);

    auto& f = m.Form();
    auto& ui = m.sim.sim_ui();
    ui.QueueClick("Button1");
    if (row.skip_changes) ui.QueueClick("CheckBox4");
    ui.QueueClick("Button1");
    ui.QueueAnswer(platform::id::kYes);  // the existing folder
    if (!row.skip_changes) ui.QueueClick("Button1");
    // Once the files are in, the sequence is putting the service back: the
    // press comes then, and only afterwards the other program lets go.
    bool pressed = false;
    std::string focused_at_press;
    std::function<void()> watch = [&] {
      if (f.PageControl1.ActivePage() == &f.TabSheet3) return;  // the sequence has ended
      if (!f.Label8.Visible()) {
        ui.QueueAction(watch);
        return;
      }
      pressed = true;
      if (ui.Focused() != platform::kNoWidget) focused_at_press = ui.State(ui.Focused()).name;
      if (row.enter)
        ui.QueueKey(platform::sim::kVkReturn);
      else
        ui.QueueClick("Button1");
      ui.QueueAction([&] {
        EXPECT_TRUE(services.Exists(kService)) << "the registration was not held back";
        held.Reset();
      });
    };
    ui.QueueAction(watch);
    App().Run(f);

    ASSERT_TRUE(pressed);
    // The press did nothing: no question, no page change, no folder browser.
    EXPECT_EQ(m.Boxes(), std::vector<std::string>{kTitle});
    EXPECT_EQ(ui.ignored_actions(), row.ignored);
    if (row.enter && row.ignored.empty()) {
      EXPECT_EQ(focused_at_press, "Memo1");
    }
    EXPECT_TRUE(m.sim.sim_shell().browse_requests().empty());
    EXPECT_FALSE(App().Terminated());
    EXPECT_EQ(m.Active(), "TabSheet3");
    EXPECT_FALSE(f.TabSheet2.Visible());
    EXPECT_FALSE(f.TabSheet4.Visible());
    EXPECT_EQ(f.InstallFolder(), "C:\\Program Files\\Orvex");
    // The registration went through once the other program let go.
    const auto* config = services.Config(kService);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->binary_path, kNewCommand);
    EXPECT_EQ(services.State(kService), ServiceState::kRunning);
    EXPECT_EQ(f.Button1.Caption(), "&Finish");
    ASSERT_TRUE(f.Button1.Enabled());
    EXPECT_TRUE(m.sim.sim_shell().execs().empty());

    // Finish, pressed now, closes and starts the client installed.
    ui.QueueClick("Button1");
    ui.RunLoop();
    EXPECT_TRUE(App().Terminated());
    ASSERT_EQ(m.sim.sim_shell().execs().size(), 1u);
    EXPECT_EQ(m.sim.sim_shell().execs()[0].command_line, "\"" + std::string(kExe) + "\"");
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    run(row);
  }
}

// The old service stopped, but its deletion was refused: it is started again
// and the program ends, and the warning says so rather than that it did not
// stop. When it cannot be started again either, the warning says that too.
TEST_F(CopyFilesTest, AServiceThatStoppedButWasNotDeletedIsStartedAgainAndToldAsItWas) {
  struct Row {
    const char* name;
    bool deleted_by_another;  // else the deletion is refused (access denied)
    std::vector<std::string> says;
    ServiceState state;       // afterwards
  };
  const Row rows[] = {
      {"the deletion is refused", false,
       {"stopped when asked to", "Code: 5.", "started again", "nothing has been installed",
        "restart Windows"},
       ServiceState::kRunning},
      {"another program deleted it meanwhile", true,
       {"stopped when asked to", "Code: 1072.", "could not be started again",
        "Nothing has been installed", "restart Windows"},
       ServiceState::kStopped},
  };
  // An ASSERT ends its row only.
  const auto run = [&](const Row& row) {
    // Which call deletes the service, from a run of the same machine.
    const auto setup = [](Machine& m) {
      m.sim.sim_security().SetAdministrator(true);
      m.Service(ServiceState::kRunning, "C:\\Old Place\\QVR20.exe -service");
    };
    int delete_call = 0;
    if (!row.deleted_by_another) {
      Machine& clean = Fresh();
      setup(clean);
      clean.sim.faults().FailCall(0);
      clean.Run({});
      const auto& calls = clean.sim.faults().calls();
      for (std::size_t i = 0; i < calls.size() && delete_call == 0; ++i)
        if (calls[i].name.rfind("services.Delete", 0) == 0) delete_call = static_cast<int>(i) + 1;
      ASSERT_GT(delete_call, 0);
    }
    Machine& m = Fresh();
    setup(m);
    platform::UniqueScHandle manager, held;
    if (row.deleted_by_another) {
      auto& services = m.sim.sim_services();
      ASSERT_EQ(services.OpenManager(platform::access::kScManagerConnect, manager), 0u);
      ASSERT_EQ(services.OpenService(manager.Get(), kService, platform::access::kDelete, held), 0u);
      ASSERT_EQ(services.Delete(held.Get()), 0u);
    }
    m.sim.faults().FailCall(delete_call);
    m.Run({});

    ASSERT_EQ(m.sim.sim_ui().message_boxes().size(), 1u);
    const auto& box = m.sim.sim_ui().message_boxes()[0];
    EXPECT_EQ(box.caption, kTitle);
    EXPECT_EQ(box.flags, platform::mb::kOk | platform::mb::kIconWarning);
    EXPECT_EQ(box.text.find("did not stop"), std::string::npos) << box.text;
    for (const std::string& words : row.says)
      EXPECT_NE(box.text.find(words), std::string::npos) << words << "\n" << box.text;
    EXPECT_TRUE(App().Terminated());
    EXPECT_FALSE(m.Has("files."));
    EXPECT_FALSE(m.Has("services.CreateService"));
    EXPECT_EQ(m.sim.sim_services().State(kService), row.state);
    if (!row.deleted_by_another) {
      const auto* config = m.sim.sim_services().Config(kService);
      ASSERT_NE(config, nullptr);
      EXPECT_EQ(config->binary_path, "C:\\Old Place\\QVR20.exe -service");
    }
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    run(row);
  }
}

}  // namespace
