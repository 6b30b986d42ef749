// Bad input from the machine, through whole runs of the installer: registry
// values of the wrong type or size where it reads a folder, a version, a
// shell folder or the tray password, and a payload missing from the
// program or damaged in it. Each ends in a stated state: the message the program gives (the
// registry's own error, the failure message, the folder's reason), no
// crash, and nothing half-written (no temporary file, no file that is a
// piece, no uninstall entry that mixes two installs, a password never
// replaced).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/contract.h"
#include "platform/sim/sim_platform.h"
#include "tests/support/lzma_pack.h"
#include "tests/unit/installer_machine.h"
#include "tests/unit/whole_run.h"

namespace {

using platform::RegRoot;
using platform::ValueType;
using Bytes = std::vector<std::uint8_t>;

constexpr char kSystemKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kDefaultFolder[] = "C:\\Program Files\\Orvex";
constexpr char kGroup[] = "C:\\Users\\user\\Start Menu\\Programs\\Orvex";

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }
const Bytes kClient = Of("MZ client v2.2.1");
const Bytes kReadme = Of("Readme\r\n");
const Bytes kDword = {0x15, 0x02, 0x00, 0x00};
const Bytes kBinary = {0x43, 0x3A, 0x00, 0xFF, 0x80};

// 64 KiB of text that reads as a path below C:\, with its zero.
Bytes Huge(std::string_view tail) {
  std::string text = "C:\\";
  while (text.size() < 65536 - tail.size() - 1) text += text.size() % 100 == 0 ? '\\' : 'x';
  text += tail;
  Bytes bytes = Of(text);
  bytes.push_back(0);
  return bytes;
}

using test_support::PackLzma;

// Packed payloads that must not decode: one bit changed in the middle of the
// stream, the second half gone, the CRC of the decoded bytes changed.
Bytes Damaged(Bytes packed) {
  packed[13 + (packed.size() - 17) / 2] ^= 0x10;
  return packed;
}
Bytes CutShort(Bytes packed) {
  packed.resize(packed.size() / 2);
  return packed;
}
Bytes WrongCrc(Bytes packed) {
  packed.back() ^= 0x01;
  return packed;
}

struct Machine : InstallerMachine {
  Machine() : InstallerMachine(kClient, kReadme) { sim.sim_security().SetAdministrator(true); }
  void Value(RegRoot root, const char* key, const char* name, ValueType type, const Bytes& data) {
    sim.sim_registry().SeedValue(root, key, name, type, data);
  }
  void Uninstall(const char* name, ValueType type, const Bytes& data) {
    Value(RegRoot::kLocalMachine, qvr::kUninstallKey, name, type, data);
  }
};

struct Row {
  const char* name;
  std::function<void(Machine&)> setup;
  const char* outcome;      // whole_run::Outcome::outcome
  const char* message;      // a part of the first box's text; "" for none
  const char* folder;       // where the client ends up; nullptr: nowhere
};

TEST(BadInput, EveryBadValueAndAMissingPayloadEndInAStatedState) {
  const auto sz = ValueType::kString;
  const Row rows[] = {
      // Where the previous install is.
      {"DisplayIcon a DWORD", [&](Machine& m) { m.Uninstall("DisplayIcon", ValueType::kDword, kDword); },
       "finished after error", "Invalid data type for 'DisplayIcon'", kDefaultFolder},
      {"DisplayIcon binary", [&](Machine& m) { m.Uninstall("DisplayIcon", ValueType::kBinary, kBinary); },
       "finished after error", "Invalid data type for 'DisplayIcon'", kDefaultFolder},
      {"DisplayIcon 64 KiB", [&](Machine& m) { m.Uninstall("DisplayIcon", sz, Huge("\\QVR20.exe")); },
       "waits after warning+warning", "too long", nullptr},
      {"DisplayIcon without its zero", [&](Machine& m) { m.sim.sim_files().SeedDirectory("C:\\Tools"); m.Uninstall("DisplayIcon", sz, Of("C:\\Tools\\Orvex\\QVR20.exe")); },
       "finished", "", "C:\\Tools\\Orvex"},
      {"DisplayIcon a bare name", [&](Machine& m) { m.Uninstall("DisplayIcon", sz, Of("QVR20.exe")); },
       "waits after warning+warning", "Please enter the folder", nullptr},
      // The version of the previous install.
      {"DisplayVersion a DWORD", [&](Machine& m) { m.Uninstall("DisplayVersion", ValueType::kDword, kDword); },
       "waits after error", "Invalid data type for 'DisplayVersion'", nullptr},
      {"DisplayVersion binary", [&](Machine& m) { m.Uninstall("DisplayVersion", ValueType::kBinary, kBinary); },
       "waits after error", "Invalid data type for 'DisplayVersion'", nullptr},
      {"DisplayVersion 64 KiB", [&](Machine& m) { m.Uninstall("DisplayVersion", sz, Huge("v2.1.6")); },
       "finished", "", kDefaultFolder},
      {"DisplayVersion without its zero", [&](Machine& m) { m.Uninstall("DisplayVersion", sz, Of("v2.1.6")); },
       "finished", "", kDefaultFolder},
      {"DisplayVersion empty", [&](Machine& m) { m.Uninstall("DisplayVersion", sz, Of(std::string_view("", 1))); },
       "finished", "", kDefaultFolder},
      {"DisplayVersion without data", [&](Machine& m) { m.Uninstall("DisplayVersion", sz, {}); },
       "finished", "", kDefaultFolder},
      // The system's program files folder.
      {"ProgramFilesDir a DWORD", [&](Machine& m) { m.Value(RegRoot::kLocalMachine, kSystemKey, "ProgramFilesDir", ValueType::kDword, kDword); },
       "finished after error", "Invalid data type for 'ProgramFilesDir'", kDefaultFolder},
      {"ProgramFilesDir binary", [&](Machine& m) { m.Value(RegRoot::kLocalMachine, kSystemKey, "ProgramFilesDir", ValueType::kBinary, kBinary); },
       "finished after error", "Invalid data type for 'ProgramFilesDir'", kDefaultFolder},
      {"ProgramFilesDir 64 KiB", [&](Machine& m) { m.Value(RegRoot::kLocalMachine, kSystemKey, "ProgramFilesDir", sz, Huge("")); },
       "waits after warning+warning", "too long", nullptr},
      {"ProgramFilesDir without its zero", [&](Machine& m) { m.sim.sim_files().SeedDirectory("C:\\Apps"); m.Value(RegRoot::kLocalMachine, kSystemKey, "ProgramFilesDir", sz, Of("C:\\Apps")); },
       "finished", "", "C:\\Apps\\Orvex"},
      // The user's Start-menu programs folder.
      {"Programs a DWORD", [&](Machine& m) { m.Value(RegRoot::kCurrentUser, kShellFolders, "Programs", ValueType::kDword, kDword); },
       "waits after error", "Invalid data type for 'Programs'", kDefaultFolder},
      {"Programs binary", [&](Machine& m) { m.Value(RegRoot::kCurrentUser, kShellFolders, "Programs", ValueType::kBinary, kBinary); },
       "waits after error", "Invalid data type for 'Programs'", kDefaultFolder},
      {"Programs 64 KiB", [&](Machine& m) { m.Value(RegRoot::kCurrentUser, kShellFolders, "Programs", sz, Huge("")); },
       "finished", "", kDefaultFolder},
      {"Programs without its zero", [&](Machine& m) { m.Value(RegRoot::kCurrentUser, kShellFolders, "Programs", sz, Of("C:\\Users\\user\\Start Menu\\Programs")); },
       "finished", "", kDefaultFolder},
      // The client's tray password: never replaced, whatever it holds.
      {"TrayPassword a DWORD", [&](Machine& m) { m.Value(RegRoot::kLocalMachine, qvr::kMachineSettingsKey, "TrayPassword", ValueType::kDword, kDword); },
       "finished", "", kDefaultFolder},
      {"TrayPassword binary", [&](Machine& m) { m.Value(RegRoot::kLocalMachine, qvr::kMachineSettingsKey, "TrayPassword", ValueType::kBinary, kBinary); },
       "finished", "", kDefaultFolder},
      {"TrayPassword 64 KiB", [&](Machine& m) { m.Value(RegRoot::kLocalMachine, qvr::kMachineSettingsKey, "TrayPassword", sz, Huge("")); },
       "finished", "", kDefaultFolder},
      {"TrayPassword without its zero", [&](Machine& m) { m.Value(RegRoot::kLocalMachine, qvr::kMachineSettingsKey, "TrayPassword", sz, Of("secret")); },
       "finished", "", kDefaultFolder},
      // The payload the program carries.
      {"no client resource", [&](Machine& m) { m.sim.sim_resources().RemoveResource("QVR", "DATA"); },
       "ended after message+question", "There was an error installing the Orvex QVR.", nullptr},
      // Both files are read before either is written: nothing is.
      {"no readme resource", [&](Machine& m) { m.sim.sim_resources().RemoveResource("README", "DATA"); },
       "ended after message+question", "There was an error installing the Orvex QVR.", nullptr},
      // A packed payload that does not decode: damaged in the middle of its
      // stream, cut short, or its readme's CRC changed.
      {"client resource damaged", [&](Machine& m) { m.sim.sim_resources().AddResource("QVR", "DATA", Damaged(PackLzma(kClient))); },
       "ended after message+question", "There was an error installing the Orvex QVR.", nullptr},
      {"client resource cut short", [&](Machine& m) { m.sim.sim_resources().AddResource("QVR", "DATA", CutShort(PackLzma(kClient))); },
       "ended after message+question", "There was an error installing the Orvex QVR.", nullptr},
      {"readme resource with a wrong CRC", [&](Machine& m) { m.sim.sim_resources().AddResource("README", "DATA", WrongCrc(PackLzma(kReadme))); },
       "ended after message+question", "There was an error installing the Orvex QVR.", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine m;
    row.setup(m);
    const std::optional<platform::sim::SimValue> password = m.sim.sim_registry().GetValue(
        RegRoot::kLocalMachine, qvr::kMachineSettingsKey, "TrayPassword");
    const whole_run::Outcome run = whole_run::Run(m);
    EXPECT_EQ(run.outcome, row.outcome);
    if (*row.message != '\0') {
      ASSERT_FALSE(run.texts.empty());
      EXPECT_NE(run.texts[0].find(row.message), std::string::npos) << run.texts[0];
    }

    auto& files = m.sim.sim_files();
    const std::string folder = m.form->InstallFolder();
    if (row.folder != nullptr) {
      EXPECT_EQ(folder, row.folder);
      EXPECT_EQ(files.Contents(folder + "\\QVR20.exe"), kClient);
    } else {
      EXPECT_FALSE(files.FileExists(folder + "\\QVR20.exe"));
    }
    // Whole files only, nothing beside them.
    for (const std::string& dir : {folder, std::string(kGroup)}) {
      for (const std::string& name : files.List(dir)) {
        EXPECT_TRUE(name == "QVR20.exe" || name == "Readme.txt" || name.ends_with(".lnk"))
            << "left in " << dir << ": " << name;
      }
    }
    const auto readme = files.Contents(folder + "\\Readme.txt");
    EXPECT_TRUE(!readme || readme == kReadme);
    // The uninstall entry is the new one whenever Finish was offered, and
    // names the client it installed.
    const auto icon = m.sim.sim_registry().GetString(RegRoot::kLocalMachine, qvr::kUninstallKey,
                                                     "DisplayIcon");
    const auto version = m.sim.sim_registry().GetString(RegRoot::kLocalMachine,
                                                        qvr::kUninstallKey, "DisplayVersion");
    if (run.finish) {
      EXPECT_EQ(icon, folder + "\\QVR20.exe");
      EXPECT_EQ(version, ClientVersion);
    } else {
      EXPECT_NE(version, ClientVersion);
    }
    // A password that was there is never replaced, whatever its type.
    if (password) {
      const auto now = m.sim.sim_registry().GetValue(RegRoot::kLocalMachine,
                                                     qvr::kMachineSettingsKey, "TrayPassword");
      ASSERT_TRUE(now.has_value());
      EXPECT_EQ(now->type, password->type);
      EXPECT_EQ(now->data, password->data);
    }
  }
}

}  // namespace
