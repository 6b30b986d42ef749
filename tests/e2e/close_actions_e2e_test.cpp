// Finishing from the Copy Files page starts the installed client and opens
// its readme, on the real system: the client's window appears, and the
// readme reaches the program registered for text files (a recorder here).
// The installer runs elevated, and both are started by the desktop's shell
// (explorer.exe), not by the installer: under Wine that shell is elevated
// too, so the test shows the way taken, not the rights the client ends with.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "client/contract.h"
#include "platform/win32/owned.h"
#include "tests/e2e/automation.h"
#include "tests/support/parent_process.h"

namespace {

const std::string kFolder = "C:\\Program Files\\Orvex";
// The window of the client that the installer carries.
const std::string kClientCaption = std::string(qvr::kCaptionPrefix) + "v2.2.1";
const char* const kTxtClass = "Software\\Classes\\.txt";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string QueryDefault(const char* key) {
  char value[256] = {};
  LONG size = sizeof value;
  return RegQueryValueA(HKEY_LOCAL_MACHINE, key, value, &size) == ERROR_SUCCESS ? value : "";
}

void SetDefault(const std::string& key, const std::string& value) {
  RegSetValueA(HKEY_LOCAL_MACHINE, key.c_str(), REG_SZ, value.c_str(),
               static_cast<DWORD>(value.size()));
}

class CloseActionsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = e2e::ProgramFolder();
    opened_log_ = bin_ + "\\opened.txt";
    DeleteFileA(opened_log_.c_str());
    DeleteFileA((bin_ + "\\opened_by.txt").c_str());
    // Text files open with the recorder, for this test only (the shell reads
    // associations from the machine's classes).
    saved_txt_class_ = QueryDefault(kTxtClass);
    SetDefault(kTxtClass, "QvrRecordedText");
    SetDefault("Software\\Classes\\QvrRecordedText\\shell\\open\\command",
               "\"" + bin_ + "\\open_recorder.exe\" \"%1\"");
    // An installed client, as the install step leaves it.
    CreateDirectoryA(kFolder.c_str(), nullptr);
    const std::string exe = std::string("\\") + qvr::kClientExe;
    ASSERT_TRUE(CopyFileA((bin_ + "\\..\\client" + exe).c_str(), (kFolder + exe).c_str(), FALSE));
    std::ofstream(kFolder + "\\" + qvr::kReadmeFile) << "readme\r\n";
  }
  void TearDown() override {
    // Every client the test started (a fault may have started two), each
    // until its process has ended: a client still exiting holds its file,
    // which the next test replaces.
    while (HWND client = FindWindowA(qvr::kWindowClass, kClientCaption.c_str())) {
      DWORD pid = 0;
      GetWindowThreadProcessId(client, &pid);
      const platform::win32::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(client, qvr::kShutdownMessage, 0, 0, SMTO_NORMAL, 5000, &ignored);
      if (process) WaitForSingleObject(process.Get(), 10000);
      for (int i = 0; i < 50 && IsWindow(client); ++i) Sleep(100);
      if (IsWindow(client)) break;
    }
    SetDefault(kTxtClass, saved_txt_class_);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Classes\\QvrRecordedText");
    // The install ran: its files, links, entry and settings go too.
    e2e::RemoveInstallation();
  }
  std::string bin_, opened_log_, saved_txt_class_;
};

HWND WaitForWindow(const char* cls, const char* caption, DWORD timeout_ms) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
    if (HWND h = FindWindowA(cls, caption)) return h;
    Sleep(100);
  }
  return nullptr;
}

BOOL CALLBACK CountClientWindow(HWND window, LPARAM count) {
  char name[32] = {};
  char caption[64] = {};
  ::GetClassNameA(window, name, sizeof name);
  ::GetWindowTextA(window, caption, sizeof caption);
  if (lstrcmpiA(name, qvr::kWindowClass) == 0 && kClientCaption == caption) {
    ++*reinterpret_cast<int*>(count);
  }
  return TRUE;
}

int ClientWindows() {
  int count = 0;
  ::EnumWindows(CountClientWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Walks to the Copy Files page over the existing folder; with
// `click_during_install`, Next (disabled then) is clicked once more while the
// install runs. Then Finish, and the client and the readme are counted: a
// second of each would come within a second of the first, so the count is
// taken only after a bounded wait beyond the first.
void FinishAndCount(const std::string& bin, const std::string& opened_log,
                    bool click_during_install) {
  e2e::Installer w(bin + "\\OrvexSetup.exe", "Installing Orvex QVR v2.2.1");
  ASSERT_TRUE(w.started());
  w.Click("Button1");
  w.Click("Button1");
  HWND question = w.WaitDialog("Orvex QVR Installer");  // the folder exists
  ASSERT_NE(question, nullptr);
  e2e::Installer::Press(question, IDYES);
  ASSERT_TRUE(w.WaitVisible("TabSheet4", true));
  w.Click("Button1");  // from Changes to Copy Files, which installs
  if (click_during_install) w.Click("Button1");
  ASSERT_TRUE(w.WaitInstallEnded());
  w.Click("Button1");  // Finish from the last page
  EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));

  HWND client = WaitForWindow(qvr::kWindowClass, kClientCaption.c_str(), 10000);
  EXPECT_NE(client, nullptr) << "the client did not start";
  for (int i = 0; i < 100 && ReadAll(opened_log).empty(); ++i) Sleep(100);
  Sleep(3000);
  EXPECT_EQ(ReadAll(opened_log), kFolder + "\\" + qvr::kReadmeFile + "\n");
  EXPECT_EQ(ClientWindows(), 1);

  // Started by the desktop's shell, not by the installer.
  if (client != nullptr) {
    DWORD pid = 0;
    GetWindowThreadProcessId(client, &pid);
    const std::string parent = test_support::ParentOf(pid).image;
    EXPECT_EQ(lstrcmpiA(parent.c_str(), "explorer.exe"), 0) << "the client's parent: " << parent;
  }
  const std::string opened_by = ReadAll(opened_log.substr(0, opened_log.rfind('\\')) + "\\opened_by.txt");
  EXPECT_EQ(lstrcmpiA(opened_by.c_str(), "explorer.exe\n"), 0) << "the readme's viewer's parent: " << opened_by;
}

TEST_F(CloseActionsE2e, FinishStartsTheClientAndOpensTheReadmeOnce) {
  FinishAndCount(bin_, opened_log_, false);
}

TEST_F(CloseActionsE2e, AClickOnNextDuringTheInstallThenFinishActsOnce) {
  FinishAndCount(bin_, opened_log_, true);
}

TEST_F(CloseActionsE2e, CancelFromAnEarlierPageStartsNothing) {
  e2e::Installer w(bin_ + "\\OrvexSetup.exe", "Installing Orvex QVR v2.2.1");
  ASSERT_TRUE(w.started());
  w.Click("Button1");
  w.Click("Button2");
  HWND box = w.WaitDialog("Confirm");
  ASSERT_NE(box, nullptr);
  e2e::Installer::Press(box, IDYES);
  EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));
  Sleep(1000);
  EXPECT_EQ(FindWindowA(qvr::kWindowClass, nullptr), nullptr);
  EXPECT_EQ(ReadAll(opened_log_), "");
}

}  // namespace
