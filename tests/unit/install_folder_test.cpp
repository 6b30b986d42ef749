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
#include "wizard/folder_safety.h"
#include "wizard/install_folder.h"
#include "wizard/install_folder_access.h"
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
  // Installs the simulated platform as current before resetting the application and starting the
  // globals, so both see the simulated machine. The form is not built here; `Form()` makes it on
  // first use, so each row can seed the simulated machine before the form exists.
  Machine() {
    platform::SetCurrent(&sim);
    App().Reset();
    App().SetTitle(kTitle);
    GlobalsStartup();
  }
  // Undoes the constructor in reverse: the form goes first while globals and platform are still in
  // place, then the globals, the application and finally the current platform. The next `Machine`
  // then starts from nothing.
  ~Machine() {
    form.reset();
    GlobalsShutdown();
    App().Reset();
    platform::SetCurrent(nullptr);
  }
  // Builds the wizard window on the first call only; later calls return that same window until the
  // `Machine` is destroyed.
  TOrvexInstaller& Form() {
    if (!form) form = std::make_unique<TOrvexInstaller>();
    return *form;
  }
  // The folder text as the page's edit shows it, which is what every page test compares.
  std::string Folder() { return Form().DirectoryEdit1.Text(); }
  platform::sim::SimUi& Ui() { return sim.sim_ui(); }
  // Runs what the user was queued to do, until it is done.
  void Run() { App().Run(Form()); }

  // One simulated platform per `Machine`. Tests seed its registry, files, shell and security, then
  // read back message boxes, open keys and the journal of changes.
  SimPlatform sim;
  // Held by pointer so the destructor can destroy the form before `GlobalsShutdown` runs.
  std::unique_ptr<TOrvexInstaller> form;
};

// Seeds `DisplayIcon` under the uninstall key as the text's bytes plus one terminating zero. For
// example, "C:\\QVR20.exe" is 12 characters and becomes 13 bytes. The type is a parameter so rows
// can store the same bytes as an expandable string.
void Uninstall(SimPlatform& s, const char* display_icon, ValueType type = ValueType::kString) {
  const std::string text(display_icon);
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  s.sim_registry().SeedValue(RegRoot::kLocalMachine, qvr::kUninstallKey, "DisplayIcon", type, data);
}

// Same layout as `Uninstall`, but for `ProgramFilesDir` under `kSystemKey`, the fallback the
// proposal uses when no previous install is found.
void ProgramFiles(SimPlatform& s, const char* folder, ValueType type = ValueType::kString) {
  const std::string text(folder);
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  s.sim_registry().SeedValue(RegRoot::kLocalMachine, kSystemKey, "ProgramFilesDir", type, data);
}

// Seeds a four-byte DWORD under any key and name, so a row can put a number where the handler
// expects text.
void Dword(SimPlatform& s, const char* key, const char* name) {
  const std::vector<std::uint8_t> one = {1, 0, 0, 0};
  s.sim_registry().SeedValue(RegRoot::kLocalMachine, key, name, ValueType::kDword, one);
}

// Each row gets a fresh machine, puts `kTyped` in the folder edit and clicks `Button1`. The
// proposal is the folder of the previous client's `DisplayIcon`, else `ProgramFilesDir` plus
// "\\Orvex", else the fixed folder. The previous folder is cut at the last backslash or colon:
// "D:\\Tools\\Orvex\\QVR20.exe" gives "D:\\Tools\\Orvex", "C:QVR20.exe" gives "C", and "QVR20.exe"
// gives "".
TEST(InstallFolderPage, ProposesThePreviousFolderElseProgramFilesElseTheFixedOne) {
  struct Row {
    const char* name;
    std::function<void(SimPlatform&)> setup;
    // A row expecting `kTyped` proves that after a read error the handler left the edit as it was,
    // rather than clearing it.
    std::string expected;  // kTyped: the text stayed
    // `nullptr` means no message box may appear; otherwise exactly one box with this text must
    // appear.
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
         // The uninstall key exists but holds no `DisplayIcon`. The expected result shows this
         // falls through to `ProgramFilesDir` rather than proposing an empty folder.
         s.sim_registry().SeedString(RegRoot::kLocalMachine, qvr::kUninstallKey, "DisplayVersion",
                                     "v2.1.6");
         ProgramFiles(s, "E:\\Programme");
       },
       "E:\\Programme\\Orvex", nullptr},
      {"neither",
       [](SimPlatform& s) {
         // Deletes `ProgramFilesDir` through the platform registry API. The asserted success shows
         // the simulated machine already holds this value before any seeding. A failed `ASSERT`
         // here returns only from the lambda, and the row then fails on its expectations.
         platform::UniqueRegKey key;
         ASSERT_EQ(s.registry().OpenKey(platform::ToHandle(RegRoot::kLocalMachine), kSystemKey,
                                        platform::access::kKeyAllAccess, false, key),
                   platform::err::kSuccess);
         ASSERT_EQ(s.registry().DeleteValue(key.Get(), "ProgramFilesDir"), platform::err::kSuccess);
       },
       "C:\\Program Files\\Orvex", nullptr},
      {"a user who may only read the machine hive, with a previous install",
       [](SimPlatform& s) {
         // Both values are present, yet a non-administrator with read-only access to the machine
         // hive gets the fixed folder and no error box.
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
         // Stored as an expandable string. The expected text keeps "%ProgramFiles%" as written, so
         // the proposal does not expand environment strings.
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
  // `SCOPED_TRACE` tags every failure with the row name. Building the `Machine` inside the loop
  // keeps registry, UI queues and message boxes from leaking between rows.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m;
    row.setup(m.sim);
    // Taken before the page shows, so the check at the end can tell whether showing the page
    // created the uninstall key in rows that lack it.
    const bool had_uninstall_key = m.sim.sim_registry().KeyExists(RegRoot::kLocalMachine, qvr::kUninstallKey);
    // Baseline open-key count; any key the page's handler opens must be closed again by the end of
    // `Run`.
    const std::size_t open_keys = m.sim.sim_registry().open_key_count();
    // Set before the click, so a changed text shows the handler wrote its proposal over it.
    m.Form().DirectoryEdit1.SetText(kTyped);  // proposed over whatever was typed
    std::string page;
    // `Run` plays the queue in order, so the action reads the active page only after the click's
    // handler has finished.
    m.Ui().QueueClick("Button1");
    m.Ui().QueueAction([&] { page = m.Form().PageControl1.ActivePage()->Name(); });
    m.Run();

    // The page changes even in rows that show an error box.
    EXPECT_EQ(page, "TabSheet2") << "the page shows all the same";
    EXPECT_EQ(m.Folder(), row.expected);
    const auto& boxes = m.sim.sim_ui().message_boxes();
    if (row.error == nullptr) {
      EXPECT_TRUE(boxes.empty());
    } else {
      // Exactly one box per error row, captioned with the application title, with the masked flag
      // bits required to equal the error icon.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, kTitle);
      EXPECT_EQ(boxes[0].text, row.error);
      EXPECT_EQ(boxes[0].flags & 0xF0u, platform::mb::kIconError);
    }
    // The count must return to the baseline even when a value had the wrong type and an error was
    // shown.
    EXPECT_EQ(m.sim.sim_registry().open_key_count(), open_keys) << "the handler's keys are closed";
    // Compared against the state before the page showed, in both directions.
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
  // Each row first shows the page with its proposal, optionally types over it, then clicks Next
  // again.
  struct Row {
    const char* name;
    std::function<void(SimPlatform&)> setup;
    // `nullptr` leaves the proposed folder in place, which is how the upgrade-in-place rows take
    // the previous client's folder.
    const char* typed;      // over the proposed folder; nullptr: as proposed
    // Replies queued for question boxes, consumed in order. `kYes` answers the "already exists"
    // question in rows that reach `TabSheet4`.
    std::vector<int> answers;
    std::string page;       // active after Next
    // Only a fragment of each box's text is checked, and the boxes must appear in exactly this
    // order and number.
    std::vector<std::string> boxes;  // a part of each box's text, in order
  };
  // The question shown when an accepted folder already exists; answering yes moves on to
  // `TabSheet4`.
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
         // Adds drive D so the typed root lies on a drive that exists. It is still refused because
         // the client lives on C.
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
  // Each row gets a fresh `Machine`, so the previous client's entry and the drives come only from
  // its setup.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m;
    row.setup(m.sim);
    std::string page;
    // The first click shows the Setup page with its proposal; the second, queued after any typing,
    // is the Next being tested.
    m.Ui().QueueClick("Button1");
    if (row.typed != nullptr)
      m.Ui().QueueAction([&m, &row] { m.Form().DirectoryEdit1.SetText(row.typed); });
    m.Ui().QueueClick("Button1");
    // Answers are queued after both clicks but only consumed when a question box appears.
    for (int answer : row.answers) m.Ui().QueueAnswer(answer);
    m.Ui().QueueAction([&] { page = m.Form().PageControl1.ActivePage()->Name(); });
    m.Run();

    EXPECT_EQ(page, row.page);
    const auto& boxes = m.Ui().message_boxes();
    // The size is asserted first so the loop below can index both vectors in step.
    ASSERT_EQ(boxes.size(), row.boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
      EXPECT_NE(boxes[i].text.find(row.boxes[i]), std::string::npos) << boxes[i].text;
    // Every queued answer must have been used, so a missing question also fails the row.
    EXPECT_EQ(m.Ui().pending_answers(), 0u);
    // Every row's setup except the one without a previous install creates the uninstall key,
    // including the DWORD row. Next must leave that presence as it was.
    EXPECT_EQ(m.sim.sim_registry().KeyExists(RegRoot::kLocalMachine, qvr::kUninstallKey),
              row.name != std::string("no previous install: the root is refused"))
        << "the entry is only read";
  }
}

// One machine runs every row in a single `Run`. Before each pick the edit is reset to
// "X:\\Before", so rows do not see each other's result. The cases shown: a trailing backslash is
// dropped, and "\\Orvex" is appended unless the folder already ends in the brand folder, compared
// case-insensitively for A to Z only. So "C:\\Apps\\" gives "C:\\Apps\\Orvex" and
// "C:\\Apps\\orvex\\" gives "C:\\Apps\\orvex". A drive root or a drive alone gets a single
// backslash: "C:\\" and "C:" both give "C:\\Orvex".
TEST(InstallFolderPage, APickedFolderEndsInTheBrandFolder) {
  struct Row {
    const char* name;
    // Empty `optional` queues a cancel instead of a result; an empty string is an accepted browse
    // that returned no name.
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
  // One click shows the page once; every browse below happens on that page.
  m.Ui().QueueClick("Button1");
  for (const Row& row : rows) {
    // Resetting the edit inside the queue, not before `Run`, puts it just before the matching
    // browse click.
    m.Ui().QueueAction([&m] { m.Form().DirectoryEdit1.SetText("X:\\Before"); });
    // Browse results are consumed in the order the shell is asked, matching the order of the
    // queued edit-button clicks.
    if (row.picked) m.sim.sim_shell().QueueBrowseFolder(*row.picked);
    else m.sim.sim_shell().QueueBrowseCancel();
    m.Ui().QueueClick("DirectoryEdit1Button");
    // Records the edit after the browse handler finished, one entry per row.
    m.Ui().QueueAction([&] { seen.push_back(m.Folder()); });
  }
  m.Run();
  // Asserted first so a dropped action cannot shift later rows onto the wrong expectations.
  ASSERT_EQ(seen.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(seen[i], rows[i].expected);
  }
  // Each click asked the shell exactly once, cancelled and empty picks included.
  EXPECT_EQ(m.sim.sim_shell().browse_requests().size(), rows.size());
  // No row, including the odd parsing name and the empty pick, may show a message box.
  EXPECT_TRUE(m.sim.sim_ui().message_boxes().empty());
  // Every queued click and action must have been carried out rather than skipped.
  EXPECT_TRUE(m.sim.sim_ui().ignored_actions().empty());
}

}  // namespace

namespace {

// A long folder path of exactly `length` characters below C:\.
std::string LongFolder(std::size_t length) {
  // Starts with 8 characters and appends 'a', or a backslash whenever the current size is a
  // multiple of 50, until the size reaches `length`. At size 50 a backslash is added, making 51,
  // so no name between backslashes exceeds 49 characters. Any `length` of 8 or more gives exactly
  // that many characters.
  std::string folder = "C:\\Orvex";
  while (folder.size() < length) folder += folder.size() % 50 == 0 ? '\\' : 'a';
  return folder;
}

}  // namespace

// Calls the folder check directly with the text and the previous installation's folder. An empty
// result means accepted; otherwise the message must contain the row's fragment. Per the rows, 222
// characters are accepted and 223 are refused, and a doubled backslash, a digit in place of a
// drive letter, and forward slashes each get their own reason.
TEST(InstallFolderPage, AFolderTextThatIsNoUsableFolderIsRefusedWithItsReason) {
  struct Row {
    std::string text;
    const char* reason;        // a part of the message; nullptr: accepted
    // The empty default means there was no previous installation, so no root or network path is
    // excused.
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
    // The trace shows both inputs, because the same text is accepted or refused depending on the
    // previous folder.
    SCOPED_TRACE(row.text + " (previous install: " + row.previous + ")");
    const std::string problem = wizard::InstallFolderProblem(row.text, row.previous);
    if (row.reason == nullptr) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(row.reason), std::string::npos) << problem;
    }
  }
}

// ------------------------------------------------- who may change the folder

namespace {

using platform::AccessEntry;
using platform::FolderAccess;
namespace ace = platform::ace;

// Well-known Windows security identifiers, used as owners and trustees in the access lists below.
constexpr const char* kAdmins = "S-1-5-32-544";
constexpr const char* kSystem = "S-1-5-18";
constexpr const char* kUsers = "S-1-5-32-545";
constexpr const char* kAuthenticated = "S-1-5-11";
constexpr const char* kEveryone = "S-1-1-0";
constexpr const char* kCreatorOwner = "S-1-3-0";
constexpr const char* kTrustedInstaller =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// The account passed to `JudgeFolders` as the one installing. A folder it owns counts as safe.
constexpr const char* kInstaller = "S-1-5-21-7-7-7-500";  // the administrator who runs it
// An ordinary account other than the installer's; a folder it owns is refused.
constexpr const char* kSomeUser = "S-1-5-21-7-7-7-1001";
// Flags for an entry that files and subfolders both inherit; `E` uses them unless a row gives
// others.
constexpr std::uint8_t kAll = ace::kObjectInherit | ace::kContainerInherit;
// Access masks used for full control, modify and read-and-execute. Other masks in the rows are
// described by their row names.
constexpr std::uint32_t kFull = 0x1F01FF, kModify = 0x1301BF, kReadExecute = 0x1200A9;

// Builds one access entry; a flags value of 0 makes it apply to the folder itself only.
AccessEntry E(const char* sid, std::uint32_t mask, std::uint8_t flags = kAll) {
  return AccessEntry{sid, mask, flags};
}
// Owner and entries only, so the folder is not protected from its parent and not a reparse point
// unless a caller sets them.
FolderAccess List(const char* owner, std::vector<AccessEntry> entries) {
  FolderAccess a;
  a.owner = owner;
  a.entries = std::move(entries);
  return a;
}
// What the install's own folders get.
FolderAccess Protected(const char* owner = kAdmins) {
  FolderAccess a = List(owner, {E(kSystem, kFull), E(kAdmins, kFull), E(kUsers, kReadExecute)});
  a.protected_from_parent = true;
  return a;
}
// Windows' lists of a system drive's root and of another drive's root.
FolderAccess SystemRoot() {
  return List(kTrustedInstaller,
              {E(kAdmins, kFull), E(kSystem, kFull), E(kUsers, kReadExecute),
               E(kAuthenticated, 0x4, 0), E(kAuthenticated, kModify, kAll | ace::kInheritOnly)});
}
// Here authenticated users hold Modify on the root itself and on what inherits from it. That makes
// the root unsafe when it is the install folder, and makes its files need their own list.
FolderAccess OtherRoot() {
  return List(kAdmins, {E(kAdmins, kFull), E(kSystem, kFull), E(kAuthenticated, kModify),
                        E(kUsers, kReadExecute)});
}
// A folder an administrator made below the system drive's root: what the
// root passes on, the inherit-only entry now applying.
FolderAccess BelowSystemRoot() {
  const std::uint8_t in = ace::kInherited | kAll;
  return List(kAdmins, {E(kAdmins, kFull, in), E(kSystem, kFull, in), E(kUsers, kReadExecute, in),
                        E(kAuthenticated, kModify, in)});
}

}  // namespace

// The folder list runs from the install folder, or its nearest existing ancestor, up to the root.
// Per the rows, an unowned folder, one owned by another user, a reparse point, or a list giving
// non-administrators write, delete or rights-changing access is reported. `files_need_own_list` is
// true in the rows where a write entry would pass on to files.
TEST(FolderSafety, OwnersAndListsOfTheFolderAndThoseAboveDecide) {
  struct Row {
    const char* name;
    std::vector<wizard::ExistingFolder> folders;  // nearest first
    bool install_folder_exists;
    // The reported folder's path; empty means safe, which the loop checks against `safe()`.
    std::string unsafe;  // "" = safe
    bool own_lists;
  };
  // Takes the list by value, so each row adds its entry to a fresh copy of `Protected()`.
  const auto with = [](FolderAccess a, AccessEntry e) {
    a.entries.push_back(std::move(e));
    return a;
  };
  const Row rows[] = {
      {"below Program Files", {{"C:\\Program Files\\Orvex", Protected()},
                               {"C:\\Program Files", Protected(kTrustedInstaller)},
                               {"C:\\", SystemRoot()}}, true, "", false},
      {"to be made below Program Files",
       {{"C:\\Program Files", Protected(kTrustedInstaller)}, {"C:\\", SystemRoot()}}, false, "", false},
      {"to be made at the system drive's root: creating folders there is harmless",
       {{"C:\\", SystemRoot()}}, false, "", false},
      {"a folder a user owns",
       {{"C:\\Tools\\Orvex", Protected(kSomeUser)}, {"C:\\Tools", Protected()}, {"C:\\", SystemRoot()}},
       true, "C:\\Tools\\Orvex", false},
      {"a folder the installing administrator owns",
       {{"C:\\Tools\\Orvex", Protected(kInstaller)}, {"C:\\", SystemRoot()}}, true, "", false},
      {"no owner at all (FAT)", {{"E:\\Orvex", Protected("")}}, true, "E:\\Orvex", false},
      {"users may write", {{"C:\\Tools\\Orvex", with(Protected(), E(kUsers, kModify))},
                           {"C:\\", SystemRoot()}}, true, "C:\\Tools\\Orvex", true},
      {"users may add files only",
       {{"C:\\Tools\\Orvex", with(Protected(), E(kUsers, 0x2, 0))}, {"C:\\", SystemRoot()}}, true,
       "C:\\Tools\\Orvex", false},
      {"users may create folders only: accepted",
       {{"C:\\Tools\\Orvex", with(Protected(), E(kUsers, 0x4, 0))}, {"C:\\", SystemRoot()}}, true,
       "", false},
      {"users may delete what is in it",
       {{"C:\\Tools\\Orvex", with(Protected(), E(kEveryone, 0x40, 0))}, {"C:\\", SystemRoot()}}, true,
       "C:\\Tools\\Orvex", false},
      {"users get Modify on files only: accepted, the files get their own list",
       {{"C:\\Tools\\Orvex",
         with(Protected(), E(kUsers, kModify, ace::kObjectInherit | ace::kInheritOnly))},
        {"C:\\", SystemRoot()}}, true, "", true},
      {"CREATOR OWNER passes on full control: the creator is the installer",
       {{"C:\\Tools\\Orvex",
         with(Protected(), E(kCreatorOwner, kFull, kAll | ace::kInheritOnly))},
        {"C:\\", SystemRoot()}}, true, "", false},
      {"CREATOR OWNER on the folder itself counts as anyone",
       {{"C:\\Tools\\Orvex", with(Protected(), E(kCreatorOwner, kFull, 0))}, {"C:\\", SystemRoot()}},
       true, "C:\\Tools\\Orvex", false},
      {"generic write on the folder", {{"C:\\Tools\\Orvex", with(Protected(), E(kUsers, 0x40000000, 0))}},
       true, "C:\\Tools\\Orvex", false},
      {"a folder above that took Modify from the system drive's root",
       {{"C:\\Tools\\Orvex", Protected()}, {"C:\\Tools", BelowSystemRoot()}, {"C:\\", SystemRoot()}},
       true, "C:\\Tools", false},
      {"the same with the install folder still to be made",
       {{"C:\\Tools", BelowSystemRoot()}, {"C:\\", SystemRoot()}}, false, "C:\\Tools", false},
      {"a folder above whose list users may rewrite",
       {{"C:\\A\\Orvex", Protected()}, {"C:\\A", with(Protected(), E(kUsers, 0x40000, 0))}}, true,
       "C:\\A", false},
      {"a folder above in which users may delete",
       {{"C:\\A\\Orvex", Protected()}, {"C:\\A", with(Protected(), E(kUsers, 0x40, 0))}}, true,
       "C:\\A", false},
      {"a folder above in which users may add files and write generically: accepted",
       {{"C:\\A\\Orvex", Protected()}, {"C:\\A", with(Protected(), E(kUsers, 0x40000006, 0))}}, true,
       "", false},
      {"a folder above that everyone may do anything with",
       {{"C:\\A\\Orvex", Protected()}, {"C:\\A", with(Protected(), E(kEveryone, 0x10000000, 0))}},
       true, "C:\\A", false},
      {"a folder above that a user owns",
       {{"C:\\A\\Orvex", Protected()}, {"C:\\A", Protected(kSomeUser)}, {"C:\\", SystemRoot()}}, true,
       "C:\\A", false},
      {"a junction on the way",
       {{"C:\\A\\Orvex", Protected()},
        {"C:\\A", [] { FolderAccess a = Protected(); a.reparse_point = true; return a; }()}},
       true, "C:\\A", false},
      {"another drive's root itself", {{"D:\\", OtherRoot()}}, true, "D:\\", true},
      {"below another drive's root, in folders of its own",
       {{"D:\\Tools\\Orvex", Protected()}, {"D:\\Tools", Protected()}, {"D:\\", OtherRoot()}}, true,
       "", false},
      {"an administrator's folder at another drive's root takes its Modify",
       {{"D:\\Tools\\Orvex", Protected()},
        {"D:\\Tools", List(kAdmins, {E(kAuthenticated, kModify, kAll | ace::kInherited)})},
        {"D:\\", OtherRoot()}}, true, "D:\\Tools", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const wizard::FolderSafety got =
        wizard::JudgeFolders(row.folders, row.install_folder_exists, kInstaller);
    EXPECT_EQ(got.unsafe_folder, row.unsafe);
    EXPECT_EQ(got.safe(), row.unsafe.empty());
    EXPECT_EQ(got.files_need_own_list, row.own_lists);
  }
  // Without an installing account, its folder is anyone's.
  EXPECT_FALSE(wizard::JudgeFolders({{"C:\\Tools\\Orvex", Protected(kInstaller)}}, true, "").safe());
}

// Per the cases, a trailing backslash is dropped except at a root, "C:" becomes "C:\\", and a
// network path stops at the share with its trailing backslash.
TEST(FolderSafety, TheFolderAndEachOneAboveItDownToTheRoot) {
  using V = std::vector<std::string>;
  EXPECT_EQ(wizard::FolderAndParents("C:\\Some Folder\\With Blanks"),
            (V{"C:\\Some Folder\\With Blanks", "C:\\Some Folder", "C:\\"}));
  EXPECT_EQ(wizard::FolderAndParents("D:\\Tools\\Orvex\\"), (V{"D:\\Tools\\Orvex", "D:\\Tools", "D:\\"}));
  EXPECT_EQ(wizard::FolderAndParents("C:\\"), (V{"C:\\"}));
  EXPECT_EQ(wizard::FolderAndParents("C:"), (V{"C:\\"}));
  EXPECT_EQ(wizard::FolderAndParents("\\\\server\\share\\Orvex"),
            (V{"\\\\server\\share\\Orvex", "\\\\server\\share\\"}));
}

// Next on Installer Setup reads who may change the folder and those above
// it: a folder users may change is refused with an error box that names it,
// the page stays and nothing is written; the previous installation's own
// folder is taken, to be made safe by the install.
TEST(InstallFolderPage, NextRefusesAFolderUsersMayChangeAndNamesIt) {
  using platform::sim::SimFiles;
  // Starts from the access the simulated files give Program Files and adds one Users entry with
  // the given mask and flags.
  const auto users_may = [](std::uint32_t mask, std::uint8_t flags) {
    FolderAccess a = SimFiles::ProgramFilesAccess();
    a.entries.push_back(E(kUsers, mask, flags));
    return a;
  };
  // The exact refusal text, with two blanks between sentences, compared in full for refused rows.
  const auto refusal = [](const std::string& folder) {
    return "Users other than administrators can change the folder " + folder +
           ".  The Orvex QVR runs as a service from its folder, so it cannot be installed "
           "there.  Please choose another folder, such as C:\\Program Files\\Orvex.";
  };
  const std::string kExists = "The target directory already exists";
  struct Row {
    const char* name;
    std::function<void(SimPlatform&)> setup;
    const char* typed;
    // For accepted rows only the "already exists" question is checked, and only by fragment.
    std::string box;  // the refusal, or a part of the question that follows acceptance
    bool refused;
  };
  const std::vector<Row> rows = {
      {"a folder a user owns",
       [](SimPlatform& s) {
         s.sim_files().SeedDirectory("C:\\Tools\\Orvex");
         s.sim_files().SetOwner("C:\\Tools\\Orvex", kSomeUser);
       },
       "C:\\Tools\\Orvex", refusal("C:\\Tools\\Orvex"), true},
      {"a folder users may write",
       [&](SimPlatform& s) {
         s.sim_files().SeedDirectory("C:\\Tools\\Orvex");
         s.sim_files().SetOwnAccess("C:\\Tools\\Orvex", users_may(kModify, kAll));
       },
       "C:\\Tools\\Orvex", refusal("C:\\Tools\\Orvex"), true},
      {"a folder users may only create folders in",
       [&](SimPlatform& s) {
         s.sim_files().SeedDirectory("C:\\Tools\\Orvex");
         s.sim_files().SetOwnAccess("C:\\Tools\\Orvex", users_may(0x4, 0));
       },
       "C:\\Tools\\Orvex", kExists, false},
      {"an administrator's folder below the system drive's root, to be made below",
       [](SimPlatform& s) {
         s.sim_files().SeedDirectory("C:\\Tools");
         // Seeded with no list of its own. The expected refusal names "C:\\Tools", the existing
         // folder above the one to be made.
         s.sim_files().SetOwnAccess("C:\\Tools", std::nullopt);
       },
       "C:\\Tools\\New\\Orvex", refusal("C:\\Tools"), true},
      {"the previous install at another drive's root",
       [](SimPlatform& s) {
         // Not refused as a drive root by the folder check, since it is the previous folder, but
         // refused by the access check.
         s.sim_files().AddDrive('D');
         s.sim_files().SeedFile("D:\\QVR20.exe", "old client");
         Uninstall(s, "D:\\QVR20.exe");
       },
       nullptr, refusal("D:\\"), true},
      {"the previous install at the system drive's root",
       [](SimPlatform& s) {
         s.sim_files().SeedFile("C:\\QVR20.exe", "old client");
         Uninstall(s, "C:\\QVR20.exe");
       },
       nullptr, kExists, false},
      {"the previous install's own folder, owned by a user: made safe by the install",
       [](SimPlatform& s) {
         // A user-owned folder holding only the client and its event logs is accepted; the install
         // is left to make it safe.
         s.sim_files().SeedFile("C:\\Tools\\Orvex\\QVR20.exe", "old client");
         s.sim_files().SeedFile("C:\\Tools\\Orvex\\Events.log", "old events");
         s.sim_files().SeedFile("C:\\Tools\\Orvex\\Events.old.log", "older events");
         s.sim_files().SetOwner("C:\\Tools\\Orvex", kSomeUser);
         Uninstall(s, "C:\\Tools\\Orvex\\QVR20.exe");
       },
       nullptr, kExists, false},
      {"the previous install's own folder with a file of someone else's",
       [](SimPlatform& s) {
         s.sim_files().SeedFile("C:\\Tools\\Orvex\\QVR20.exe", "old client");
         // One extra file turns the same previous folder into a refusal that names it.
         s.sim_files().SeedFile("C:\\Tools\\Orvex\\version.dll", "planted");
         s.sim_files().SetOwner("C:\\Tools\\Orvex", kSomeUser);
         Uninstall(s, "C:\\Tools\\Orvex\\QVR20.exe");
       },
       nullptr, refusal("C:\\Tools\\Orvex"), true},
      {"the previous install's own folder below one users may rename",
       [](SimPlatform& s) {
         s.sim_files().SeedFile("C:\\Tools\\Orvex\\QVR20.exe", "old client");
         s.sim_files().SetOwner("C:\\Tools\\Orvex", kSomeUser);
         // Leaving the folder above without its own list gets the previous folder refused, and the
         // refusal names the install folder, not "C:\\Tools".
         s.sim_files().SetOwnAccess("C:\\Tools", std::nullopt);
         Uninstall(s, "C:\\Tools\\Orvex\\QVR20.exe");
       },
       nullptr, refusal("C:\\Tools\\Orvex"), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m;
    row.setup(m.sim);
    std::string page, text;
    m.Ui().QueueClick("Button1");
    if (row.typed != nullptr)
      m.Ui().QueueAction([&m, &row] { m.Form().DirectoryEdit1.SetText(row.typed); });
    // Cleared between the two clicks, so the journal check covers only what Next wrote.
    m.Ui().QueueAction([&m] { m.sim.journal().Clear(); });
    m.Ui().QueueClick("Button1");
    // Accepted rows reach the "already exists" question. Answering no opens the browser, which the
    // queued cancel closes, so the page stays on `TabSheet2`.
    if (!row.refused) m.Ui().QueueAnswer(platform::id::kNo);  // browse instead
    m.Ui().QueueAction([&] {
      page = m.Form().PageControl1.ActivePage()->Name();
      text = m.Folder();
    });
    if (!row.refused) m.sim.sim_shell().QueueBrowseCancel();
    m.Run();

    const auto& boxes = m.Ui().message_boxes();
    // One box in every row: the refusal, or the question for an accepted folder.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(page, "TabSheet2");
    if (row.refused) {
      EXPECT_EQ(boxes[0].text, row.box);
      EXPECT_EQ(boxes[0].caption, kTitle);
      // A refusal offers only an OK button and shows the error icon.
      EXPECT_EQ(boxes[0].flags & platform::mb::kTypeMask, platform::mb::kOk);
      EXPECT_EQ(boxes[0].flags & 0xF0u, platform::mb::kIconError);
    } else {
      EXPECT_NE(boxes[0].text.find(row.box), std::string::npos) << boxes[0].text;
    }
    // `rfind(change, 0)` tests whether an entry starts with the prefix. Any create, write, secure
    // or delete entry in the journal fails the row.
    for (const std::string& e : m.sim.journal().entries())
      for (const char* change : {"files.Create", "files.Write", "files.Secure", "files.Delete"})
        EXPECT_NE(e.rfind(change, 0), 0u) << "written at Next: " << e;
  }
}
