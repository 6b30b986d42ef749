// /S, /D= and /LOG= on the simulated Windows: the command line read as a
// table, and unattended runs that end in each outcome, with the exit code,
// what changed (nothing, where the run refuses), what the log says, and
// that no window or box of the simulation's own was ever made.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/contract.h"
#include "platform/headless_ui.h"
#include "platform/with_ui.h"
#include "tests/unit/installer_machine.h"
#include "toolkit/run_log.h"
#include "wizard/command_line.h"
#include "wizard/unattended_install.h"

namespace {

using platform::RegRoot;
using platform::ServiceState;
using platform::sim::ServiceBehaviour;
using platform::sim::WindowBehaviour;
using wizard::InstallOutcome;

TEST(CommandLine, SwitchesAsLaunchersAndAdministratorsWriteThem) {
  struct Row {
    const char* line;
    bool silent;
    std::optional<std::string> folder;
    std::optional<std::string> log;
  };
  const Row rows[] = {
      {"", false, {}, {}},
      {"   ", false, {}, {}},
      {"/S", true, {}, {}},
      {"/s", true, {}, {}},
      {"-S", false, {}, {}},
      {"/SILENT", false, {}, {}},
      {"/S /D=C:\\Some Folder\\With Blanks", true, "C:\\Some Folder\\With Blanks", {}},
      {"/S /d=C:\\Apps\\Orvex  ", true, "C:\\Apps\\Orvex", {}},
      // The rest of the line is the folder, switches and quotes included.
      {"/D=C:\\A /S", false, "C:\\A /S", {}},
      {"/S \"/D=C:\\Some Folder\"", true, "C:\\Some Folder", {}},
      {"\"/D=C:\\Some Folder\" /S", true, "C:\\Some Folder", {}},
      {"/S /D=\"C:\\Some Folder\"", true, "C:\\Some Folder", {}},
      {"/S /D=", true, "", {}},
      {"/LOG=C:\\setup.log /S", true, {}, "C:\\setup.log"},
      {"/log=\"C:\\My Logs\\setup.log\" /S", true, {}, "C:\\My Logs\\setup.log"},
      {"\"/LOG=C:\\My Logs\\setup.log\"", false, {}, "C:\\My Logs\\setup.log"},
      {"/S /LOG=C:\\l.txt /D=C:\\Program Files\\Orvex", true, "C:\\Program Files\\Orvex", "C:\\l.txt"},
      // Not ours: ignored, so that the wizard runs as it always did.
      {"/verysilent /x \"some thing\" --help", false, {}, {}},
      {"/Sx /DIR=C:\\x", false, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const wizard::CommandLine line = wizard::ParseCommandLine(row.line);
    EXPECT_EQ(line.silent, row.silent);
    EXPECT_EQ(line.folder, row.folder);
    EXPECT_EQ(line.log_file, row.log);
  }
}

constexpr char kFolder[] = "C:\\Program Files\\Orvex";
constexpr char kExe[] = "C:\\Program Files\\Orvex\\QVR20.exe";
constexpr char kOldCommand[] = "C:\\Program Files\\Orvex\\QVR20.exe -service";
constexpr char kNewCommand[] = "\"C:\\Program Files\\Orvex\\QVR20.exe\" -service";
constexpr const char* kUninstall = qvr::kUninstallKey;
constexpr const char* kService = qvr::kServiceName;
const std::vector<std::uint8_t> kClient = {'M', 'Z', 'n', 'e', 'w'};
const std::vector<std::uint8_t> kReadme = {'R', '\r', '\n'};

const WindowBehaviour kAnswers{qvr::kShutdownMessage, 3, true, 0};
const WindowBehaviour kHung{qvr::kShutdownMessage, 0, false, 0};

// The installer's machine, run with windows that are never made.
struct Silent : InstallerMachine {
  Silent() : InstallerMachine(kClient, kReadme), unattended(sim, headless) {
    platform::SetCurrent(&unattended);
    toolkit::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  ~Silent() { toolkit::SetLogSink(nullptr); }

  void Admin(bool admin) { sim.sim_security().SetAdministrator(admin); }
  void OldVersion(const char* version) {
    sim.sim_registry().SeedString(RegRoot::kLocalMachine, kUninstall, "DisplayVersion", version);
    sim.sim_registry().SeedString(RegRoot::kLocalMachine, kUninstall, "DisplayIcon", kExe);
    sim.sim_files().SeedFile(kExe, "old client");
  }
  void Service() { AddClientService(kOldCommand, ServiceState::kRunning); }
  InstallOutcome Run(const char* command_line) {
    GlobalsStartup();
    sim.journal().Clear();
    return wizard::RunUnattended(wizard::ParseCommandLine(command_line));
  }
  bool Has(const std::string& prefix) { return sim.journal().Find(prefix) >= 0; }
  // Anything written to the files, the registry or the services.
  bool ChangedAnything() {
    for (const std::string& e : sim.journal().entries())
      for (const char* change : {"files.Write", "files.Create", "files.Delete", "files.Move",
                                 "files.Secure", "files.Remove",
                                 "registry.SetStringValue", "registry.SetValue",
                                 "registry.DeleteValue", "services.CreateService",
                                 "services.Delete", "services.Control", "link.Save"})
        if (e.rfind(change, 0) == 0) return true;
    return false;
  }
  std::string Log() const {
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    return all;
  }

  platform::HeadlessUi headless;
  platform::WithUi unattended;
  std::vector<std::string> log;
};

struct Case {
  const char* name;
  std::function<void(Silent&)> setup;
  const char* command_line;
  InstallOutcome outcome;
  int exit_code;        // as the README promises scripts and package managers
  const char* service;  // "none", "as before", "recreated", "restored"
  bool installed;       // the new client is in the folder
  bool changed;         // anything at all was written
};

TEST(UnattendedInstall, EachOutcomeEndsWithItsCodeAndRefusalsChangeNothing) {
  const auto admin = [](Silent& m) { m.Admin(true); };
  const auto upgrade = [](Silent& m) {
    m.Admin(true);
    m.OldVersion("v2.1.6");
    m.sim.sim_windows().AddWindow("TQVR", "Orvex QVR v2.1.6", kAnswers);
    m.Service();
  };
  const Case cases[] = {
      {"fresh install", admin, "/S", InstallOutcome::kInstalled, 0, "none", true, true},
      {"upgrade over a running window and service", upgrade, "/S", InstallOutcome::kInstalled, 0,
       "recreated", true, true},
      {"a folder the rules refuse", admin, "/S /D=Orvex", InstallOutcome::kRefused, 1, "none", false,
       false},
      {"an empty folder", admin, "/S /D=", InstallOutcome::kRefused, 1, "none", false, false},
      {"not an administrator", [](Silent& m) { m.Admin(false); }, "/S", InstallOutcome::kRefused, 1,
       "none", false, false},
      {"not an administrator, and the old service runs",
       [](Silent& m) { m.Admin(false); m.OldVersion("v2.1.6"); m.Service(); }, "/S",
       InstallOutcome::kNoRightsForService, 4, "as before", false, false},
      {"the old window hangs",
       [](Silent& m) {
         m.Admin(true); m.OldVersion("v2.1.6");
         m.sim.sim_windows().AddWindow("TQVR", "Orvex QVR v2.1.6", kHung); m.Service(); },
       "/S", InstallOutcome::kOldClientRunning, 2, "as before", false, false},
      {"the old service does not stop",
       [](Silent& m) {
         m.Admin(true); m.OldVersion("v2.1.6"); m.Service();
         m.sim.sim_services().SetBehaviour(kService, {0, ServiceBehaviour::kForever}); },
       "/S", InstallOutcome::kOldClientRunning, 2, "as before", false, true},
      {"the old program cannot be replaced",
       [](Silent& m) {
         m.Admin(true); m.OldVersion("v2.1.6"); m.Service();
         m.sim.sim_files().SetInUse(kExe, true); },
       "/S", InstallOutcome::kInstallFailed, 3, "restored", false, true},
      {"the uninstall entry is refused",
       [](Silent& m) {
         m.Admin(true); m.OldVersion("v2.1.6"); m.Service();
         m.sim.sim_registry().FailNextSet("Publisher"); },
       "/S", InstallOutcome::kError, 5, "restored", true, true},
      {"the previous folder is stored with the wrong type",
       [](Silent& m) {
         m.Admin(true);
         const std::uint8_t dword[4] = {1, 0, 0, 0};
         m.sim.sim_registry().SeedValue(RegRoot::kLocalMachine, kUninstall, "DisplayIcon",
                                        platform::ValueType::kDword, dword); },
       "/S", InstallOutcome::kError, 5, "none", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Silent m;
    c.setup(m);
    const auto* before = m.sim.sim_services().Config(kService);
    const std::string command_before = before ? before->binary_path : "";
    EXPECT_EQ(m.Run(c.command_line), c.outcome);
    EXPECT_EQ(wizard::ExitCode(c.outcome), c.exit_code);

    // No window and no box ever reached the screen.
    EXPECT_EQ(m.sim.sim_ui().widget_count(), 0u);
    EXPECT_FALSE(m.Has("ui."));
    // Silent installers start nothing at the end.
    EXPECT_FALSE(m.Has("shell.Exec"));
    EXPECT_FALSE(m.Has("shell.Execute"));
    EXPECT_TRUE(m.sim.sim_shell().desktop_user_starts().empty());

    EXPECT_EQ(m.sim.sim_files().Contents(kExe) == kClient, c.installed);
    EXPECT_EQ(m.ChangedAnything(), c.changed) << m.Log();
    const std::string service = c.service;
    const auto* now = m.sim.sim_services().Config(kService);
    if (service == "none") {
      EXPECT_EQ(now, nullptr);
    } else {
      ASSERT_NE(now, nullptr);
      // One that was asked to stop and never did is left stopping.
      if (service != "as before") {
        EXPECT_EQ(m.sim.sim_services().State(kService), ServiceState::kRunning);
      }
      // Put back quoted, as every service path of ours is.
      EXPECT_EQ(now->binary_path, service == "as before" ? command_before : kNewCommand);
    }
    // The log ends with the code and never holds the tray password.
    ASSERT_FALSE(m.log.empty());
    const std::string last = "Exit code " + std::to_string(c.exit_code) + ": ";
    EXPECT_EQ(m.log.back().rfind(last, 0), 0u) << m.Log();
    EXPECT_EQ(m.Log().find("Qw=="), std::string::npos);
  }
}

// /S /D= with a folder users may change: refused with code 1 before
// anything is written, the reason in the log. A folder whose parents are
// missing is made with them; one that cannot be made leaves none of them.
TEST(UnattendedInstall, FoldersUsersMayChangeAreRefusedAndMissingParentsAreMade) {
  struct Row {
    const char* name;
    std::function<void(Silent&)> setup;
    const char* command_line;
    InstallOutcome outcome;
    const char* logged;  // a part of the log
    std::vector<std::string> made;  // folders there afterwards
    std::vector<std::string> gone;  // folders not there afterwards
  };
  const Row rows[] = {
      {"a folder a user made below the system drive's root",
       [](Silent& m) {
         m.sim.sim_files().SeedDirectory("C:\\Tools\\Orvex");
         m.sim.sim_files().SetOwner("C:\\Tools\\Orvex", "S-1-5-21-7-7-7-1001");  // a standard user
       },
       "/S /D=C:\\Tools\\Orvex", InstallOutcome::kRefused,
       "Users other than administrators can change the folder C:\\Tools\\Orvex.", {}, {}},
      {"below an administrator's folder that took Modify from the root",
       [](Silent& m) {
         m.sim.sim_files().SeedDirectory("C:\\Tools");
         m.sim.sim_files().SetOwnAccess("C:\\Tools", std::nullopt);
       },
       "/S /D=C:\\Tools\\Orvex", InstallOutcome::kRefused,
       "Users other than administrators can change the folder C:\\Tools.", {},
       {"C:\\Tools\\Orvex"}},
      {"two levels new", [](Silent&) {}, "/S /D=C:\\Some Folder\\With Blanks",
       InstallOutcome::kInstalled, "Folder created: C:\\Some Folder\\With Blanks",
       {"C:\\Some Folder", "C:\\Some Folder\\With Blanks"}, {}},
      {"a path that cannot be made", [](Silent&) {}, "/S /D=C:\\New\\CON\\Orvex",
       InstallOutcome::kInstallFailed, "Creating the folder C:\\New\\CON failed", {},
       {"C:\\New"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Silent m;
    m.Admin(true);
    row.setup(m);
    EXPECT_EQ(m.Run(row.command_line), row.outcome);
    EXPECT_NE(m.Log().find(row.logged), std::string::npos) << m.Log();
    if (row.outcome == InstallOutcome::kRefused) {
      EXPECT_FALSE(m.ChangedAnything()) << m.Log();
    }
    for (const std::string& dir : row.made) {
      EXPECT_TRUE(m.sim.sim_files().DirectoryExists(dir)) << dir;
    }
    for (const std::string& dir : row.gone) {
      EXPECT_FALSE(m.sim.sim_files().DirectoryExists(dir)) << dir;
    }
  }
}

// Installed, but the service the run removed would not start again: a
// script must learn that the client no longer runs as a service.
TEST(UnattendedInstall, AServiceThatDoesNotStartAgainEndsWithSix) {
  const auto upgrade = [](Silent& m) {
    m.Admin(true);
    m.OldVersion("v2.1.6");
    m.Service();
  };
  int start_call = 0;
  {
    Silent clean;
    upgrade(clean);
    clean.sim.faults().FailCall(0);
    ASSERT_EQ(clean.Run("/S"), InstallOutcome::kInstalled);
    const auto& calls = clean.sim.faults().calls();
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].name.rfind("services.Start", 0) == 0) start_call = static_cast<int>(i) + 1;
    ASSERT_GT(start_call, 0);
  }
  Silent m;
  upgrade(m);
  m.sim.faults().FailCall(start_call);
  EXPECT_EQ(m.Run("/S"), InstallOutcome::kServiceNotBack);
  EXPECT_EQ(wizard::ExitCode(InstallOutcome::kServiceNotBack), 6);
  EXPECT_EQ(m.sim.sim_files().Contents(kExe), kClient);
  EXPECT_NE(m.Log().find("Starting the service failed: System Error.  Code: "), std::string::npos)
      << m.Log();
  EXPECT_EQ(m.log.back().rfind("Exit code 6: ", 0), 0u) << m.Log();
}

TEST(UnattendedInstall, TheLogTellsEveryStepOfAnUpgradeInOrder) {
  Silent m;
  m.Admin(true);
  m.OldVersion("v2.1.6");
  m.sim.sim_windows().AddWindow("TQVR", "Orvex QVR v2.1.6", kAnswers);
  m.Service();
  ASSERT_EQ(m.Run("/S"), InstallOutcome::kInstalled);
  const std::string log = m.Log();
  const char* steps[] = {
      "unattended",
      "Install folder proposed: \"C:\\Program Files\\Orvex\"",
      "The install folder \"C:\\Program Files\\Orvex\" exists",
      "Box \"Orvex QVR Installer\": The target directory already exists",  // -> Yes
      "Earlier version recorded: v2.1.6",
      "The earlier client's service OrvexQVRService is running",
      "The earlier client's window \"Orvex QVR v2.1.6\" is open: asking it to close",
      "The earlier client's window has closed",
      "Stopping the service OrvexQVRService (C:\\Program Files\\Orvex\\QVR20.exe -service)",
      "The service stopped and was deleted",
      "Waiting 5 s",
      "Written: C:\\Program Files\\Orvex\\QVR20.exe (5 bytes)",
      "Written: C:\\Program Files\\Orvex\\Readme.txt (3 bytes)",
      "Shortcut written: ",
      "Uninstall entry written",
      "Service registered: \"C:\\Program Files\\Orvex\\QVR20.exe\" -service",
      "Service started",
      "Installation complete",
      "Exit code 0: installed",
  };
  std::size_t at = 0;
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    const std::size_t found = log.find(step, at);
    ASSERT_NE(found, std::string::npos) << log;
    at = found;
  }
  EXPECT_NE(log.find("-> Yes"), std::string::npos);
}

TEST(UnattendedInstall, ASystemErrorIsLoggedWithItsCodeAndText) {
  Silent m;
  m.Admin(true);
  m.OldVersion("v2.1.6");
  m.sim.sim_files().SetInUse(kExe, true);
  ASSERT_EQ(m.Run("/S"), InstallOutcome::kInstallFailed);
  const std::string log = m.Log();
  EXPECT_NE(log.find("Writing the files failed"), std::string::npos) << log;
  EXPECT_NE(log.find("System Error.  Code: "), std::string::npos) << log;
  EXPECT_NE(log.find("There was an error installing the Orvex QVR."), std::string::npos) << log;
  // One line each: no line break of a box text or error splits a line.
  for (const std::string& line : m.log) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
}

}  // namespace

namespace {

// /D= in a run with the wizard: the Installer Setup page proposes it, over
// the previous installation's folder, and the user may still change it.
TEST(GivenFolder, TheWizardProposesItOverThePreviousFolder) {
  InstallerMachine m(kClient, kReadme);
  m.sim.sim_registry().SeedString(RegRoot::kLocalMachine, kUninstall, "DisplayIcon",
                                  "D:\\Tools\\Orvex\\QVR20.exe");
  TOrvexInstaller& wizard = m.Form();
  wizard.TabSheet2Show();
  EXPECT_EQ(wizard.InstallFolder(), "D:\\Tools\\Orvex");
  wizard.SetGivenFolder("E:\\Apps\\Orvex");
  wizard.TabSheet2Show();
  EXPECT_EQ(wizard.InstallFolder(), "E:\\Apps\\Orvex");
}

}  // namespace
