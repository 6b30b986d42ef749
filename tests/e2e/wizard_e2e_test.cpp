// The real installer under Wine, driven from outside like a person would.
// Screenshots of every page land in <build>/e2e-shots for a look.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/automation.h"

namespace {

const std::string kCaption = "Installing Orvex QVR v2.2.1";
constexpr int kIdYes = 6, kIdNo = 7, kIdCancel = 2;

std::string InstallerPath() { return e2e::ProgramFolder() + "\\OrvexSetup.exe"; }

std::string ShotPath(const std::string& name) {
  const std::string dir = e2e::ProgramFolder() + "\\..\\e2e-shots";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\" + name + ".bmp";
}

const char* const kPages[] = {"TabSheet1", "TabSheet2", "TabSheet4", "TabSheet3"};

bool OnlyPageVisible(const e2e::Installer& w, const std::string& page) {
  for (const char* p : kPages) {
    if (w.Visible(p) != (page == p)) return false;
  }
  return true;
}

// Exactly one page is visible, and it is `page`: waited for with a bound,
// since a posted key or click is not known to be handled when the round trip
// that follows it returns (a sent message is served before posted ones).
void ExpectPage(const e2e::Installer& w, const std::string& page) {
  for (int i = 0; i < 100 && !OnlyPageVisible(w, page); ++i) Sleep(50);
  for (const char* p : kPages) EXPECT_EQ(w.Visible(p), page == p) << p << " while expecting " << page;
}

// What the task bar lists for a process: its visible top-level windows that
// have no owner and are not tool windows.
struct TaskBarSearch {
  DWORD pid;
  std::vector<HWND> found;
};

// A named CALLBACK function, not a lambda: on x86 a lambda converts only to a
// cdecl pointer, and EnumWindows calls stdcall.
BOOL CALLBACK CollectTaskBarWindow(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<TaskBarSearch*>(lp);
  DWORD owner_pid = 0;
  GetWindowThreadProcessId(h, &owner_pid);
  if (owner_pid == s->pid && IsWindowVisible(h) && GetWindow(h, GW_OWNER) == nullptr &&
      !(GetWindowLongPtrA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
    s->found.push_back(h);
  return TRUE;
}

std::vector<HWND> TaskBarWindowsOf(DWORD pid) {
  TaskBarSearch search{pid, {}};
  EnumWindows(CollectTaskBarWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class WizardE2e : public ::testing::Test {
 protected:
  void SetUp() override { e2e::RemoveInstallation(); }  // a fresh machine: no earlier install
  void TearDown() override {
    installer_.reset();
    e2e::RemoveInstallation();
  }
  void StartInstaller() {
    installer_ = std::make_unique<e2e::Installer>(InstallerPath(), kCaption);
    ASSERT_TRUE(installer_->started()) << "no window captioned " << kCaption;
  }
  // Cancel (or the close box) and answer the question.
  void AnswerCancel(bool yes, bool by_close_box = false) {
    if (by_close_box) installer_->CloseBox();
    else installer_->Click("Button2");
    HWND box = installer_->WaitDialog("Confirm");
    ASSERT_NE(box, nullptr) << "no cancel question";
    EXPECT_EQ(e2e::Installer::DialogText(box), "Are you sure you wish to cancel the setup?");
    e2e::Installer::Press(box, yes ? kIdYes : kIdNo);
  }
  std::unique_ptr<e2e::Installer> installer_;
};

TEST_F(WizardE2e, WalksEveryPageAndCancelsOnlyWhenConfirmed) {
  StartInstaller();
  auto& w = *installer_;
  EXPECT_EQ(w.Text(""), kCaption);
  ExpectPage(w, "TabSheet1");
  EXPECT_EQ(w.Text("Label1"),
            "Welcome to the Orvex Quovira (QVR) Installer.  On the following screens we will "
            "install the host updating software, and configure it for use.  Please click Next to "
            "continue the installation.");
  EXPECT_EQ(w.Text("Label3"),
            "Please be online before continuing setup as it is needed for configuration.");
  EXPECT_EQ(w.Text("Button1"), "&Next");
  EXPECT_EQ(w.Text("Button2"), "&Cancel");
  EXPECT_TRUE(w.Screenshot(ShotPath("1-introduction")));

  w.Click("Button1");
  ExpectPage(w, "TabSheet2");
  EXPECT_EQ(w.Text("Label2"), "Please enter the path you wish to install the Orvex updater into below:");
  EXPECT_EQ(w.Text("DirectoryEdit1"), "C:\\Program Files\\Orvex");
  const struct { const char* name; const char* text; } boxes[] = {
      {"CheckBox1", "Add Program Group"}, {"CheckBox2", "Launch Orvex QVR"},
      {"CheckBox3", "View Readme"}, {"CheckBox4", "View Changes"}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(w.Text(b.name), b.text);
    EXPECT_TRUE(w.Checked(b.name));
  }
  EXPECT_TRUE(w.Screenshot(ShotPath("2-installer-setup")));

  AnswerCancel(/*yes=*/false);
  EXPECT_TRUE(w.Running());
  ExpectPage(w, "TabSheet2");
  // The close at the end would start the client and open its readme.
  w.Click("CheckBox2");
  w.Click("CheckBox3");
  EXPECT_TRUE(w.WaitChecked("CheckBox3", false));
  EXPECT_FALSE(w.Checked("CheckBox2"));

  w.Click("Button1");
  ExpectPage(w, "TabSheet4");
  EXPECT_EQ(w.Text("Memo1").rfind("Version History\r\n---------------\r\n2.2.1\r\n", 0), 0u);
  EXPECT_TRUE(w.Screenshot(ShotPath("3-changes")));

  w.Click("Button1");
  ASSERT_TRUE(w.WaitInstallEnded()) << "the install did not end on the finished page";
  ExpectPage(w, "TabSheet3");
  EXPECT_TRUE(w.Visible("Label4"));
  EXPECT_EQ(w.Text("Label4"), "Extracting Files...");
  EXPECT_FALSE(w.Visible("Label9"));  // nothing was running to shut down
  EXPECT_TRUE(w.Visible("Label8"));
  EXPECT_EQ(w.Text("Button1"), "&Finish");
  EXPECT_FALSE(w.Visible("Button2"));
  EXPECT_TRUE(w.Screenshot(ShotPath("4-copy-files")));

  // The close box on the finished page still asks; No keeps the page.
  AnswerCancel(/*yes=*/false, /*by_close_box=*/true);
  EXPECT_TRUE(w.Running());
  ExpectPage(w, "TabSheet3");
  AnswerCancel(/*yes=*/true, /*by_close_box=*/true);
  EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));
}

TEST_F(WizardE2e, WithoutViewChangesNextGoesStraightToCopyFiles) {
  StartInstaller();
  auto& w = *installer_;
  w.Click("Button1");
  w.Click("CheckBox4");
  EXPECT_TRUE(w.WaitChecked("CheckBox4", false));
  w.Click("CheckBox2");  // the close at the end starts nothing
  w.Click("CheckBox3");
  EXPECT_TRUE(w.WaitChecked("CheckBox3", false));
  w.Click("Button1");
  ASSERT_TRUE(w.WaitInstallEnded());
  ExpectPage(w, "TabSheet3");
  AnswerCancel(/*yes=*/true, /*by_close_box=*/true);
  EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));
}

TEST_F(WizardE2e, ExistingFolderIsConfirmedAndNoOpensTheBrowser) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Orvex", nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  StartInstaller();
  auto& w = *installer_;
  w.Click("Button1");
  w.Click("Button1");
  HWND question = w.WaitDialog("Orvex QVR Installer");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(e2e::Installer::DialogText(question),
            "The target directory already exists, are you sure you want to install to this "
            "directory?\r\nIf the QVR is already installed here, it will be upgraded to the this "
            "version.");
  EXPECT_TRUE(e2e::Installer::ScreenshotOf(question, ShotPath("2a-existing-folder")));
  e2e::Installer::Press(question, kIdNo);

  HWND browser = w.WaitDialog("Browse for Folder");
  ASSERT_NE(browser, nullptr) << "No should open the folder browser";
  EXPECT_TRUE(e2e::Installer::ScreenshotOf(browser, ShotPath("2b-browse-for-folder")));
  e2e::Installer::Press(browser, kIdCancel);
  ExpectPage(w, "TabSheet2");
  EXPECT_EQ(w.Text("DirectoryEdit1"), "C:\\Program Files\\Orvex");

  w.Click("Button1");
  question = w.WaitDialog("Orvex QVR Installer");
  ASSERT_NE(question, nullptr) << "asked again after the browser";
  e2e::Installer::Press(question, kIdYes);
  ExpectPage(w, "TabSheet4");
  AnswerCancel(/*yes=*/true, /*by_close_box=*/true);
  EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));
}

TEST_F(WizardE2e, CloseBoxAsksAndNoKeepsTheWindow) {
  StartInstaller();
  auto& w = *installer_;
  AnswerCancel(/*yes=*/false, /*by_close_box=*/true);
  EXPECT_TRUE(w.Running());
  ExpectPage(w, "TabSheet1");
  AnswerCancel(/*yes=*/true, /*by_close_box=*/true);
  EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));
}

TEST_F(WizardE2e, TaskBarButtonIsTitledAndItsCloseAsksFirst) {
  StartInstaller();
  auto& w = *installer_;
  const std::vector<HWND> listed = TaskBarWindowsOf(w.process_id());
  ASSERT_EQ(listed.size(), 1u) << "the task bar must list the installer exactly once";
  HWND button = listed.front();
  char text[256] = {};
  GetWindowTextA(button, text, sizeof text);
  EXPECT_STREQ(text, "Orvex QVR Installer");
  EXPECT_EQ(GetWindow(w.window(), GW_OWNER), button);

  PostMessageA(button, WM_CLOSE, 0, 0);  // what the task bar's Close amounts to
  HWND box = w.WaitDialog("Confirm");
  ASSERT_NE(box, nullptr) << "the task bar's Close did not ask";
  EXPECT_EQ(e2e::Installer::DialogText(box), "Are you sure you wish to cancel the setup?");
  e2e::Installer::Press(box, kIdNo);
  EXPECT_TRUE(w.Running());
  EXPECT_TRUE(IsWindow(button));
  EXPECT_TRUE(IsWindowVisible(w.window()));
  ExpectPage(w, "TabSheet1");

  AnswerCancel(/*yes=*/true, /*by_close_box=*/true);
  EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));
}

TEST_F(WizardE2e, KeyboardPressesTheButtonsExceptInsideTheReleaseHistory) {
  StartInstaller();
  auto& w = *installer_;
  w.Key(VK_RETURN);
  ExpectPage(w, "TabSheet2");
  w.Click("CheckBox2");  // the close at the end starts nothing
  w.Click("CheckBox3");
  // A click gives the box the focus: the keys below go where a person's
  // would once it has been handled.
  ASSERT_TRUE(w.WaitFocus(w.Control("CheckBox3")));
  EXPECT_FALSE(w.Checked("CheckBox2"));
  EXPECT_FALSE(w.Checked("CheckBox3"));
  w.Key(VK_ESCAPE);
  HWND question = w.WaitDialog("Confirm");
  ASSERT_NE(question, nullptr) << "Esc did not press Cancel";
  e2e::Installer::Press(question, kIdNo);
  ExpectPage(w, "TabSheet2");
  w.AltKey('n');
  ExpectPage(w, "TabSheet4");

  ASSERT_TRUE(w.FocusByClick("Memo1"));
  HWND memo = w.Control("Memo1");
  // The selection as EM_GETSEL returns it (no pointers: they would name
  // memory of this process, not the installer's).
  const auto selection = [memo] {
    DWORD_PTR both = 0;
    SendMessageTimeoutA(memo, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &both);
    return both;
  };
  const DWORD_PTR caret_before = selection();
  w.Key(VK_RETURN);
  w.Key(VK_ESCAPE);
  // A key that moves the caret (the memo is read-only), posted after them:
  // once the caret has moved, Enter and Esc have been handled, and any box
  // they opened is up.
  w.Key(VK_DOWN);
  EXPECT_TRUE(e2e::Installer::WaitUntil([&] { return selection() != caret_before; }))
      << "the keys in the release history were not handled";
  EXPECT_EQ(w.WaitDialog("Confirm", 500), nullptr) << "Esc inside the release history asked to cancel";
  ExpectPage(w, "TabSheet4");

  w.AltKey('c');
  HWND box = w.WaitDialog("Confirm");
  ASSERT_NE(box, nullptr) << "Alt+C did not press Cancel";
  e2e::Installer::Press(box, kIdNo);

  w.AltKey('n');
  ASSERT_TRUE(w.WaitInstallEnded());
  ExpectPage(w, "TabSheet3");
  // Cancel is hidden on the finished page: Esc asks nothing; Enter finishes.
  w.Key(VK_ESCAPE);
  EXPECT_EQ(w.WaitDialog("Confirm", 500), nullptr) << "Esc pressed the hidden Cancel";
  w.Key(VK_RETURN);
  EXPECT_EQ(w.WaitDialog("Confirm", 1000), nullptr);
  EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));
}

TEST_F(WizardE2e, FinishClosesWithoutAQuestion) {
  StartInstaller();
  auto& w = *installer_;
  w.Click("Button1");
  w.Click("CheckBox2");  // nothing installed yet: do not start or open anything
  w.Click("CheckBox3");
  w.Click("CheckBox4");
  EXPECT_TRUE(w.WaitChecked("CheckBox4", false));
  w.Click("Button1");
  ASSERT_TRUE(w.WaitInstallEnded());
  ExpectPage(w, "TabSheet3");
  w.Click("Button1");
  EXPECT_EQ(w.WaitDialog("Confirm", 1000), nullptr);
  EXPECT_EQ(w.WaitExit(), std::optional<DWORD>(0));
}

}  // namespace
