// The wizard window on the simulated Windows: its state after creation, the
// page order, and the rules of Next, Cancel, Esc and the close box.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/contract.h"
#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "toolkit/application.h"
#include "toolkit/registry_key.h"
#include "toolkit/run_log.h"
#include "tests/support/lzma_pack.h"
#include "tests/unit/journal_order.h"
#include "tests/unit/toolkit_test_support.h"
#include "wizard/release_history.h"
#include "wizard/unit1.h"

namespace {

using platform::id::kNo;
using platform::id::kYes;
// Answer scripts otherwise hold button ids. The answer loop in NavigationAndCloseRules turns this
// value into QueueEscape instead of QueueAnswer, so it must stay distinct from every id a script
// uses.
constexpr int kEsc = -1;  // in a script of answers: Esc pressed in the box

// Every test reaches the application through this one instance, so its state carries over between
// table rows unless a row calls Reset and sets the title again.
toolkit::Application& App() { return toolkit::Application::Instance(); }

// Built once for the whole test program. Each fixture registers the same bytes under both resource
// names.
const std::vector<std::uint8_t> kPayload = test_support::PackLzma("MZ");

// Tests build the form lazily through Form(), queue user steps and answers on the simulated UI,
// then hand control to App().Run. Pages and log lines collect in the members below until a test
// clears them.
class WizardTest : public toolkit_test::ToolkitTest {
 protected:
  // The title and globals are set up before any form exists, because Form() creates the form only
  // on its first call.
  WizardTest() {
    App().SetTitle("Orvex QVR Installer");
    GlobalsStartup();
    // The payload, packed as the build packs it, so that the Copy Files page
    // installs and offers Finish.
    sim_.sim_resources().AddResource("QVR", "DATA", kPayload);
    sim_.sim_resources().AddResource("README", "DATA", kPayload);
  }
  // The form is released before GlobalsShutdown, so it never outlives the globals started in the
  // constructor.
  ~WizardTest() override {
    form_.reset();
    GlobalsShutdown();
  }
  // After a row calls form_.reset(), the next call builds a fresh form and wraps its Copy Files
  // handler again.
  TOrvexInstaller& Form() {
    if (!form_) {
      form_ = std::make_unique<TOrvexInstaller>();
      // Tells the "wait" step when the install sequence is still running.
      form_->TabSheet3.OnShow = [this, install = form_->TabSheet3.OnShow] {
        in_copy_files_ = true;
        install();
        in_copy_files_ = false;
      };
    }
    return *form_;
  }
  // Returns an empty name when no page is active, so a "page" step records "" rather than failing.
  std::string Active() {
    auto* page = Form().PageControl1.ActivePage();
    return page ? page->Name() : "";
  }
  // Queues the user's steps; answers go to the message boxes in order.
  // "wait" holds back the steps after it until the Copy Files page's
  // install sequence has returned, as a user waits for the page to finish.
  void Queue(const std::vector<std::string>& steps) {
    // Each step becomes one queued UI event, in script order. An unknown step is reported as a
    // test failure, and the rest of the script is still queued.
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::string& s = steps[i];
      // Nothing after "wait" is queued now. For {"next","next","next","wait","close"}, three
      // clicks are queued, then one action that holds back "close" until the install has returned.
      if (s == "wait") {
        QueueAfterInstall(std::vector<std::string>(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, steps.end()));
        return;
      }
      if (s == "next") ui().QueueClick("Button1");
      else if (s == "cancel") ui().QueueClick("Button2");
      else if (s == "close") ui().QueueCloseBox("OrvexInstaller");
      else if (s == "esc") ui().QueueKey(0x1B);
      else if (s == "enter") ui().QueueKey(0x0D);
      else if (s == "uncheck-group") ui().QueueClick("CheckBox1");
      else if (s == "uncheck-launch") ui().QueueClick("CheckBox2");
      else if (s == "uncheck-readme") ui().QueueClick("CheckBox3");
      else if (s == "uncheck-changes") ui().QueueClick("CheckBox4");
      else if (s == "page") ui().QueueAction([this] { pages_.push_back(Active()); });
      else if (s == "log-from-here") ui().QueueAction([this] { log_.clear(); });
      else if (s.rfind("type:", 0) == 0)  // over the folder the page proposed
        ui().QueueAction([this, text = s.substr(5)] { Form().DirectoryEdit1.SetText(text); });
      else ADD_FAILURE() << "unknown step " << s;
    }
  }
  // If the loop reaches this action while the Copy Files handler is still inside install(), it
  // queues itself again behind the events already waiting. Once the flag is false, the held-back
  // steps are queued in their original order. Each copy of the action holds its own copy of rest.
  void QueueAfterInstall(std::vector<std::string> rest) {
    ui().QueueAction([this, rest] {
      if (in_copy_files_) QueueAfterInstall(rest);
      else Queue(rest);
    });
  }
  // What a finished install leaves that would change the next row: the
  // folder (asked about when it exists) and the entry naming it.
  void ForgetInstall() {
    // Results are discarded because a row that never reached Copy Files leaves nothing to delete.
    for (const char* file : {"QVR20.exe", "Readme.txt"})
      (void)sim_.files().DeleteFile(std::string("C:\\Program Files\\Orvex\\") + file);
    (void)sim_.sim_files().RemoveDirectory("C:\\Program Files\\Orvex");
    (void)sim_.sim_registry().DeleteTree(platform::ToHandle(platform::RegRoot::kLocalMachine),
                                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrvexNet QVR");
  }

  // Owned here. Destroyed by the destructor, or by form_.reset() between table rows.
  std::unique_ptr<TOrvexInstaller> form_;
  // Filled by "page" steps. Rows clear it before they run.
  std::vector<std::string> pages_;
  std::vector<std::string> log_;  // the run's log, for tests that keep one
  // True only while the wrapped Copy Files handler is running.
  bool in_copy_files_ = false;
};

TEST_F(WizardTest, CreationShowsTheIntroductionWithTheVersionAndNoTabs) {
  auto& f = Form();
  EXPECT_EQ(f.Caption(), "Installing Orvex QVR v2.2.1");
  EXPECT_EQ(Active(), "TabSheet1");
  for (int i = 0; i < f.PageControl1.PageCount(); ++i) EXPECT_FALSE(f.PageControl1.Pages(i)->TabVisible());
  // The control's order puts TabSheet4 before TabSheet3, so Next reaches the Changes page before
  // Copy Files.
  const std::vector<std::string> order = {"TabSheet1", "TabSheet2", "TabSheet4", "TabSheet3"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.PageControl1.Pages(i)->Name(), order[static_cast<size_t>(i)]);
  EXPECT_EQ(f.Memo1.Height(), 140);
  EXPECT_EQ(f.Memo1.Lines(), wizard::ReleaseHistory());
  EXPECT_EQ(f.DirectoryEdit1.Text(), "C:\\Program Files\\Orvex");
  EXPECT_EQ(f.Button1.Caption(), "&Next");
  for (auto* box : {&f.CheckBox1, &f.CheckBox2, &f.CheckBox3, &f.CheckBox4}) EXPECT_TRUE(box->Checked());
  // Only the Introduction page is on the screen once the window shows.
  EXPECT_TRUE(ui().State("TabSheet1").visible);
  // The other three pages exist but are not shown.
  for (const char* hidden : {"TabSheet2", "TabSheet4", "TabSheet3"}) EXPECT_FALSE(ui().State(hidden).visible) << hidden;
}

TEST_F(WizardTest, ReleaseHistoryHasItsShape) {
  const auto& lines = wizard::ReleaseHistory();
  ASSERT_EQ(lines.size(), 124u);
  EXPECT_EQ(lines[0], "Version History");
  EXPECT_EQ(lines[1], std::string(15, '-'));
  EXPECT_EQ(lines[2], "2.2.1");
  std::vector<std::string> labels;
  // Index 0 and 1 are the heading and its rule, so checks start at the first version label.
  for (size_t i = 2; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 51u) << "line " << i;
    // A label is a non-empty line that is either at index 2 or follows a blank line. For example,
    // "2.2.1" at index 2 is the first of 15.
    if (!lines[i].empty() && (i == 2 || lines[i - 1].empty())) labels.push_back(lines[i]);
  }
  ASSERT_EQ(labels.size(), 15u);
  EXPECT_EQ(labels.back(), "2.0b1");
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "2.0 Final"), 1);
  EXPECT_FALSE(lines.back().empty());
  // The last line must begin with a bullet or a two-space continuation.
  EXPECT_EQ(lines.back().rfind("- ", 0) == 0 || lines.back().rfind("  ", 0) == 0, true);
}

struct NavigationCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<int> answers;           // button ids, or kEsc
  std::vector<std::string> pages;     // recorded at each "page" step
  std::vector<std::string> boxes;     // captions of the boxes shown
  // Compared with App().Terminated() after the run.
  bool ends;
  // When true, the row expects exactly one WinExec and one ShellExecute. When false, it expects
  // none of either.
  bool starts_client_and_readme;
};

TEST_F(WizardTest, NavigationAndCloseRules) {
  const NavigationCase cases[] = {
      {"Next through every page", {"next", "page", "next", "page", "next", "wait", "page"}, {},
       {"TabSheet2", "TabSheet4", "TabSheet3"}, {}, false, false},
      {"without View Changes", {"next", "uncheck-changes", "next", "wait", "page"}, {}, {"TabSheet3"}, {}, false, false},
      {"Cancel, No", {"cancel", "page"}, {kNo}, {"TabSheet1"}, {"Confirm"}, false, false},
      {"Cancel, Yes on the Introduction", {"cancel"}, {kYes}, {}, {"Confirm"}, true, false},
      {"Esc, Yes on Installer Setup", {"next", "esc"}, {kYes}, {}, {"Confirm"}, true, false},
      {"Enter presses Next", {"enter", "page"}, {}, {"TabSheet2"}, {}, false, false},
      {"close box No, then Yes on Changes", {"next", "next", "close", "page", "close"}, {kNo, kYes},
       {"TabSheet4"}, {"Confirm", "Confirm"}, true, false},
      {"close box Yes on Copy Files", {"next", "next", "next", "wait", "close"}, {kYes}, {}, {"Confirm"}, true, true},
      {"Finish asks nothing", {"next", "next", "next", "wait", "next"}, {}, {}, {}, true, true},
      // A click or close request queued behind Finish is still delivered
      // before the program ends: the client starts and the readme opens once.
      {"Finish pressed twice", {"next", "next", "next", "wait", "next", "next"}, {}, {}, {}, true, true},
      {"a click on Next while the install runs, then Finish",
       {"next", "next", "next", "next", "wait", "next"}, {}, {}, {}, true, true},
      {"Finish, then the close box", {"next", "next", "next", "wait", "next", "close"}, {}, {}, {}, true, true},
      {"Finish with Launch and View Readme off",
       {"next", "uncheck-launch", "uncheck-readme", "next", "next", "wait", "next"}, {}, {}, {}, true, false},
      // Esc in the question chooses No, which the system's Yes/No box
      // alone would ignore.
      {"Esc in the close question answers No", {"close", "page"}, {kEsc}, {"TabSheet1"},
       {"Confirm"}, false, false},
      {"Esc, then Esc in the question, on Installer Setup", {"next", "esc", "page"}, {kEsc},
       {"TabSheet2"}, {"Confirm"}, false, false},
      {"Esc in the question, then Yes on Changes", {"next", "next", "esc", "page", "close"},
       {kEsc, kYes}, {"TabSheet4"}, {"Confirm", "Confirm"}, true, false},
  };
  // The simulator is shared across rows, so each row resets the form, the installed files, the
  // application and the quit flag. Boxes, execs and opens are then measured as deltas from the
  // counts taken here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form_.reset();
    ForgetInstall();
    App().Reset();
    App().SetTitle("Orvex QVR Installer");
    ui().ResetQuit();
    pages_.clear();
    const size_t boxes_before = ui().message_boxes().size();
    const size_t execs_before = sim_.sim_shell().execs().size();
    const size_t opened_before = sim_.sim_shell().executed().size();
    Queue(c.steps);
    // Answers are queued after the steps and consumed in the order the boxes appear.
    for (int a : c.answers) {
      if (a == kEsc) ui().QueueEscape();
      else ui().QueueAnswer(a);
    }
    App().Run(Form());
    EXPECT_EQ(pages_, c.pages);
    std::vector<std::string> boxes;
    for (size_t i = boxes_before; i < ui().message_boxes().size(); ++i)
      boxes.push_back(ui().message_boxes()[i].caption);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(App().Terminated(), c.ends);
    EXPECT_EQ(sim_.sim_shell().execs().size() - execs_before, c.starts_client_and_readme ? 1u : 0u);
    EXPECT_EQ(sim_.sim_shell().executed().size() - opened_before, c.starts_client_and_readme ? 1u : 0u);
    // Every box found a queued answer, and every answer was used by some box.
    EXPECT_EQ(ui().unexpected_boxes(), 0u);
    EXPECT_EQ(ui().pending_answers(), 0u);
  }
}

TEST_F(WizardTest, TheCancelQuestionIsTheConfirmationDialog) {
  Queue({"cancel"});
  ui().QueueAnswer(kNo);
  App().Run(Form());
  ASSERT_EQ(ui().message_boxes().size(), 1u);
  const auto& box = ui().message_boxes()[0];
  EXPECT_EQ(box.caption, "Confirm");
  EXPECT_EQ(box.text, "Are you sure you wish to cancel the setup?");
  // The low nibble of the flags holds the button set and the next nibble holds the icon, so each
  // is masked separately.
  EXPECT_EQ(box.flags & 0xF0u, platform::mb::kIconQuestion);
  EXPECT_EQ(box.flags & 0x0Fu, platform::mb::kYesNo);
  EXPECT_NE(box.flags & platform::mb::kEscapeAnswersNo, 0u) << "Esc chooses No";
  // With kDefButton2 clear, Enter in the question chooses Yes.
  EXPECT_EQ(box.flags & platform::mb::kDefButton2, 0u) << "Yes is the default";
}

TEST_F(WizardTest, CloseActionsStartTheQuotedClientAndOpenTheReadme) {
  Queue({"next", "next", "next", "wait", "next"});
  App().Run(Form());
  ASSERT_EQ(sim_.sim_shell().execs().size(), 1u);
  EXPECT_EQ(sim_.sim_shell().execs()[0].command_line,
            std::string("\"C:\\Program Files\\Orvex\\") + qvr::kClientExe + "\"");
  EXPECT_EQ(sim_.sim_shell().execs()[0].show, platform::kSwShowNormal);
  ASSERT_EQ(sim_.sim_shell().executed().size(), 1u);
  const auto& open = sim_.sim_shell().executed()[0];
  EXPECT_EQ(open.owner, 0u);
  EXPECT_EQ(open.verb, "Open");
  EXPECT_EQ(open.file, std::string("C:\\Program Files\\Orvex\\") + qvr::kReadmeFile);
  EXPECT_EQ(open.parameters, "");
  EXPECT_EQ(open.directory, "");
  EXPECT_EQ(open.show, platform::kSwShowNormal);
  // The client is started before the readme is opened.
  EXPECT_TRUE(HappenedBefore(sim_.journal(), "shell.Exec ", "shell.Execute"));
}

// The installer runs elevated: the client it starts would run with an
// administrator's rights in the user's session, and the readme would open in
// a viewer running with them. Both go through the desktop's shell, which
// starts them as the logged-on user; where it is not there or cannot, they
// start from the installer as before, and never twice.
TEST_F(WizardTest, FinishStartsTheClientAndTheReadmeAsTheDesktopUserOnce) {
  const std::string exe = std::string("C:\\Program Files\\Orvex\\") + qvr::kClientExe;
  const std::string readme = std::string("C:\\Program Files\\Orvex\\") + qvr::kReadmeFile;
  constexpr auto kLost = static_cast<platform::HResult>(0x80010108u);  // RPC_E_DISCONNECTED
  constexpr auto kBusy = static_cast<platform::HResult>(0x8001010Au);  // RPC_E_SERVERCALL_RETRYLATER
  struct Row {
    const char* name;
    bool elevated;
    // nullopt means no desktop shell exists. Otherwise the value is what the desktop shell's call
    // returns.
    std::optional<platform::HResult> desktop_shell;
    // Expected increases in each simulator record over this row's run.
    std::size_t shell_calls, execs, opened;  // through the desktop's shell, WinExec, ShellExecute
    std::vector<std::string> log;
  };
  const Row rows[] = {
      {"elevated, with the desktop's shell", true, platform::hr::kOk, 2, 0, 0,
       {"Started " + exe + " through the desktop's shell, as the logged-on user",
        "Opened " + readme + " through the desktop's shell, as the logged-on user"}},
      {"elevated, no desktop shell", true, std::nullopt, 0, 1, 1,
       {"No desktop shell to start " + exe + " as the logged-on user (0x00000001)",
        "Started " + exe + " from the installer",
        "No desktop shell to open " + readme + " as the logged-on user (0x00000001)",
        "Opened " + readme + " from the installer"}},
      {"not elevated", false, platform::hr::kOk, 0, 1, 1,
       {"Started " + exe + " (the installer is not elevated)",
        "Opened " + readme + " (the installer is not elevated)"}},
      {"the desktop's shell could not", true, platform::hr::kFalse, 2, 1, 1,
       {"The desktop's shell could not start " + exe + " (0x00000001)",
        "Started " + exe + " from the installer",
        "The desktop's shell could not open " + readme + " (0x00000001)",
        "Opened " + readme + " from the installer"}},
      {"the desktop's shell was busy", true, kBusy, 2, 1, 1,
       {"The desktop's shell could not start " + exe + " (0x8001010A)",
        "Started " + exe + " from the installer",
        "The desktop's shell could not open " + readme + " (0x8001010A)",
        "Opened " + readme + " from the installer"}},
      {"the desktop's shell's answer was lost", true, kLost, 2, 0, 0,
       {"The desktop's shell was asked to start " + exe +
            " and its answer was lost (0x80010108); it is not asked again",
        "The desktop's shell was asked to open " + readme +
            " and its answer was lost (0x80010108); it is not asked again"}},
  };
  // Set for the whole table and cleared at the end, so later tests never append to this fixture's
  // log.
  toolkit::SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
  std::vector<std::string> ran;
  // Records each file actually started, whichever route started it. The row checks the order and
  // count in ran.
  sim_.sim_shell().set_program_runner(
      [&](const std::string& file, const std::string&) { ran.push_back(file); });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    form_.reset();
    ForgetInstall();
    App().Reset();
    App().SetTitle("Orvex QVR Installer");
    ui().ResetQuit();
    ran.clear();
    sim_.sim_security().SetElevated(row.elevated);
    sim_.sim_shell().set_desktop_shell(row.desktop_shell);
    const std::size_t shell_calls = sim_.sim_shell().desktop_executes().size();
    const std::size_t execs = sim_.sim_shell().execs().size();
    const std::size_t opened = sim_.sim_shell().executed().size();

    // "log-from-here" sits just before Finish, so only Finish's lines reach log_.
    Queue({"next", "next", "next", "wait", "log-from-here", "next"});
    App().Run(Form());

    EXPECT_TRUE(App().Terminated());
    // Whichever way: the client once, then the readme once.
    EXPECT_EQ(ran, (std::vector<std::string>{exe, readme}));
    EXPECT_EQ(sim_.sim_shell().desktop_executes().size() - shell_calls, row.shell_calls);
    EXPECT_EQ(sim_.sim_shell().execs().size() - execs, row.execs);
    EXPECT_EQ(sim_.sim_shell().executed().size() - opened, row.opened);
    EXPECT_EQ(log_, row.log);
  }
  toolkit::SetLogSink(nullptr);
}

// A quote cannot be in a folder name: the text is refused at Next, so it
// never reaches a command line.
TEST_F(WizardTest, AFolderTextWithAQuoteStartsNothing) {
  // The typed text replaces the proposed folder on Installer Setup. Every later Next is refused
  // there, and "wait" passes at once because the Copy Files handler never runs.
  Queue({"next", "type:C:\\x\" -evil", "next", "next", "wait", "next"});
  App().Run(Form());
  EXPECT_EQ(Active(), "TabSheet2");
  EXPECT_FALSE(App().Terminated());
  EXPECT_TRUE(sim_.sim_shell().execs().empty());
  EXPECT_FALSE(sim_.sim_files().FileExists("C:\\x\" -evil\\QVR20.exe"));
}

TEST_F(WizardTest, ClosingWhileTheCopyFilesHandlerRunsRunsNoCloseActions) {
  auto& f = Form();
  std::string active_during_handler;
  // Assigned after Form(), so this replaces the wrapper and the original install never runs.
  // ProcessMessages delivers the close and its Yes from inside the handler, while the page change
  // is still under way.
  f.TabSheet3.OnShow = [&] {
    active_during_handler = Active();
    ui().QueueCloseBox("OrvexInstaller");
    ui().QueueAnswer(kYes);
    App().ProcessMessages();
  };
  Queue({"next", "next", "next", "page"});
  App().Run(f);
  // The handler runs before the active page switches, so it still sees the Changes page.
  EXPECT_EQ(active_during_handler, "TabSheet4");
  EXPECT_TRUE(App().Terminated());
  EXPECT_TRUE(sim_.sim_shell().execs().empty());
  EXPECT_TRUE(sim_.sim_shell().executed().empty());
  EXPECT_EQ(Active(), "TabSheet3") << "the page change completes after the handler";
}

TEST_F(WizardTest, AnExistingFolderIsConfirmedAndNoOpensTheBrowser) {
  sim_.sim_files().SeedDirectory("C:\\Program Files\\Orvex");
  // Consumed when No opens the folder browser, so the browser returns without a choice.
  sim_.sim_shell().QueueBrowseCancel();
  // The second Next asks the question. No keeps Installer Setup and opens the browser, and the
  // third Next asks again. Yes then moves on to the Changes page.
  Queue({"next", "next", "page", "next", "page"});
  ui().QueueAnswer(kNo);
  ui().QueueAnswer(kYes);
  App().Run(Form());
  EXPECT_EQ(pages_, (std::vector<std::string>{"TabSheet2", "TabSheet4"}));
  ASSERT_EQ(ui().message_boxes().size(), 2u);
  const auto& box = ui().message_boxes()[0];
  EXPECT_EQ(box.caption, "Orvex QVR Installer");
  EXPECT_EQ(box.text,
            "The target directory already exists, are you sure you want to install to this directory?\r\n"
            "If the QVR is already installed here, it will be upgraded to the this version.");
  // Compared exactly, so this box carries neither the Esc flag nor a default-button flag, unlike
  // the Confirm question.
  EXPECT_EQ(box.flags, platform::mb::kYesNo | platform::mb::kIconQuestion);
  ASSERT_EQ(sim_.sim_shell().browse_requests().size(), 1u);
  EXPECT_EQ(sim_.sim_shell().browse_requests()[0].start_folder, "C:\\Program Files\\Orvex");
  EXPECT_EQ(sim_.sim_shell().browse_requests()[0].prompt,
            "Please select the directory you wish to install the Orvex QVR into.");
}

TEST_F(WizardTest, FolderTextsThatNameNoDirectoryPassWithoutAQuestion) {
  // A file at the proposed path does not count as an existing folder, so no question is asked.
  sim_.sim_files().SeedFile("C:\\Program Files\\Orvex", "a file, not a folder");
  // (An empty text no longer passes: InstallFolderTest.)
  for (const char* text : {"C:\\Program Files\\Orvex", "C:\\Nowhere\\Orvex"}) {
    SCOPED_TRACE(text);
    form_.reset();
    App().Reset();
    ui().ResetQuit();
    pages_.clear();
    Queue({"next", std::string("type:") + text, "next", "page"});
    App().Run(Form());
    EXPECT_EQ(pages_, std::vector<std::string>{"TabSheet4"});
    EXPECT_EQ(Form().DirectoryEdit1.Text(), text) << "the text reaches the install unchanged";
  }
  // Checked once after both texts, so neither row may show any box.
  EXPECT_TRUE(ui().message_boxes().empty());
}

TEST_F(WizardTest, AnErrorInAPageHandlerIsReportedAndThePageStillChanges) {
  auto& f = Form();
  // The exception leaves the Installer Setup handler while Next is changing pages.
  f.TabSheet2.OnShow = [] { throw toolkit::RegistryError("Invalid data type for 'DisplayIcon'"); };
  Queue({"next", "page"});
  App().Run(f);
  EXPECT_EQ(pages_, std::vector<std::string>{"TabSheet2"});
  ASSERT_EQ(ui().message_boxes().size(), 1u);
  const auto& box = ui().message_boxes()[0];
  EXPECT_EQ(box.caption, "Orvex QVR Installer");
  EXPECT_NE(box.text.find("Invalid data type for 'DisplayIcon'"), std::string::npos);
  // Reported with the error icon. The program is not terminated and keeps waiting on the new page.
  EXPECT_EQ(box.flags & 0xF0u, platform::mb::kIconError);
  EXPECT_FALSE(App().Terminated());
}

}  // namespace
