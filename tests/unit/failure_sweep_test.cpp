// The whole upgrade over a running v2.1.6 (its window and its service, in a
// folder of its own, run by an administrator), run once per call of the
// simulated Windows that can fail, with that one call failing as it does on
// a real system. After each run the machine must be in a state a user can
// live with: no error escaped, no Finish after a failure that mattered, the
// client whole (old or new, never a piece or a temporary file), a service
// registered whenever one was, and an uninstall entry that is wholly the old
// or wholly the new one.
//
// Replay one run with its journal: QVR_SWEEP_CALL=<number> unit_tests
// --gtest_filter=FailureSweep.*
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/contract.h"
#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "tests/unit/installer_machine.h"
#include "tests/unit/whole_run.h"
#include "toolkit/application.h"
#include "wizard/unit1.h"

namespace {

using platform::RegRoot;
using platform::ServiceState;
using Bytes = std::vector<std::uint8_t>;

constexpr char kFolder[] = "D:\\Tools\\Orvex";
constexpr char kExe[] = "D:\\Tools\\Orvex\\QVR20.exe";
constexpr char kReadme[] = "D:\\Tools\\Orvex\\Readme.txt";
constexpr char kOldCommand[] = "D:\\Tools\\Orvex\\QVR20.exe -service";
constexpr char kGroup[] = "C:\\Users\\user\\Start Menu\\Programs\\Orvex";
constexpr char kOldPassword[] = "set by the user";

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }
const Bytes kNewClient = Of("MZ new client v2.2.1, a few bytes more than the old one");
const Bytes kNewReadme = Of("Readme of v2.2.1\r\n");
const Bytes kOldClient = Of("MZ old client v2.1.6");
const Bytes kOldReadme = Of("Readme of v2.1.6\r\n");

using Entry = std::map<std::string, std::string>;

Entry OldEntry() {
  return {{"DisplayIcon", kExe},
          {"DisplayName", "OrvexNet QVR (remove only)"},
          {"DisplayVersion", "v2.1.6"},
          {"HelpLink", "http://old.example/qvr/help/"},
          {"Publisher", "Brastow & OrvexNet"},
          {"UninstallString", "\"D:\\Tools\\Orvex\\QVR20.exe\" -uninstall"},
          {"URLInfoAbout", "http://old.example/"},
          {"URLUpdateInfo", "http://old.example/downloads.php"}};
}

// The entry of v2.2.1 installed in `folder`.
Entry NewEntry(const std::string& folder) {
  const std::string site = std::string("https://") + QVR_VENDOR_HOST;
  const std::string exe = folder + "\\QVR20.exe";
  return {{"DisplayIcon", exe},
          {"DisplayName", "OrvexNet QVR (remove only)"},
          {"DisplayVersion", ClientVersion},
          {"HelpLink", site + "/qvr/help/"},
          {"Publisher", "Brastow & OrvexNet"},
          {"UninstallString", "\"" + exe + "\" -uninstall"},
          {"URLInfoAbout", site + "/"},
          {"URLUpdateInfo", site + "/downloads.php"}};
}

// The machine of the scenario: v2.1.6 in D:\Tools\Orvex with its window,
// its service and its program group; the user an administrator.
struct Upgrade : InstallerMachine {
  Upgrade() : InstallerMachine(kNewClient, kNewReadme) {
    auto& files = sim.sim_files();
    auto& registry = sim.sim_registry();
    sim.sim_security().SetAdministrator(true);
    files.AddDrive('D');
    files.SeedFile(kExe, kOldClient);
    files.SeedFile(kReadme, kOldReadme);
    files.SeedFile("D:\\Tools\\Orvex\\Events.log", "old events");
    for (const char* link : qvr::kProgramGroupLinks)
      files.SeedFile(std::string(kGroup) + "\\" + link, "old link");
    for (const auto& [name, value] : OldEntry())
      registry.SeedString(RegRoot::kLocalMachine, qvr::kUninstallKey, name, value);
    registry.SeedString(RegRoot::kLocalMachine, qvr::kMachineSettingsKey, "TrayPassword",
                        kOldPassword);
    registry.SeedString(RegRoot::kLocalMachine, qvr::kMachineSettingsKey, "DisplaySplash", "1");

    AddClientService(kOldCommand, ServiceState::kRunning);
    // It takes a few status queries to stop, as a real one does.
    sim.sim_services().SetBehaviour(qvr::kServiceName, {0, 2});

    const auto window = sim.sim_windows().AddWindow(
        qvr::kWindowClass, "Orvex QVR v2.1.6", {qvr::kShutdownMessage, 3, true, 0});
    sim.sim_windows().SetImage(window, kExe);
  }
};

using whole_run::Outcome;

// The whole program with the Nth call failing (0: none).
Outcome RunUpgrade(Upgrade& m, int fail_at) {
  m.sim.faults().FailCall(fail_at);
  return whole_run::Run(m);
}

std::optional<std::string> FileState(Upgrade& m, const char* path, const Bytes& old_bytes,
                                     const Bytes& new_bytes) {
  const auto contents = m.sim.sim_files().Contents(path);
  if (contents == old_bytes) return "old";
  if (contents == new_bytes) return "new";
  return std::nullopt;
}

// Every broken promise, in words. The folder proposed is the old one unless
// reading where it is failed; the promises hold for whichever was used.
std::vector<std::string> Check(Upgrade& m, const Outcome& run) {
  std::vector<std::string> broken;
  const std::string folder = m.form ? m.form->InstallFolder() : kFolder;
  const std::string exe_path = folder + "\\QVR20.exe";
  const std::string readme_path = folder + "\\Readme.txt";
  auto& files = m.sim.sim_files();
  auto& services = m.sim.sim_services();
  const auto& journal = m.sim.journal();

  if (run.escaped) broken.push_back("an error escaped the program");
  if (!run.ended && m.form && !m.form->PageControl1.ActivePage())
    broken.push_back("waits without a page");

  const auto exe = FileState(m, kExe, kOldClient, kNewClient);
  const auto readme = FileState(m, kReadme, kOldReadme, kNewReadme);
  if (!exe) broken.push_back("QVR20.exe is neither the old nor the new client");
  if (!readme) broken.push_back("Readme.txt is neither the old nor the new one");
  const auto fresh_exe = files.Contents(exe_path);
  const auto fresh_readme = files.Contents(readme_path);
  if (fresh_exe && fresh_exe != kNewClient && fresh_exe != kOldClient)
    broken.push_back("QVR20.exe in the install folder is a piece");
  if (fresh_readme && fresh_readme != kNewReadme && fresh_readme != kOldReadme)
    broken.push_back("Readme.txt in the install folder is a piece");
  for (const std::string& dir : {std::string(kFolder), folder}) {
    for (const std::string& name : files.List(dir)) {
      if (name != qvr::kClientExe && name != qvr::kReadmeFile && name != qvr::kEventLogFile)
        broken.push_back("left in " + dir + ": " + name);
    }
  }
  for (const std::string& name : files.List(kGroup)) {
    bool known = false;
    for (const char* link : qvr::kProgramGroupLinks) known = known || name == link;
    if (!known) broken.push_back("left in the program group: " + name);
  }

  Entry entry;
  for (const auto& [name, value] : OldEntry()) {
    if (auto v = m.sim.sim_registry().GetString(RegRoot::kLocalMachine, qvr::kUninstallKey, name))
      entry[name] = *v;
  }
  const bool old_entry = entry == OldEntry();
  const bool new_entry = entry == NewEntry(folder);
  if (!old_entry && !new_entry) broken.push_back("the uninstall entry mixes old and new");
  if (!files.FileExists(entry["DisplayIcon"]))
    broken.push_back("the uninstall entry names a missing client");
  if (m.sim.sim_registry().GetString(RegRoot::kLocalMachine, qvr::kMachineSettingsKey,
                                     "TrayPassword") != kOldPassword)
    broken.push_back("the user's TrayPassword was changed");

  const bool removed = journal.Find("services.Delete") >= 0;
  const auto* service = services.Config(qvr::kServiceName);
  if (service == nullptr || services.MarkedForDelete(qvr::kServiceName)) {
    broken.push_back(removed ? "the removed service was not registered again"
                             : "the service is gone although this run did not remove it");
  } else if (services.Images().empty() && services.State(qvr::kServiceName) ==
                                               ServiceState::kRunning) {
    broken.push_back("the service runs without a program");
  }

  if (run.finish) {
    if (fresh_exe != kNewClient || fresh_readme != kNewReadme)
      broken.push_back("Finish without the new files");
    if (!new_entry) broken.push_back("Finish without the new uninstall entry");
    if (service == nullptr || service->binary_path != "\"" + exe_path + "\" -service")
      broken.push_back("Finish without the new service");
    const bool told = std::find(run.boxes.begin(), run.boxes.end(), "warning") != run.boxes.end();
    if (services.State(qvr::kServiceName) != ServiceState::kRunning && !told)
      broken.push_back("Finish with the service stopped, untold");
  }
  if (m.form && m.form->Label8.Visible() && !run.finish)
    broken.push_back("the completion text without Finish");
  return broken;
}

TEST(FailureSweep, EveryCallOfTheUpgradeFailedInTurnLeavesAWholeInstall) {
  // A clean run first: it lists the calls and must itself end well.
  std::vector<platform::sim::FaultPlan::Call> calls;
  {
    Upgrade m;
    const Outcome run = RunUpgrade(m, 0);
    EXPECT_EQ(Check(m, run), std::vector<std::string>{});
    if (!run.finish) {
      for (const auto& line : m.sim.journal().entries()) std::printf("    %s\n", line.c_str());
    }
    ASSERT_TRUE(run.finish) << run.outcome;
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(run.boxes.empty()) << run.outcome;
    calls = m.sim.faults().calls();
  }
  ASSERT_GT(calls.size(), 50u);

  int only = 0;
  if (const char* replay = std::getenv("QVR_SWEEP_CALL")) only = std::atoi(replay);

  std::map<std::string, int> outcomes;
  int broken_runs = 0;
  std::printf("failure sweep: %zu calls in the upgrade\n", calls.size());
  std::printf("%5s  %-60s %-30s %s\n", "call", "failed call", "error", "outcome");
  for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
    if (only != 0 && n != only) continue;
    const auto& call = calls[static_cast<std::size_t>(n - 1)];
    Upgrade m;
    const Outcome run = RunUpgrade(m, n);
    const std::vector<std::string> broken = Check(m, run);
    EXPECT_TRUE(m.sim.faults().failed()) << "call " << n << " was not reached the second time";
    ++outcomes[run.outcome];
    char error[48];
    std::snprintf(error, sizeof error, "%u %s", call.error,
                  std::string(platform::sim::ErrorName(call.error)).c_str());
    std::printf("%5d  %-60.60s %-30s %s\n", n, call.name.c_str(), error, run.outcome.c_str());
    if (!broken.empty()) {
      ++broken_runs;
      std::string why;
      for (const auto& b : broken) why += "\n  " + b;
      ADD_FAILURE() << "call " << n << " (" << call.name << ", error " << call.error
                    << "): " << run.outcome << why
                    << "\n  replay: QVR_SWEEP_CALL=" << n << " unit_tests --gtest_filter=FailureSweep.*";
    }
    if (only != 0)
      for (const auto& line : m.sim.journal().entries()) std::printf("    %s\n", line.c_str());
  }
  std::printf("failure sweep: %zu calls failed in turn, %d broke a promise\n", calls.size(),
              broken_runs);
  for (const auto& [outcome, count] : outcomes) std::printf("  %4d  %s\n", count, outcome.c_str());
}

}  // namespace
