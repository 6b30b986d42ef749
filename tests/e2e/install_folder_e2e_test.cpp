// The Installer Setup page's folder in the real installer under Wine: the
// folder it proposes from the real registry, the real folder browser opened
// by the button and by Alt+Down, and files dropped on the folder edit.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "client/contract.h"
#include "tests/e2e/automation.h"
#include "tests/support/drop_files.h"

namespace {

const std::string kCaption = "Installing Orvex QVR v2.2.1";
const std::string kPrompt = "Please select the directory you wish to install the Orvex QVR into.";
constexpr int kIdOk = 1, kIdCancel = 2;

// A previous installation in a folder of its own, and one more folder to pick.
const std::string kTools = "C:\\QvrE2e";
const std::string kPrevious = kTools + "\\Orvex";
const std::string kApps = kTools + "\\Apps";
const std::string kNotes = kApps + "\\notes.txt";

std::string ShotPath(const std::string& name) {
  const std::string dir = e2e::ProgramFolder() + "\\..\\e2e-shots";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\" + name + ".bmp";
}

void SetDisplayIcon(DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, qvr::kUninstallKey, 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  EXPECT_EQ(ERROR_SUCCESS,
            RegSetValueExA(key, "DisplayIcon", 0, type, static_cast<const BYTE*>(data), size));
  RegCloseKey(key);
}

// Any text in the dialog equal to `text` (the browser shows its prompt in a
// static control above the folder tree).
struct TextSearch {
  const std::string* text;
  bool found;
};

// A named callback, not a lambda: on x86 the system calls it as stdcall.
BOOL CALLBACK MatchText(HWND child, LPARAM lp) {
  auto* s = reinterpret_cast<TextSearch*>(lp);
  char buffer[512] = {};
  GetWindowTextA(child, buffer, sizeof buffer);
  if (IsWindowVisible(child) && *s->text == buffer) s->found = true;
  return !s->found;
}

bool ShowsText(HWND dialog, const std::string& text) {
  TextSearch search{&text, false};
  EnumChildWindows(dialog, MatchText, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A drop from the shell: the shell's block placed in the installer's own
// memory, then WM_DROPFILES posted to the edit. A drop handle is only valid
// in the receiving process; Windows' shell moves the block there, Wine
// passes a posted handle on unchanged, so the test puts it there itself. The
// installer releases it as after any drop; GlobalFree cannot take this page
// into the heap and leaves it, which costs the short-lived process a page.
bool Drop(const e2e::Installer& w, HWND target, const std::vector<std::string>& paths) {
  const std::vector<unsigned char> block = test_support::DropFilesBlock(paths);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, w.process_id());
  if (process == nullptr) return false;
  void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  SIZE_T written = 0;
  const bool placed = remote != nullptr &&
                      WriteProcessMemory(process, remote, block.data(), block.size(), &written) &&
                      written == block.size();
  CloseHandle(process);
  if (!placed) return false;
  return PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != FALSE;
}

class InstallFolderE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryA(kTools.c_str(), nullptr);
    CreateDirectoryA(kPrevious.c_str(), nullptr);
    CreateDirectoryA(kApps.c_str(), nullptr);
    HANDLE notes = CreateFileA(kNotes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(notes, INVALID_HANDLE_VALUE);
    CloseHandle(notes);
  }
  void TearDown() override {
    installer_.reset();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, qvr::kUninstallKey);
    DeleteFileA(kNotes.c_str());
    RemoveDirectoryA(kApps.c_str());
    RemoveDirectoryA(kPrevious.c_str());
    RemoveDirectoryA(kTools.c_str());
  }
  // Starts the installer and goes on to the Installer Setup page.
  e2e::Installer& StartOnInstallerSetup() {
    installer_ = std::make_unique<e2e::Installer>(e2e::ProgramFolder() + "\\OrvexSetup.exe",
                                                  kCaption);
    EXPECT_TRUE(installer_->started()) << "no window captioned " << kCaption;
    installer_->Click("Button1");
    EXPECT_TRUE(installer_->WaitVisible("TabSheet2", true));
    return *installer_;
  }
  std::unique_ptr<e2e::Installer> installer_;
};

TEST_F(InstallFolderE2e, ProposesThePreviousFolderAndBrowsesFromTheButtonAndAltDown) {
  const std::string icon = kPrevious + "\\" + qvr::kClientExe;
  SetDisplayIcon(REG_SZ, icon.c_str(), static_cast<DWORD>(icon.size() + 1));
  auto& w = StartOnInstallerSetup();
  ASSERT_TRUE(w.started());
  EXPECT_EQ(w.Text("DirectoryEdit1"), kPrevious);
  EXPECT_TRUE(w.Screenshot(ShotPath("2-installer-setup-previous-install")));

  struct Row {
    const char* name;
    bool alt_down;  // else the browse button
    std::string typed;
    bool accept;
    std::string expected;
  };
  const Row rows[] = {
      {"button, cancel", false, kPrevious, false, kPrevious},
      {"button, accept: below the picked folder", false, kApps, true, kApps + "\\Orvex"},
      {"Alt+Down, accept: already the brand folder", true, kPrevious, true, kPrevious},
      {"Alt+Down, cancel", true, kApps, false, kApps},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    w.SetText("DirectoryEdit1", row.typed);
    if (row.alt_down) {
      ASSERT_TRUE(w.FocusByClick("DirectoryEdit1"));
      w.AltKeyDown(VK_DOWN);
    } else {
      w.Click("DirectoryEdit1Button");
    }
    HWND browser = w.WaitDialog("Browse for Folder");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(ShowsText(browser, kPrompt));
    if (!row.alt_down && row.accept)
      EXPECT_TRUE(e2e::Installer::ScreenshotOf(browser, ShotPath("2c-browse-from-the-button")));
    Sleep(200);  // the browser selects its start folder once it shows
    e2e::Installer::Press(browser, row.accept ? kIdOk : kIdCancel);
    EXPECT_TRUE(w.WaitText("DirectoryEdit1", row.expected)) << w.Text("DirectoryEdit1");
    EXPECT_TRUE(w.WaitFocus(w.Control("DirectoryEdit1"))) << "the edit has the focus after the browser";
    EXPECT_EQ(w.WaitDialog("Browse for Folder", 300), nullptr);
  }
  EXPECT_TRUE(w.Visible("TabSheet2"));
  EXPECT_TRUE(w.Running());
}

TEST_F(InstallFolderE2e, DroppedFilesAndFoldersReplaceTheTextUnnormalised) {
#if defined(__i386__)
  // The x86 stage runs 32-bit Wine behind a user-mode emulator, where the
  // server cannot write into another process's memory, so the drop block
  // cannot be placed in the installer. The 64-bit stage runs this case; the
  // drop handling itself is the same code on both.
  GTEST_SKIP() << "cross-process memory writes need a native 32-bit Wine";
#endif
  auto& w = StartOnInstallerSetup();
  ASSERT_TRUE(w.started());
  HWND edit = w.Control("DirectoryEdit1");
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(GetWindowLongPtrA(edit, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "the shell offers no drop";
  EXPECT_TRUE(GetWindowLongPtrA(edit, GWL_STYLE) & ES_OEMCONVERT);

  struct Row {
    const char* name;
    std::vector<std::string> items;
    std::string expected;
  };
  const Row rows[] = {
      {"a file: its folder with a backslash", {kNotes}, kApps + "\\"},
      {"a folder, unchanged", {kApps}, kApps},
      {"the brand folder, unchanged", {kPrevious}, kPrevious},
      {"several: the first", {kTools, kNotes}, kTools},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    w.SetText("DirectoryEdit1", "X:\\Before");
    ASSERT_TRUE(Drop(w, edit, row.items));
    EXPECT_TRUE(w.WaitText("DirectoryEdit1", row.expected)) << w.Text("DirectoryEdit1");
  }
  EXPECT_EQ(w.WaitDialog("Browse for Folder", 300), nullptr) << "a drop opens no browser";
  EXPECT_TRUE(w.Running());
}

TEST_F(InstallFolderE2e, ADisplayIconOfAnotherTypeIsReportedAndThePageShowsAllTheSame) {
  const DWORD number = 1;
  SetDisplayIcon(REG_DWORD, &number, sizeof number);
  installer_ = std::make_unique<e2e::Installer>(e2e::ProgramFolder() + "\\OrvexSetup.exe",
                                                kCaption);
  auto& w = *installer_;
  ASSERT_TRUE(w.started());
  w.Click("Button1");
  HWND box = w.WaitDialog("Orvex QVR Installer");
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_EQ(e2e::Installer::DialogText(box), "Invalid data type for 'DisplayIcon'");
  e2e::Installer::Press(box, kIdOk);
  EXPECT_TRUE(w.WaitVisible("TabSheet1", false));
  EXPECT_TRUE(w.Visible("TabSheet2"));
  EXPECT_EQ(w.Text("DirectoryEdit1"), "C:\\Program Files\\Orvex") << "the text stays as it was";
}

// Folder texts that name no usable folder, typed and confirmed with Next in
// one run: each is refused with its reason in the installer's warning box,
// the page stays, and nothing of an install reaches the machine.
TEST_F(InstallFolderE2e, AFolderTextThatIsNoUsableFolderIsRefusedAndNothingIsWritten) {
  e2e::RemoveInstallation();
  const std::string full_path =
      "Please enter the full path of the folder, such as C:\\Program Files\\Orvex.";
  const std::string characters =
      "A folder name cannot contain any of these characters:  < > | \" * ? : /";
  const std::string blank_or_dot = "A folder name cannot end in a blank or a dot.";
  std::string long_text = "C:\\Orvex";
  while (long_text.size() < 300) long_text += long_text.size() % 50 == 0 ? '\\' : 'a';

  struct Row {
    const char* name;
    std::string text;
    std::string reason;
    std::string lands;  // where Windows would have put the folder; "" for nowhere to look
  };
  const Row rows[] = {
      {"empty", "", "Please enter the folder to install the Orvex QVR into.", ""},
      {"relative", "Orvex", full_path, ""},
      {"a bare drive", "C:",
       "The Orvex QVR cannot be installed into the root of a drive, where every user may change "
       "its files.  Please choose a folder below it, such as C:\\Orvex.",
       ""},
      {"a UNC path", "\\\\server\\share\\Orvex",
       "The Orvex QVR runs as a service from its folder, which must be on a drive of this "
       "computer.  Please choose a folder on a local drive, such as C:\\Program Files\\Orvex.",
       ""},
      {"300 characters", long_text,
       "The folder path is too long: it may have at most 222 characters.", "C:\\Orvex"},
      {"with <", "C:\\Or<vex", characters, ""},
      {"with |", "C:\\Or|vex", characters, ""},
      {"with *", "C:\\Or*vex", characters, ""},
      {"with ?", "C:\\Or?vex", characters, ""},
      {"a trailing dot", "C:\\Orvex.", blank_or_dot, "C:\\Orvex"},
      {"a trailing blank", "C:\\Orvex ", blank_or_dot, "C:\\Orvex"},
      // Wine reads /tmp (mode 1777) as a folder everyone may change.
      {"below a folder users may change", "Z:\\tmp\\QvrE2eNew\\Orvex",
       "Users other than administrators can change the folder Z:\\tmp.  The Orvex QVR runs as "
       "a service from its folder, so it cannot be installed there.  Please choose another "
       "folder, such as C:\\Program Files\\Orvex.",
       "Z:\\tmp\\QvrE2eNew"},
  };
  auto& w = StartOnInstallerSetup();
  ASSERT_TRUE(w.started());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    w.SetText("DirectoryEdit1", row.text);
    w.Click("Button1");
    HWND box = w.WaitDialog("Orvex QVR Installer");
    ASSERT_NE(box, nullptr) << "no refusal";
    EXPECT_EQ(e2e::Installer::DialogText(box), row.reason);
    if (row.text.rfind("Z:\\tmp\\", 0) == 0)
      EXPECT_TRUE(e2e::Installer::ScreenshotOf(box, ShotPath("2d-folder-users-may-change")));
    e2e::Installer::Press(box, kIdOk);
    EXPECT_EQ(w.WaitDialog("Orvex QVR Installer", 300), nullptr) << "a second box";
    EXPECT_TRUE(w.Visible("TabSheet2")) << "left the folder page";
    EXPECT_EQ(w.Text("DirectoryEdit1"), row.text) << "the text stays as typed";
    if (!row.lands.empty())
      EXPECT_EQ(GetFileAttributesA(row.lands.c_str()), INVALID_FILE_ATTRIBUTES) << row.lands;
  }
  EXPECT_TRUE(w.Running());
  EXPECT_EQ(GetFileAttributesA(e2e::DefaultInstallFolder().c_str()), INVALID_FILE_ATTRIBUTES);
  HKEY entry = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, qvr::kUninstallKey, 0, KEY_READ, &entry),
            ERROR_SUCCESS)
      << "an uninstall entry was written";
  if (entry != nullptr) RegCloseKey(entry);
}

}  // namespace
