// InstallFiles on the real API under Wine: the payload this program carries
// lands byte for byte in a folder of the prefix, the program group is read
// back through the shell's link object, the uninstall entry through the
// registry; and a client file that another program holds open is left as it
// was.
#include <memory>
#include <string>
#include <vector>

#include "client_support.h"
#include "globals/globals.h"
#include "platform/win32/win32_platform.h"
#include "shell_link_reader.h"
#include "tests/support/text_width.h"
#include "toolkit/application.h"
#include "toolkit/registry_key.h"
#include "wizard/unit1.h"

namespace {

using client_test::FileNames;
using client_test::FromBuild;
using client_test::ReadAll;
using client_test::ScratchFolder;
using client_test::UniqueHandle;
using client_test::UniqueHkey;

constexpr char kMachineSettings[] = "SOFTWARE\\Brastow\\QVR";
const std::string kSite = std::string("https://") + QVR_VENDOR_HOST;

toolkit::Application& App() { return toolkit::Application::Instance(); }

struct Value {
  DWORD type = REG_NONE;
  std::string text;
  bool found = false;
};
Value ReadValue(HKEY root, const char* path, const char* name) {
  Value v;
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(root, path, 0, KEY_READ, &raw) != ERROR_SUCCESS) return v;
  UniqueHkey key(raw);
  char data[1024] = {};
  DWORD size = sizeof data - 1;
  if (::RegQueryValueExA(key.Get(), name, nullptr, &v.type, reinterpret_cast<BYTE*>(data), &size) !=
      ERROR_SUCCESS)
    return v;
  v.found = true;
  v.text.assign(data, size > 0 && data[size - 1] == '\0' ? size - 1 : size);
  return v;
}

void DeleteValue(HKEY root, const char* path, const char* name) {
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(root, path, 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) return;
  UniqueHkey key(raw);
  ::RegDeleteValueA(key.Get(), name);
}

// Removes a folder with the files in it (no subfolders expected).
void RemoveFolder(const std::string& dir) {
  for (const std::string& name : FileNames(dir)) ::DeleteFileA((dir + "\\" + name).c_str());
  ::RemoveDirectoryA(dir.c_str());
}

class InstallFilesWine : public ::testing::Test {
 protected:
  void SetUp() override {
    // A platform of its own per case: its application window (the task-bar
    // button the title makes) goes with it, and no later test in this
    // program finds it still listed.
    real_ = std::make_unique<platform::win32::Win32Platform>();
    platform::SetCurrent(real_.get());
    App().Reset();
    App().SetTitle("Orvex QVR Installer");
    App().Initialize();
    // Asking the shell first makes sure the per-user folder list is filled
    // in, as it always is on a Windows that has been logged on to.
    group_ = client_test::ProgramsFolder() + "\\Orvex";
    CleanMachine();
    GlobalsStartup();
    form_ = std::make_unique<TOrvexInstaller>();
    folder_ = scratch_.File("Orvex");
    form_->DirectoryEdit1.SetText(folder_);
  }
  void TearDown() override {
    form_.reset();
    GlobalsShutdown();
    App().Finalize();
    App().Reset();
    CleanMachine();
    RemoveFolder(folder_);
    platform::SetCurrent(nullptr);
    real_.reset();
  }
  // What an install leaves outside the scratch folder.
  void CleanMachine() {
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, client_test::kUninstallKey);
    DeleteValue(HKEY_LOCAL_MACHINE, kMachineSettings, "TrayPassword");
    for (const char* link : {"Orvex QVR.lnk", "Readme.lnk", "Uninstall Orvex QVR.lnk"})
      ::DeleteFileA((group_ + "\\" + link).c_str());
    ::RemoveDirectoryA(group_.c_str());
  }
  std::string In(const char* name) const { return folder_ + "\\" + name; }

  std::unique_ptr<platform::win32::Win32Platform> real_;
  ScratchFolder scratch_;
  std::string folder_;
  std::string group_;
  std::unique_ptr<TOrvexInstaller> form_;
};

TEST_F(InstallFilesWine, InstallsThePayloadTheProgramGroupAndTheUninstallEntry) {
  // An administrator's settings key is the machine-wide one.
  ASSERT_EQ(TheGlobals->Registry->RootKey(), platform::RegRoot::kLocalMachine);
  TheGlobals->Registry->WriteString("DisplaySplash", "0");

  ASSERT_TRUE(form_->InstallFiles());

  const std::string client = ReadAll(FromBuild(QVR_TEST_PAYLOAD_CLIENT));
  const std::string readme = ReadAll(FromBuild(QVR_TEST_PAYLOAD_README));
  ASSERT_GT(client.size(), 1000u);
  ASSERT_FALSE(readme.empty());
  EXPECT_TRUE(ReadAll(In("QVR20.exe")) == client) << "the client differs from the payload";
  EXPECT_EQ(ReadAll(In("Readme.txt")), readme);
  EXPECT_EQ(FileNames(folder_), (std::vector<std::string>{"QVR20.exe", "Readme.txt"}));

  struct Link {
    const char* file;
    std::string target;
    const char* description;
    const char* arguments;
    const char* icon;
    int icon_index;
  };
  const Link links[] = {
      {"Orvex QVR.lnk", In("QVR20.exe"), "Run Orvex QVR", "", "", 0},
      {"Readme.lnk", In("Readme.txt"), "View Orvex QVR Readme", "", "", 0},
      {"Uninstall Orvex QVR.lnk", In("QVR20.exe"), "Uninstall Orvex QVR", "-uninstall",
       "shell32.dll", 32},
  };
  for (const Link& link : links) {
    SCOPED_TRACE(link.file);
    const link_test::LinkFields f = link_test::ReadLink(group_ + "\\" + link.file);
    EXPECT_EQ(f.path, link.target);
    EXPECT_EQ(f.description, link.description);
    EXPECT_EQ(f.arguments, link.arguments);
    EXPECT_EQ(f.icon, link.icon);
    EXPECT_EQ(f.icon_index, link.icon_index);
  }

  struct Entry {
    const char* name;
    std::string text;
  };
  const Entry entries[] = {
      {"DisplayIcon", In("QVR20.exe")},
      {"DisplayName", "OrvexNet QVR (remove only)"},
      {"DisplayVersion", ClientVersion},
      {"HelpLink", kSite + "/qvr/help/"},
      {"Publisher", "Brastow & OrvexNet"},
      {"UninstallString", "\"" + In("QVR20.exe") + "\" -uninstall"},
      {"URLInfoAbout", kSite + "/"},
      {"URLUpdateInfo", kSite + "/downloads.php"},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    const Value v = ReadValue(HKEY_LOCAL_MACHINE, client_test::kUninstallKey, entry.name);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(v.text, entry.text);
  }
  const Value password = ReadValue(HKEY_LOCAL_MACHINE, kMachineSettings, "TrayPassword");
  EXPECT_EQ(password.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(password.text, QVR_DEFAULT_TRAY_PASSWORD);
  EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kMachineSettings, "DisplaySplash").found);
}

// The status texts of the Copy Files page, made bold as their steps make
// them, are as wide as their bold text in the real font, read back from the
// windows; their left edges stay where the layout put them.
TEST_F(InstallFilesWine, BoldStatusTextsAreAsWideAsTheirText) {
  struct Row {
    toolkit::Label& label;
    const char* text;
  };
  const Row rows[] = {{form_->Label9, "Shutting down old version..."},
                      {form_->Label4, "Extracting Files..."},
                      {form_->Label5, "Creating Program Group..."}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto window = reinterpret_cast<HWND>(
        platform::Current().ui().NativeHandle(row.label.Widget()));
    ASSERT_NE(window, nullptr);
    const int left = row.label.Left();
    row.label.SetFontBold(true);
    const int needed = test_support::TextWidth(row.text, "MS Sans Serif", 11, true);
    ASSERT_GT(needed, 0);
    RECT r{};
    ASSERT_TRUE(::GetWindowRect(window, &r));
    EXPECT_GE(r.right - r.left, needed) << "the bold text is cut";
    EXPECT_EQ(row.label.Left(), left);
    row.label.SetFontBold(false);
    ASSERT_TRUE(::GetWindowRect(window, &r));
    EXPECT_GE(r.right - r.left, test_support::TextWidth(row.text, "MS Sans Serif", 11, false));
    EXPECT_LT(r.right - r.left, needed) << "normal again, it follows the normal text";
  }
}

TEST_F(InstallFilesWine, AClientFileHeldOpenByAnotherProgramStaysAsItWas) {
  ASSERT_TRUE(::CreateDirectoryA(folder_.c_str(), nullptr));
  const std::string old_client = "MZ the old client, still in use";
  client_test::WriteAll(In("QVR20.exe"), old_client);

  // Names private to this run, so a holder left over from another cannot
  // answer for this one.
  const std::string suffix = std::to_string(::GetCurrentProcessId());
  const std::string ready_name = "qvr-holder-ready-" + suffix;
  const std::string release_name = "qvr-holder-release-" + suffix;
  UniqueHandle ready(::CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str()));
  UniqueHandle release(::CreateEventA(nullptr, TRUE, FALSE, release_name.c_str()));
  ASSERT_TRUE(ready && release);
  {
    client_test::Process holder(client_test::Quoted(FromBuild(QVR_TEST_FILE_HOLDER_EXE)) + " " +
                                client_test::Quoted(In("QVR20.exe")) + " " + ready_name + " " +
                                release_name);
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(::WaitForSingleObject(ready.Get(), 15000), WAIT_OBJECT_0) << "the holder did not start";

    EXPECT_FALSE(form_->InstallFiles());

    ::SetEvent(release.Get());
    EXPECT_EQ(holder.WaitExit(15000), 0u);
  }
  EXPECT_EQ(ReadAll(In("QVR20.exe")), old_client);
  EXPECT_EQ(FileNames(folder_), std::vector<std::string>{"QVR20.exe"})
      << "a temporary file was left beside the client";
  EXPECT_FALSE(client_test::KeyExists(HKEY_LOCAL_MACHINE, client_test::kUninstallKey));
}

}  // namespace
