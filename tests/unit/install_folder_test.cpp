// The Installer Setup page's folder on the simulated Windows: the folder it
// proposes when it shows, and what a folder picked in the browser becomes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/contract.h"
#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "toolkit/application.h"
#include "wizard/install_folder.h"
#include "wizard/unit1.h"

namespace {

using platform::RegRoot;
using platform::ValueType;
using platform::sim::SimPlatform;

constexpr const char* kTitle = "Orvex QVR Installer";
constexpr const char* kSystemKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kTyped = "X:\\Typed";

toolkit::Application& App() { return toolkit::Application::Instance(); }

// A fresh machine per case, with the program started on it as far as the
// wizard window.
class Machine {
 public:
  Machine() {
    platform::SetCurrent(&sim);
    App().Reset();
    App().SetTitle(kTitle);
    GlobalsStartup();
  }
  ~Machine() {
    form.reset();
    GlobalsShutdown();
    App().Reset();
    platform::SetCurrent(nullptr);
  }
  TOrvexInstaller& Form() {
    if (!form) form = std::make_unique<TOrvexInstaller>();
    return *form;
  }
  std::string Folder() { return Form().DirectoryEdit1.Text(); }
  platform::sim::SimUi& Ui() { return sim.sim_ui(); }
  // Runs what the user was queued to do, until it is done.
  void Run() { App().Run(Form()); }

  SimPlatform sim;
  std::unique_ptr<TOrvexInstaller> form;
};

void Uninstall(SimPlatform& s, const char* display_icon, ValueType type = ValueType::kString) {
  const std::string text(display_icon);
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  s.sim_registry().SeedValue(RegRoot::kLocalMachine, qvr::kUninstallKey, "DisplayIcon", type, data);
}

void ProgramFiles(SimPlatform& s, const char* folder, ValueType type = ValueType::kString) {
  const std::string text(folder);
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  s.sim_registry().SeedValue(RegRoot::kLocalMachine, kSystemKey, "ProgramFilesDir", type, data);
}

void Dword(SimPlatform& s, const char* key, const char* name) {
  const std::vector<std::uint8_t> one = {1, 0, 0, 0};
  s.sim_registry().SeedValue(RegRoot::kLocalMachine, key, name, ValueType::kDword, one);
}

TEST(InstallFolderPage, ProposesThePreviousFolderElseProgramFilesElseTheFixedOne) {
  struct Row {
    const char* name;
    std::function<void(SimPlatform&)> setup;
    std::string expected;  // kTyped: the text stayed
    const char* error;     // the error box's text, or none
  };
  const std::vector<Row> rows = {
      {"previous install elsewhere",
       [](SimPlatform& s) { Uninstall(s, "D:\\Tools\\Orvex\\QVR20.exe"); }, "D:\\Tools\\Orvex",
       nullptr},
      {"client at a drive root", [](SimPlatform& s) { Uninstall(s, "C:\\QVR20.exe"); }, "C:",
       nullptr},
      {"ProgramFilesDir only", [](SimPlatform& s) { ProgramFiles(s, "E:\\Programme"); },
       "E:\\Programme\\Orvex", nullptr},
      {"uninstall entry without DisplayIcon: ProgramFilesDir from the root",
       [](SimPlatform& s) {
         s.sim_registry().SeedString(RegRoot::kLocalMachine, qvr::kUninstallKey, "DisplayVersion",
                                     "v2.1.6");
         ProgramFiles(s, "E:\\Programme");
       },
       "E:\\Programme\\Orvex", nullptr},
      {"neither",
       [](SimPlatform& s) {
         platform::UniqueRegKey key;
         ASSERT_EQ(s.registry().OpenKey(platform::ToHandle(RegRoot::kLocalMachine), kSystemKey,
                                        platform::access::kKeyAllAccess, false, key),
                   platform::err::kSuccess);
         ASSERT_EQ(s.registry().DeleteValue(key.Get(), "ProgramFilesDir"), platform::err::kSuccess);
       },
       "C:\\Program Files\\Orvex", nullptr},
      {"a user who may only read the machine hive, with a previous install",
       [](SimPlatform& s) {
         Uninstall(s, "D:\\Tools\\Orvex\\QVR20.exe");
         ProgramFiles(s, "E:\\Programme");
         s.sim_security().SetAdministrator(false);
         s.sim_registry().SetHiveAccess(RegRoot::kLocalMachine,
                                        platform::sim::HiveAccess::kReadOnly);
       },
       "C:\\Program Files\\Orvex", nullptr},
      {"DisplayIcon without backslash or colon", [](SimPlatform& s) { Uninstall(s, "QVR20.exe"); },
       "", nullptr},
      {"DisplayIcon with a drive but no backslash", [](SimPlatform& s) { Uninstall(s, "C:QVR20.exe"); },
       "C", nullptr},
      {"DisplayIcon empty", [](SimPlatform& s) { Uninstall(s, ""); }, "", nullptr},
      {"DisplayIcon expandable, read unexpanded",
       [](SimPlatform& s) {
         Uninstall(s, "%ProgramFiles%\\Orvex\\QVR20.exe", ValueType::kExpandString);
       },
       "%ProgramFiles%\\Orvex", nullptr},
      {"ProgramFilesDir expandable, read unexpanded",
       [](SimPlatform& s) { ProgramFiles(s, "%SystemDrive%\\Programs", ValueType::kExpandString); },
       "%SystemDrive%\\Programs\\Orvex", nullptr},
      {"DisplayIcon a DWORD", [](SimPlatform& s) { Dword(s, qvr::kUninstallKey, "DisplayIcon"); },
       kTyped, "Invalid data type for 'DisplayIcon'"},
      {"ProgramFilesDir a DWORD", [](SimPlatform& s) { Dword(s, kSystemKey, "ProgramFilesDir"); },
       kTyped, "Invalid data type for 'ProgramFilesDir'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m;
    row.setup(m.sim);
    const bool had_uninstall_key = m.sim.sim_registry().KeyExists(RegRoot::kLocalMachine, qvr::kUninstallKey);
    const std::size_t open_keys = m.sim.sim_registry().open_key_count();
    m.Form().DirectoryEdit1.SetText(kTyped);  // proposed over whatever was typed
    std::string page;
    m.Ui().QueueClick("Button1");
    m.Ui().QueueAction([&] { page = m.Form().PageControl1.ActivePage()->Name(); });
    m.Run();

    EXPECT_EQ(page, "TabSheet2") << "the page shows all the same";
    EXPECT_EQ(m.Folder(), row.expected);
    const auto& boxes = m.sim.sim_ui().message_boxes();
    if (row.error == nullptr) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, kTitle);
      EXPECT_EQ(boxes[0].text, row.error);
      EXPECT_EQ(boxes[0].flags & 0xF0u, platform::mb::kIconError);
    }
    EXPECT_EQ(m.sim.sim_registry().open_key_count(), open_keys) << "the handler's keys are closed";
    EXPECT_EQ(m.sim.sim_registry().KeyExists(RegRoot::kLocalMachine, qvr::kUninstallKey),
              had_uninstall_key)
        << "keys are only opened, never created";
  }
}

// Next on the Installer Setup page takes the folder the client already lives
// in, even a drive's root or a network path: an upgrade in place keeps the
// files and the uninstall entry where they are. Any other root or network
// path is refused as before.
TEST(InstallFolderPage, NextUpgradesInPlaceWhereThePreviousClientLivesAndNowhereElseOdd) {
  struct Row {
    const char* name;
    std::function<void(SimPlatform&)> setup;
    const char* typed;      // over the proposed folder; nullptr: as proposed
    std::vector<int> answers;
    std::string page;       // active after Next
    std::vector<std::string> boxes;  // a part of each box's text, in order
  };
  const char* kExisting = "The target directory already exists";
  const std::vector<Row> rows = {
      {"the client at C:\\, as proposed: upgraded in place",
       [](SimPlatform& s) { Uninstall(s, "C:\\QVR20.exe"); }, nullptr, {platform::id::kYes},
       "TabSheet4", {kExisting}},
      {"the client at C:\\, typed with a backslash", [](SimPlatform& s) { Uninstall(s, "C:\\QVR20.exe"); },
       "c:\\", {platform::id::kYes}, "TabSheet4", {kExisting}},
      {"the client at C:\\, another drive's root",
       [](SimPlatform& s) {
         Uninstall(s, "C:\\QVR20.exe");
         s.sim_files().AddDrive('D');
       },
       "D:\\", {}, "TabSheet2", {"root of a drive"}},
      {"no previous install: the root is refused", [](SimPlatform&) {}, "C:", {}, "TabSheet2",
       {"root of a drive"}},
      {"the client in a folder: the root is refused",
       [](SimPlatform& s) { Uninstall(s, "C:\\Tools\\Orvex\\QVR20.exe"); }, "C:", {}, "TabSheet2",
       {"root of a drive"}},
      {"DisplayIcon not a text: no previous folder, the root is refused",
       [](SimPlatform& s) { Dword(s, qvr::kUninstallKey, "DisplayIcon"); }, "C:", {}, "TabSheet2",
       {"Invalid data type for 'DisplayIcon'", "root of a drive"}},
      {"the client on a network path, as proposed: upgraded in place",
       [](SimPlatform& s) { Uninstall(s, "\\\\server\\share\\Orvex\\QVR20.exe"); }, nullptr, {},
       "TabSheet4", {}},
      {"the client on a network path, another network path",
       [](SimPlatform& s) { Uninstall(s, "\\\\server\\share\\Orvex\\QVR20.exe"); },
       "\\\\server\\share\\Other", {}, "TabSheet2", {"local drive"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m;
    row.setup(m.sim);
    std::string page;
    m.Ui().QueueClick("Button1");
    if (row.typed != nullptr)
      m.Ui().QueueAction([&m, &row] { m.Form().DirectoryEdit1.SetText(row.typed); });
    m.Ui().QueueClick("Button1");
    for (int answer : row.answers) m.Ui().QueueAnswer(answer);
    m.Ui().QueueAction([&] { page = m.Form().PageControl1.ActivePage()->Name(); });
    m.Run();

    EXPECT_EQ(page, row.page);
    const auto& boxes = m.Ui().message_boxes();
    ASSERT_EQ(boxes.size(), row.boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
      EXPECT_NE(boxes[i].text.find(row.boxes[i]), std::string::npos) << boxes[i].text;
    EXPECT_EQ(m.Ui().pending_answers(), 0u);
    EXPECT_EQ(m.sim.sim_registry().KeyExists(RegRoot::kLocalMachine, qvr::kUninstallKey),
              row.name != std::string("no previous install: the root is refused"))
        << "the entry is only read";
  }
}

TEST(InstallFolderPage, APickedFolderEndsInTheBrandFolder) {
  struct Row {
    const char* name;
    std::optional<std::string> picked;  // none: the browser was cancelled
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"a folder", "C:\\Apps", "C:\\Apps\\Orvex"},
      {"a folder with backslash", "C:\\Apps\\", "C:\\Apps\\Orvex"},
      {"already the brand folder, capitals", "C:\\Apps\\ORVEX", "C:\\Apps\\ORVEX"},
      {"a name ending in the brand", "C:\\Apps\\MyOrvex", "C:\\Apps\\MyOrvex"},
      {"the brand folder with backslash loses it", "C:\\Apps\\orvex\\", "C:\\Apps\\orvex"},
      {"the brand in the middle only", "C:\\Orvex\\Apps", "C:\\Orvex\\Apps\\Orvex"},
      {"a drive root", "C:\\", "C:\\Orvex"},
      {"a virtual folder's parsing name", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
       "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\Orvex"},
      {"six characters with the brand", "Orvex\\", "Orvex"},
      {"shorter than six: the brand is appended", "rvex", "rvex\\Orvex"},
      {"a drive alone", "C:", "C:\\Orvex"},
      {"a backslash alone", "\\", "\\Orvex"},
      {"only A to Z fold: a Latin-1 capital is not the brand", "C:\\ORV\xC9X", "C:\\ORV\xC9X\\Orvex"},
      {"accepted without a name: the text stays", "", "X:\\Before"},
      {"cancelled: the text stays", std::nullopt, "X:\\Before"},
  };
  Machine m;
  std::vector<std::string> seen;
  m.Ui().QueueClick("Button1");
  for (const Row& row : rows) {
    m.Ui().QueueAction([&m] { m.Form().DirectoryEdit1.SetText("X:\\Before"); });
    if (row.picked) m.sim.sim_shell().QueueBrowseFolder(*row.picked);
    else m.sim.sim_shell().QueueBrowseCancel();
    m.Ui().QueueClick("DirectoryEdit1Button");
    m.Ui().QueueAction([&] { seen.push_back(m.Folder()); });
  }
  m.Run();
  ASSERT_EQ(seen.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(seen[i], rows[i].expected);
  }
  EXPECT_EQ(m.sim.sim_shell().browse_requests().size(), rows.size());
  EXPECT_TRUE(m.sim.sim_ui().message_boxes().empty());
  EXPECT_TRUE(m.sim.sim_ui().ignored_actions().empty());
}

}  // namespace

namespace {

// A long folder path of exactly `length` characters below C:\.
std::string LongFolder(std::size_t length) {
  std::string folder = "C:\\Orvex";
  while (folder.size() < length) folder += folder.size() % 50 == 0 ? '\\' : 'a';
  return folder;
}

}  // namespace

TEST(InstallFolderPage, AFolderTextThatIsNoUsableFolderIsRefusedWithItsReason) {
  struct Row {
    std::string text;
    const char* reason;        // a part of the message; nullptr: accepted
    std::string previous = "";  // the folder of the previous installation
  };
  const std::string kNetwork = "\\\\server\\share\\Orvex";
  const Row rows[] = {
      {"C:\\Program Files\\Orvex", nullptr},
      {"D:\\Tools\\Orvex\\", nullptr},
      {"c:\\orvex", nullptr},
      {LongFolder(222), nullptr},
      {"", "Please enter the folder"},
      {"Orvex", "full path"},
      {"Tools\\Orvex", "full path"},
      {"\\Orvex", "full path"},
      {"C:Orvex", "full path"},
      {"1:\\Orvex", "full path"},
      {"C:\\a\\\\Orvex", "full path"},
      {"C:", "root of a drive"},
      {"C:\\", "root of a drive"},
      {"\\\\server\\share\\Orvex", "local drive"},
      {"//server/share/Orvex", "local drive"},
      {LongFolder(223), "too long"},
      {LongFolder(259), "too long"},
      {LongFolder(300), "too long"},
      {"C:\\Or<vex", "characters"},
      {"C:\\Or>vex", "characters"},
      {"C:\\Or|vex", "characters"},
      {"C:\\Or\"vex", "characters"},
      {"C:\\Or*vex", "characters"},
      {"C:\\Or?vex", "characters"},
      {"C:\\Or:vex", "characters"},
      {"C:\\Or/vex", "characters"},
      {std::string("C:\\Or\tvex"), "characters"},
      {"C:\\Orvex ", "blank or a dot"},
      {"C:\\Orvex.", "blank or a dot"},
      {"C:\\Apps. \\Orvex", "blank or a dot"},
      {"C:\\..\\Orvex", "blank or a dot"},
      // Upgrading in place: the folder the previous installation's entry
      // names is taken even at a drive root or on a network path; any other
      // root or network path is still refused.
      {"C:", nullptr, "C:"},
      {"C:\\", nullptr, "C:"},
      {"c:", nullptr, "C:"},
      {"C:", nullptr, "C:\\"},
      {"D:", "root of a drive", "C:"},
      {"D:\\", "root of a drive", "C:"},
      {"C:", "root of a drive", "C:\\Tools\\Orvex"},
      {"C:", "root of a drive", "C:Tools"},
      {"C:\\Orvex", nullptr, "C:"},
      {kNetwork, nullptr, kNetwork},
      {"\\\\SERVER\\share\\orvex\\", nullptr, kNetwork},
      {"\\\\server\\share\\Other", "local drive", kNetwork},
      {"\\\\other\\share\\Orvex", "local drive", kNetwork},
      {kNetwork, "local drive", "C:\\Program Files\\Orvex"},
      {kNetwork, "local drive", "C:"},
      {"//server/share/Orvex", "local drive", kNetwork},
      {"\\\\server", "full path", "\\\\server"},
      {"\\\\server\\\\Orvex", "full path", "\\\\server\\\\Orvex"},
      {"\\\\server\\share\\Or|vex", "characters", "\\\\server\\share\\Or|vex"},
      {"\\\\server\\share\\Orvex.", "blank or a dot", "\\\\server\\share\\Orvex."},
      {"\\\\server\\share" + LongFolder(300).substr(2), "too long",
       "\\\\server\\share" + LongFolder(300).substr(2)},
      {"C:Tools", "full path", "C:Tools"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + " (previous install: " + row.previous + ")");
    const std::string problem = wizard::InstallFolderProblem(row.text, row.previous);
    if (row.reason == nullptr) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(row.reason), std::string::npos) << problem;
    }
  }
}
