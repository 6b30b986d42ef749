// InstallFiles on the simulated Windows: what it writes and in which order,
// the status lines, the tray password rule, and how each failure leaves the
// machine.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "toolkit/application.h"
#include "toolkit/registry_key.h"
#include "tests/support/lzma_pack.h"
#include "tests/unit/installer_machine.h"
#include "wizard/unit1.h"

namespace {

using platform::RegRoot;
using platform::ValueType;
using platform::sim::HiveAccess;
using platform::sim::SimShell;

constexpr char kFolder[] = "C:\\Program Files\\Orvex";
constexpr char kExe[] = "C:\\Program Files\\Orvex\\QVR20.exe";
constexpr char kReadme[] = "C:\\Program Files\\Orvex\\Readme.txt";
constexpr char kPrograms[] = "C:\\Users\\user\\Start Menu\\Programs";
constexpr char kGroup[] = "C:\\Users\\user\\Start Menu\\Programs\\Orvex";
constexpr char kUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrvexNet QVR";
constexpr char kUninstallShown[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrvexNet QVR";
constexpr char kMachineSettings[] = "SOFTWARE\\Brastow\\QVR";
constexpr char kUserSettings[] = "Software\\Brastow\\QVR";
constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The build's settings, as the program sees them.
constexpr char kTrayPassword[] = QVR_DEFAULT_TRAY_PASSWORD;
const std::string kSite = std::string("https://") + QVR_VENDOR_HOST;

// A payload with zeros and high bytes in it: written byte for byte.
const std::vector<std::uint8_t> kClient = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 0xFF, 0x80, 'n', 'e', 'w'};
const std::vector<std::uint8_t> kReadmeText = {'R', 'e', 'a', 'd', '\r', '\n', 'm', 'e', '\r', '\n'};
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Packed as the build packs the payload; and two ways it arrives damaged:
// one bit changed in the middle of the stream, the last third gone.
std::vector<std::uint8_t> Packed(const std::vector<std::uint8_t>& bytes) {
  return test_support::PackLzma(bytes);
}
std::vector<std::uint8_t> FlipOneBit(std::vector<std::uint8_t> packed) {
  packed[13 + (packed.size() - 17) / 2] ^= 0x04;
  return packed;
}
std::vector<std::uint8_t> CutShort(std::vector<std::uint8_t> packed) {
  packed.resize(packed.size() * 2 / 3);
  return packed;
}

// An administrator on the NT family, with this test's payload.
struct Machine : InstallerMachine {
  Machine() : InstallerMachine(kClient, kReadmeText) {}
};

class InstallFilesTest : public ::testing::Test {
 protected:
  InstallFilesTest() { Fresh(); }

  // A new machine, for each row of a table.
  void Fresh() {
    machine_.reset();
    machine_ = std::make_unique<Machine>();
    pumps_.clear();
  }
  platform::sim::SimPlatform& Sim() { return machine_->sim; }
  TOrvexInstaller& Form() { return machine_->Form(); }
  bool Install() {
    TOrvexInstaller& form = Form();
    Sim().journal().Clear();
    return form.InstallFiles();
  }

  platform::sim::SimFiles& Files() { return Sim().sim_files(); }
  platform::sim::SimRegistry& Reg() { return Sim().sim_registry(); }
  platform::sim::SimUi& Ui() { return Sim().sim_ui(); }
  std::optional<std::string> Uninstall(const char* name) {
    return Reg().GetString(RegRoot::kLocalMachine, kUninstall, name);
  }
  std::optional<std::string> TrayPassword() {
    return Reg().GetString(RegRoot::kLocalMachine, kMachineSettings, "TrayPassword");
  }
  // The journal's writes and deletions, in order.
  std::vector<std::string> Writes() {
    std::vector<std::string> out;
    for (const std::string& e : Sim().journal().entries())
      for (const char* prefix :
           {"files.", "link.Save", "registry.SetStringValue", "registry.SetValue", "registry.DeleteValue"})
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
  // The status lines in the order they stand on the page: the texts 4 and
  // 5 hidden "-", shown "v", bold "B" (hidden and bold "b"); the check marks
  // 6 and 7 and the completion text 8 hidden "-" or shown "v".
  std::string StatusLines() {
    std::string out;
    const std::pair<char, const char*> lines[] = {
        {'4', "Label4"}, {'6', "Label6"}, {'5', "Label5"}, {'7', "Label7"}, {'8', "Label8"}};
    for (const auto& [digit, name] : lines) {
      const platform::WidgetSpec& s = Ui().State(name);
      const bool text = digit == '4' || digit == '5';
      if (!out.empty()) out += ' ';
      out += digit;
      if (text && s.font.bold) out += s.visible ? "B" : "b";
      else out += s.visible ? "v" : "-";
    }
    return out;
  }
  // Records the status lines at every message pump from now on.
  void RecordStatusAtEachPump() {
    Ui().QueueAction([this] {
      pumps_.push_back(StatusLines());
      RecordStatusAtEachPump();
    });
  }
  // Names in a folder; a temporary file left beside a target shows here.
  std::vector<std::string> List(const std::string& dir) { return Files().List(dir); }

  std::unique_ptr<Machine> machine_;
  std::vector<std::string> pumps_;
};

TEST_F(InstallFilesTest, FreshInstallWritesFilesGroupEntryAndSettingsInOrder) {
  // An administrator's settings key is the machine-wide one.
  Reg().SeedString(RegRoot::kLocalMachine, kUserSettings, "DisplaySplash", "0");
  ASSERT_TRUE(Install());

  const std::string group = std::string(kGroup) + "\\";
  const std::string entry = std::string("registry.SetStringValue ") + kUninstallShown + "\\";
  const std::vector<std::string> expected = {
      std::string("files.CreateProtectedDirectory ") + kFolder,
      std::string("files.WriteFile ") + kExe,
      std::string("files.WriteFile ") + kReadme,
      std::string("files.CreateDirectory ") + kGroup,
      "files.WriteFile " + group + "Orvex QVR.lnk",
      "link.Save " + group + "Orvex QVR.lnk",
      "files.WriteFile " + group + "Readme.lnk",
      "link.Save " + group + "Readme.lnk",
      "files.WriteFile " + group + "Uninstall Orvex QVR.lnk",
      "link.Save " + group + "Uninstall Orvex QVR.lnk",
      entry + "DisplayIcon=" + kExe,
      entry + "DisplayName=OrvexNet QVR (remove only)",
      entry + "DisplayVersion=v2.2.1",
      entry + "HelpLink=" + kSite + "/qvr/help/",
      entry + "Publisher=Brastow & OrvexNet",
      entry + "UninstallString=\"" + kExe + "\" -uninstall",
      entry + "URLInfoAbout=" + kSite + "/",
      entry + "URLUpdateInfo=" + kSite + "/downloads.php",
      // What the system's apps list and package managers read.
      entry + "InstallLocation=" + kFolder,
      std::string("registry.SetValue ") + kUninstallShown + "\\EstimatedSize type=4 size=4",
      entry + "QuietUninstallString=\"" + kExe + "\" -uninstall /S",
      std::string("registry.SetStringValue HKEY_LOCAL_MACHINE\\SOFTWARE\\Brastow\\QVR\\TrayPassword=") +
          kTrayPassword,
      "registry.DeleteValue HKEY_LOCAL_MACHINE\\SOFTWARE\\Brastow\\QVR\\DisplaySplash",
  };
  EXPECT_EQ(Writes(), expected);

  EXPECT_EQ(Files().Contents(kExe), kClient);
  EXPECT_EQ(Files().Contents(kReadme), kReadmeText);
  EXPECT_EQ(List(kFolder), (std::vector<std::string>{"QVR20.exe", "Readme.txt"}));
  for (const char* name : {"DisplayIcon", "DisplayName", "DisplayVersion", "HelpLink", "Publisher",
                           "UninstallString", "URLInfoAbout", "URLUpdateInfo"}) {
    SCOPED_TRACE(name);
    const auto value = Reg().GetValue(RegRoot::kLocalMachine, kUninstall, name);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, ValueType::kString);
  }
  // The size is the files', in KB rounded up: 11 + 10 bytes make 1 KB.
  const auto size = Reg().GetValue(RegRoot::kLocalMachine, kUninstall, "EstimatedSize");
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->type, ValueType::kDword);
  EXPECT_EQ(size->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_FALSE(Reg().GetValue(RegRoot::kLocalMachine, kUserSettings, "DisplaySplash").has_value());
  // Every key the step opened is flushed and closed; TheGlobals' stays.
  EXPECT_GE(Sim().journal().Find("registry.FlushKey " + std::string(kUninstallShown)), 0);
  EXPECT_EQ(Reg().open_key_count(), 1u);
}

TEST_F(InstallFilesTest, TheProgramGroupsLinksCarryTheirTargetsDescriptionsArgumentsAndIcons) {
  ASSERT_TRUE(Install());
  struct Row {
    const char* file;
    const char* target;
    const char* description;
    const char* arguments;
    const char* icon;
    int icon_index;
  };
  const Row rows[] = {
      {"Orvex QVR.lnk", kExe, "Run Orvex QVR", "", "", 0},
      {"Readme.lnk", kReadme, "View Orvex QVR Readme", "", "", 0},
      {"Uninstall Orvex QVR.lnk", kExe, "Uninstall Orvex QVR", "-uninstall", "shell32.dll", 32},
  };
  EXPECT_EQ(List(kGroup), (std::vector<std::string>{"Orvex QVR.lnk", "Readme.lnk",
                                                     "Uninstall Orvex QVR.lnk"}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const auto bytes = Files().Contents(std::string(kGroup) + "\\" + row.file);
    ASSERT_TRUE(bytes.has_value());
    const auto link = SimShell::Parse(*bytes);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->path, row.target);
    EXPECT_EQ(link->description, row.description);
    EXPECT_EQ(link->arguments, row.arguments);
    EXPECT_EQ(link->icon_path, row.icon);
    EXPECT_EQ(link->icon_index, row.icon_index);
  }
}

TEST_F(InstallFilesTest, StatusLinesAdvanceStepByStep) {
  struct Row {
    const char* name;
    bool group;
    std::vector<std::string> at_pumps;
    std::string at_end;
  };
  const Row rows[] = {
      {"with the program group", true, {"4B 6- 5v 7- 8-", "4v 6v 5B 7- 8-"}, "4v 6v 5v 7v 8v"},
      {"without it", false, {"4B 6- 5- 7- 8-", "4v 6v 5b 7- 8-"}, "4v 6v 5- 7- 8v"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    Form().CheckBox1.SetChecked(row.group);
    EXPECT_EQ(StatusLines(), "4v 6- 5- 7- 8-");
    RecordStatusAtEachPump();
    ASSERT_TRUE(Install());
    EXPECT_EQ(pumps_, row.at_pumps);
    EXPECT_EQ(StatusLines(), row.at_end);
  }
}

TEST_F(InstallFilesTest, TrayPasswordOnlyForAFreshInstallOrFromV200AndNeverOverwritten) {
  struct Row {
    const char* name;
    std::optional<std::string> old_version;
    std::optional<std::string> password_before;
    std::optional<std::string> password_after;
  };
  const Row rows[] = {
      {"fresh install", std::nullopt, std::nullopt, kTrayPassword},
      {"entry without a version", "", std::nullopt, kTrayPassword},
      {"upgrade from v2.0.0", "v2.0.0", std::nullopt, kTrayPassword},
      {"upgrade from v2.1.6", "v2.1.6", std::nullopt, std::nullopt},
      {"the version compares with case", "V2.0.0", std::nullopt, std::nullopt},
      {"fresh install, password set", std::nullopt, "mine", "mine"},
      {"from v2.0.0, password set", "v2.0.0", "mine", "mine"},
      {"from v2.1.6, password set", "v2.1.6", "mine", "mine"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    if (row.old_version) Reg().SeedString(RegRoot::kLocalMachine, kUninstall, "DisplayVersion", *row.old_version);
    if (row.password_before)
      Reg().SeedString(RegRoot::kLocalMachine, kMachineSettings, "TrayPassword", *row.password_before);
    ASSERT_TRUE(Install());
    EXPECT_EQ(TrayPassword(), row.password_after);
    EXPECT_EQ(Uninstall("DisplayVersion"), "v2.2.1");
  }
}

TEST_F(InstallFilesTest, WithoutTheProgramGroupNothingOfItIsMadeAndTheRestRuns) {
  Form().CheckBox1.SetChecked(false);
  ASSERT_TRUE(Install());
  EXPECT_FALSE(Files().DirectoryExists(kGroup));
  EXPECT_EQ(Sim().journal().Find("link."), -1);
  EXPECT_FALSE(Ui().State("Label5").visible);
  EXPECT_FALSE(Ui().State("Label7").visible);
  EXPECT_EQ(Files().Contents(kExe), kClient);
  EXPECT_EQ(Uninstall("DisplayIcon"), kExe);
  EXPECT_EQ(TrayPassword(), kTrayPassword);
}

TEST_F(InstallFilesTest, WithoutAProgramsFolderThereIsNoGroupAnywhere) {
  struct Row {
    const char* name;
    std::function<void()> setup;
  };
  const Row rows[] = {
      {"empty Programs value",
       [this] { Reg().SeedString(RegRoot::kCurrentUser, kShellFolders, "Programs", ""); }},
      {"no Programs value",
       [this] { (void)Reg().DeleteTree(platform::ToHandle(RegRoot::kCurrentUser), kShellFolders); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    row.setup();
    ASSERT_TRUE(Install());
    EXPECT_EQ(Sim().journal().Find("link."), -1);
    // Not at the root of the current drive either (C:\\Setup is current).
    EXPECT_EQ(Sim().journal().Find("files.CreateDirectory C:\\Orvex"), -1);
    EXPECT_EQ(Sim().journal().Find("files.CreateProtectedDirectory C:\\Orvex"), -1);
    EXPECT_FALSE(Files().DirectoryExists("C:\\Orvex"));
    EXPECT_FALSE(Files().DirectoryExists(kGroup));
    EXPECT_EQ(Uninstall("UninstallString"), std::string("\"") + kExe + "\" -uninstall");
    EXPECT_TRUE(Ui().State("Label8").visible);
  }
}

// Every missing folder on the way is made, each closed to users as the
// install folder is; a path that cannot be made leaves none of them behind.
TEST_F(InstallFilesTest, TheInstallFolderIsCreatedWithItsMissingParents) {
  struct Row {
    const char* folder;
    bool installs;
    std::vector<std::string> made;  // closed to users
    std::vector<std::string> gone;  // not there afterwards
  };
  const Row rows[] = {
      {"C:\\Orvex", true, {"C:\\Orvex"}, {}},
      {"C:\\Some Folder\\With Blanks", true, {"C:\\Some Folder", "C:\\Some Folder\\With Blanks"}, {}},
      {"C:\\A\\B\\Orvex", true, {"C:\\A", "C:\\A\\B", "C:\\A\\B\\Orvex"}, {}},
      {kFolder, true, {kFolder}, {}},
      // A device name on the way: C:\New is made, then CON refused.
      {"C:\\New\\CON\\Orvex", false, {}, {"C:\\New"}},
      // A drive that is not there.
      {"Q:\\Orvex", false, {}, {"Q:\\Orvex"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    Fresh();
    Form().DirectoryEdit1.SetText(row.folder);
    EXPECT_EQ(Install(), row.installs);
    EXPECT_EQ(Files().Contents(std::string(row.folder) + "\\QVR20.exe").has_value(), row.installs);
    EXPECT_EQ(Uninstall("DisplayIcon").has_value(), row.installs);
    for (const std::string& dir : row.made) {
      SCOPED_TRACE(dir);
      EXPECT_TRUE(Files().HasProtectedList(dir));
      EXPECT_EQ(Files().Owner(dir), "S-1-5-32-544");
    }
    for (const std::string& dir : row.gone) EXPECT_FALSE(Files().DirectoryExists(dir)) << dir;
  }
}

TEST_F(InstallFilesTest, TheOldEventLogGoesAndOtherFilesStay) {
  Files().SeedFile(kExe, "old client");
  Files().SeedFile(kReadme, "old readme");
  Files().SeedFile(std::string(kFolder) + "\\Events.log", "2020-01-01 00:00:00 started\r\n");
  Files().SeedFile(std::string(kFolder) + "\\Hosts.txt", "mine");
  ASSERT_TRUE(Install());
  EXPECT_EQ(List(kFolder), (std::vector<std::string>{"Hosts.txt", "QVR20.exe", "Readme.txt"}));
  EXPECT_EQ(Files().Contents(kExe), kClient);
  EXPECT_EQ(Files().Contents(kReadme), kReadmeText);
  EXPECT_EQ(Files().Contents(std::string(kFolder) + "\\Hosts.txt"), Bytes("mine"));
  // Replaced in place: never deleted first.
  EXPECT_EQ(Sim().journal().Find("files.DeleteFile " + std::string(kExe)), -1);
}

TEST_F(InstallFilesTest, AFailedExtractionReturnsFalseKeepsTheOldFilesAndLeavesNoTemporaryFile) {
  struct Row {
    const char* name;
    std::function<void()> setup;
    std::vector<std::uint8_t> exe_after;
    std::vector<std::uint8_t> readme_after;
  };
  const auto old_exe = Bytes("old client, still there");
  const auto old_readme = Bytes("old readme");
  const Row rows[] = {
      {"the old client runs", [this] { Files().SetInUse(kExe, true); }, old_exe, old_readme},
      // Room for the readme and part of the client: the disk fills while
      // the client is written.
      {"the disk fills during the write",
       [this] { Files().SetFreeBytes(kClient.size() - 3); }, old_exe, old_readme},
      {"the folder is read-only", [this] { Files().DenyWrites(kFolder); }, old_exe, old_readme},
      {"the client is not in the program",
       [this] { Sim().sim_resources().RemoveResource("QVR", "DATA"); }, old_exe, old_readme},
      // Both files are decoded before either is written.
      {"the readme is not in the program",
       [this] { Sim().sim_resources().RemoveResource("README", "DATA"); }, old_exe, old_readme},
      {"the packed client is damaged",
       [this] { Sim().sim_resources().AddResource("QVR", "DATA", FlipOneBit(Packed(kClient))); },
       old_exe, old_readme},
      {"the packed client is cut short",
       [this] { Sim().sim_resources().AddResource("QVR", "DATA", CutShort(Packed(kClient))); },
       old_exe, old_readme},
      {"the packed readme is damaged",
       [this] { Sim().sim_resources().AddResource("README", "DATA", FlipOneBit(Packed(kReadmeText))); },
       old_exe, old_readme},
      // Files written before the failing step stay.
      {"the readme is held open", [this] { Files().SetInUse(kReadme, true); }, kClient, old_readme},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    Files().SeedFile(kExe, old_exe);
    Files().SeedFile(kReadme, old_readme);
    Files().SeedFile(std::string(kFolder) + "\\Events.log", "log");
    row.setup();

    EXPECT_FALSE(Install());
    EXPECT_EQ(List(kFolder), (std::vector<std::string>{"Events.log", "QVR20.exe", "Readme.txt"}));
    EXPECT_EQ(Files().Contents(kExe), row.exe_after);
    EXPECT_EQ(Files().Contents(kReadme), row.readme_after);
    // Nothing after the extraction ran.
    EXPECT_FALSE(Reg().KeyExists(RegRoot::kLocalMachine, kUninstall));
    EXPECT_FALSE(Files().DirectoryExists(kGroup));
    EXPECT_EQ(StatusLines(), "4B 6- 5v 7- 8-");
    EXPECT_TRUE(Ui().message_boxes().empty()) << "the caller tells the user";
  }
}

TEST_F(InstallFilesTest, AUserWhoMayOnlyReadTheMachineHiveGetsTheRegistryErrorAfterFilesAndLinks) {
  Sim().sim_security().SetAdministrator(false);
  Reg().SetHiveAccess(RegRoot::kLocalMachine, HiveAccess::kReadOnly);
  Reg().SeedString(RegRoot::kCurrentUser, kUserSettings, "DisplaySplash", "0");
  try {
    Install();
    ADD_FAILURE() << "no error raised";
  } catch (const toolkit::RegistryError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'DisplayIcon'");
  }
  EXPECT_EQ(Files().Contents(kExe), kClient);
  EXPECT_EQ(Files().Contents(kReadme), kReadmeText);
  EXPECT_EQ(List(kGroup).size(), 3u);
  EXPECT_FALSE(Reg().KeyExists(RegRoot::kLocalMachine, kUninstall));
  EXPECT_TRUE(Reg().GetValue(RegRoot::kCurrentUser, kUserSettings, "DisplaySplash").has_value());
  EXPECT_EQ(StatusLines(), "4v 6v 5B 7- 8-");
  EXPECT_EQ(Reg().open_key_count(), 1u) << "only TheGlobals' key stays open";
}

// The first two values are written before the version is read; the error
// puts them back as they were (missing here), so the entry never names the
// new files with the old details.
TEST_F(InstallFilesTest, ADwordVersionRaisesTheTypeErrorAndLeavesTheEntryAsItWas) {
  const std::uint8_t dword[] = {0x15, 0x02, 0x00, 0x00};
  Reg().SeedValue(RegRoot::kLocalMachine, kUninstall, "DisplayVersion", ValueType::kDword, dword);
  try {
    Install();
    ADD_FAILURE() << "no error raised";
  } catch (const toolkit::RegistryError& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'DisplayVersion'");
  }
  EXPECT_TRUE(Sim().journal().Find("registry.SetStringValue HKEY_LOCAL_MACHINE\\" + std::string(kUninstall) + "\\DisplayName") >= 0);
  EXPECT_FALSE(Uninstall("DisplayIcon").has_value());
  EXPECT_FALSE(Uninstall("DisplayName").has_value());
  EXPECT_EQ(Reg().GetValue(RegRoot::kLocalMachine, kUninstall, "DisplayVersion")->type, ValueType::kDword);
  EXPECT_FALSE(Uninstall("HelpLink").has_value());
  EXPECT_FALSE(TrayPassword().has_value());
}

// The service runs the client as the local system account from the install
// folder: a folder the install creates must not let users change it, as
// one that took the access of its parent below a drive root would; a folder
// that is safe already is left as its owner made it. The rule is checked
// here, not the simulation's list; the list itself is the real system's,
// checked under Wine (folder_access_test.cpp).
TEST_F(InstallFilesTest, AFolderItCreatesIsClosedToUsersAndASafeOneKeepsItsOwn) {
  using platform::AccessEntry;
  // On a folder, 0x4 lets users create folders in it, which is harmless.
  const auto writable_by_users = [](const platform::FolderAccess& access, bool folder) {
    const std::uint32_t rights = platform::access::kFileWriteRights & (folder ? ~0x4u : ~0u);
    for (const AccessEntry& e : access.entries) {
      const bool user = e.sid == "S-1-5-11" || e.sid == "S-1-5-32-545" || e.sid == "S-1-1-0";
      if (user && (e.mask & rights) != 0) return true;
    }
    return false;
  };
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "the folder exists" : "the install creates the folder");
    Fresh();
    platform::FolderAccess own;
    if (exists) {
      // Users may create folders in it: harmless, and kept.
      Files().SeedDirectory(kFolder);
      own = platform::sim::SimFiles::ProgramFilesAccess();
      own.entries.push_back({"S-1-5-32-545", 0x4, 0});
      Files().SetOwnAccess(kFolder, own);
    }
    ASSERT_TRUE(Install());
    platform::FolderAccess access;
    ASSERT_EQ(Files().QueryAccess(kFolder, access), 0u);
    EXPECT_TRUE(access.protected_from_parent) << "it takes the access of its parent";
    EXPECT_FALSE(writable_by_users(access, true));
    if (exists) {
      EXPECT_EQ(access.entries, own.entries);
      EXPECT_EQ(Sim().journal().Find("files.SecureDirectory"), -1);
    }
    for (const char* file : {kExe, kReadme}) {
      ASSERT_EQ(Files().QueryAccess(file, access), 0u);
      EXPECT_FALSE(writable_by_users(access, false)) << file;
    }
  }
}

// What may wait in the folder when the install comes: files planted under
// the names it writes beside its targets, links in its targets' places, a
// list that would give users the files, and the previous installation's
// folder that users could change.
TEST_F(InstallFilesTest, PlantedFilesAndLinksAreNeverFollowedAndUnsafeFoldersNeverWritten) {
  static constexpr char kSomeUser[] = "S-1-5-21-7-7-7-1001";
  const std::string log = std::string(kFolder) + "\\Events.log";
  const std::string kept = "C:\\Windows\\System32\\kept.dll";
  const auto previous_install = [this] {
    Files().SeedFile(kExe, "old client");
    Files().SeedFile(kReadme, "old readme");
    Reg().SeedString(RegRoot::kLocalMachine, kUninstall, "DisplayIcon", kExe);
  };
  struct Row {
    const char* name;
    std::function<void()> setup;
    bool installs;
    std::function<void()> check;
  };
  const Row rows[] = {
      {"a planted .part beside the client is neither opened nor replaced",
       [this] {
         Files().SeedFile(std::string(kExe) + ".1.part", "planted");
         Files().SeedLink(std::string(kExe) + ".2.part", "C:\\Windows\\System32\\kept.dll",
                          false, kSomeUser);
       },
       true,
       [this] {
         EXPECT_EQ(Files().Contents(std::string(kExe) + ".1.part"), Bytes("planted"));
         EXPECT_TRUE(Files().IsLink(std::string(kExe) + ".2.part"));
         EXPECT_EQ(Files().Contents(kExe), kClient);
       }},
      {"links in the client's and the log's places are replaced and deleted, not followed",
       [&] {
         Files().SeedFile(kept, "system file");
         Files().SeedDirectory(kFolder);
         Files().SeedLink(kExe, kept, false, "S-1-5-32-544");
         Files().SeedLink(log, kept, false, "S-1-5-32-544");
       },
       true,
       [&] {
         EXPECT_FALSE(Files().IsLink(kExe));
         EXPECT_EQ(Files().Contents(kExe), kClient);
         EXPECT_FALSE(Files().FileExists(log));
         EXPECT_EQ(Files().Contents(kept), Bytes("system file"));
       }},
      {"files written where the folder would pass users Modify get a list of their own",
       [this] {
         Files().SeedDirectory(kFolder);
         platform::FolderAccess own = platform::sim::SimFiles::ProgramFilesAccess();
         own.entries.push_back({"S-1-5-32-545", platform::access::kFileModify,
                                platform::ace::kObjectInherit | platform::ace::kInheritOnly});
         Files().SetOwnAccess(kFolder, own);
       },
       true,
       [this] {
         EXPECT_TRUE(Files().HasProtectedList(kExe));
         EXPECT_TRUE(Files().HasProtectedList(kReadme));
         EXPECT_GE(Sim().journal().Find("files.WriteProtectedFile " + std::string(kExe)), 0);
       }},
      {"the previous installation's folder that a user owns is made safe first",
       [&] {
         previous_install();
         Files().SeedFile(log, "old events");
         Files().SeedLink(std::string(kExe) + ".77-1.part", kept, false, kSomeUser);
         Files().SetOwner(kFolder, kSomeUser);
         platform::FolderAccess open = platform::sim::SimFiles::ProgramFilesAccess();
         open.entries.push_back({"S-1-5-11", platform::access::kFileModify, platform::ace::kPassedOn});
         Files().SetOwnAccess(kFolder, open);
       },
       true,
       [this] {
         EXPECT_EQ(Files().Owner(kFolder), "S-1-5-32-544");
         platform::FolderAccess access;
         ASSERT_EQ(Files().QueryAccess(kFolder, access), 0u);
         EXPECT_EQ(access.entries, platform::sim::SimFiles::ProgramFilesAccess().entries);
         const int secured = Sim().journal().Find("files.SecureDirectory " + std::string(kFolder));
         ASSERT_GE(secured, 0);
         EXPECT_LT(secured, Sim().journal().Find("files.WriteFile " + std::string(kExe)));
         EXPECT_EQ(List(kFolder), (std::vector<std::string>{"QVR20.exe", "Readme.txt"}))
             << "the planted link and the old log are gone";
       }},
      {"a folder that users may change is never written, although the page took it",
       [this] {
         Files().SeedDirectory(kFolder);
         Files().SetOwner(kFolder, kSomeUser);
       },
       false,
       [this] {
         EXPECT_EQ(Sim().journal().Find("files.Write"), -1);
         EXPECT_EQ(Sim().journal().Find("files.Secure"), -1);
       }},
      {"the previous installation's folder holding a file of someone else's is not taken over",
       [&] {
         previous_install();
         Files().SeedFile(std::string(kFolder) + "\\version.dll", "planted");
         Files().SetOwner(kFolder, kSomeUser);
       },
       false,
       [this] {
         EXPECT_EQ(Files().Owner(kFolder), kSomeUser);
         EXPECT_EQ(Files().Contents(kExe), Bytes("old client"));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    row.setup();
    EXPECT_EQ(Install(), row.installs);
    EXPECT_EQ(Uninstall("DisplayIcon").has_value() && Files().Contents(kExe) == kClient,
              row.installs);
    row.check();
  }
}

}  // namespace
