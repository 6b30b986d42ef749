/*
 * Tests of the toolkit's application object: error reporting for event handlers, the message
 * dialogs, the title, COM set-up, the Run loop and closing, and how scripted native input reaches
 * controls. The fixture makes a hidden form with a Next button on the ToolkitTest base. A test
 * queues clicks, keys, close boxes and dialog answers on ui(), then drains them with Run or
 * ProcessMessages. It then checks the message boxes, widget state and journal that ui() and
 * journal() record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit_test_support.h"

namespace {

using namespace toolkit;
using platform::id::kNo;
using platform::id::kYes;
using toolkit_test::Spec;

class ApplicationTest : public toolkit_test::ToolkitTest {
 protected:
  // form is declared first so that it is built before next, which is created on it; members are
  // initialised in declaration order.
  Form form{Spec("Form", {0, 0, 390, 184}, "Caption")};
  Button next{form, Spec("Next", {304, 152, 75, 25}, "&Next")};
};

TEST_F(ApplicationTest, DispatchReportsAnyErrorWithTheTitleAndKeepsTheReachedState) {
  struct Row {
    const char* name;
    std::function<void()> raise;
    std::string text;
  };
  // Each row throws a different kind of value from inside a click handler. A std::exception shows
  // its what(), an OsError shows its code with the system text, and anything else gets a fixed
  // text.
  const std::vector<Row> rows = {
      {"std::exception", [] { throw std::runtime_error("Failed to set data for 'X'"); },
       "Failed to set data for 'X'"},
      {"OsError", [] { throw OsError(5); }, "System Error.  Code: 5.\r\nAccess is denied"},
      {"not a std::exception", [] { throw 42; }, "An unknown error occurred."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t before = ui().message_boxes().size();
    // The caption is reset so that each row starts from the caption the handler changes.
    next.SetCaption("&Next");
    next.OnClick = [&] {
      next.SetCaption("&Finish");
      row.raise();
      next.SetCaption("not reached");
    };
    EXPECT_NO_THROW(next.Click());
    ASSERT_EQ(ui().message_boxes().size(), before + 1);
    const auto& box = ui().message_boxes().back();
    EXPECT_EQ(box.caption, "Test Title");
    EXPECT_EQ(box.text, row.text);
    EXPECT_EQ(box.flags, platform::mb::kOk | platform::mb::kIconError);
    // The caption that the handler set before throwing stays; nothing after the throw runs and
    // nothing is undone.
    EXPECT_EQ(next.Caption(), "&Finish");
  }
  EXPECT_GE(journal().Find("ui.MessageBox Test Title: Failed to set data for 'X'"), 0);
}

TEST_F(ApplicationTest, MessageDialogsHaveTheirCaptionsAndButtons) {
  app().ShowMessage("Plain");
  ui().QueueAnswer(kYes);
  EXPECT_TRUE(app().Confirm("Sure?"));
  ui().QueueAnswer(kNo);
  EXPECT_FALSE(app().Confirm("Sure?"));
  ui().QueueEscape();  // Esc chooses No
  EXPECT_FALSE(app().Confirm("Sure?"));

  const auto& boxes = ui().message_boxes();
  // One ShowMessage and three Confirm calls make four boxes.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].caption, "Test Title");
  EXPECT_EQ(boxes[0].flags, platform::mb::kOk);
  EXPECT_EQ(boxes[1].caption, "Confirm");
  EXPECT_EQ(boxes[1].flags, platform::mb::kYesNo | platform::mb::kIconQuestion |
                                platform::mb::kEscapeAnswersNo);
  EXPECT_TRUE(boxes[3].by_escape);
  EXPECT_EQ(boxes[3].answer, kNo);
  EXPECT_EQ(ui().unexpected_boxes(), 1u);  // the plain message was not scripted
}

TEST_F(ApplicationTest, AfterTerminateBoxesCloseAtOnce) {
  app().Terminate();
  EXPECT_TRUE(app().Terminated());
  ui().QueueAnswer(kYes);
  // Once the application is terminated, Confirm returns false although Yes was queued, because the
  // box closes before any answer is taken.
  EXPECT_FALSE(app().Confirm("Sure?"));
  app().ShowMessage("There was an error");
  ASSERT_EQ(ui().message_boxes().size(), 2u);
  EXPECT_TRUE(ui().message_boxes()[0].closed_at_once);
  EXPECT_TRUE(ui().message_boxes()[1].closed_at_once);
  EXPECT_EQ(ui().pending_answers(), 1u);  // nobody saw the box to answer it
}

TEST_F(ApplicationTest, TheTitleNamesTheProgramOnTheTaskBar) {
  EXPECT_EQ(ui().application_title(), "Test Title");  // set by the fixture
  for (const char* title : {"Orvex QVR Installer", "", "Orvex QVR Installer"}) {
    SCOPED_TRACE(title);
    app().SetTitle(title);
    EXPECT_EQ(app().Title(), title);
    EXPECT_EQ(ui().application_title(), title);
  }
  // Resetting the object for the next test leaves the task bar alone.
  app().Reset();
  // The title seen here is the one the loop's last row set.
  EXPECT_EQ(ui().application_title(), "Orvex QVR Installer");
}

TEST_F(ApplicationTest, TheTitleCanBeSetBeforeAnyPlatformIsInstalled) {
  platform::SetCurrent(nullptr);
  app().SetTitle("Orvex QVR Installer");  // must not reach for a platform that is not there
  EXPECT_EQ(app().Title(), "Orvex QVR Installer");
  platform::SetCurrent(&sim_);
  // The title set with no platform installed never reached the simulator, which still has the
  // fixture's title.
  EXPECT_EQ(ui().application_title(), "Test Title");
}

TEST_F(ApplicationTest, InitializeAndFinalizeCom) {
  app().Initialize();
  EXPECT_TRUE(sim_.sim_shell().com_initialized());
  app().Finalize();
  EXPECT_FALSE(sim_.sim_shell().com_initialized());
}

TEST_F(ApplicationTest, RunShowsTheFormAndRunsUntilTheMainFormCloses) {
  int clicks = 0;
  next.OnClick = [&] { ++clicks; };
  form.OnCloseQuery = [&](bool& can_close) { can_close = app().Confirm("Cancel?"); };
  // Traced: the first click and a refused close leave the loop running, and the second click and
  // an accepted close terminate it. The third click still counts, so clicks ends at 3. The last
  // close box asks a third Confirm, which closes at once.
  ui().QueueClick("Next");
  ui().QueueCloseBox("Form");  // answered No: stays
  ui().QueueAnswer(kNo);
  ui().QueueClick("Next");
  ui().QueueCloseBox("Form");  // answered Yes: ends the loop
  ui().QueueAnswer(kYes);
  // Queued before the loop saw the quit: handled, as Windows delivers every
  // posted message before GetMessage returns WM_QUIT.
  ui().QueueClick("Next");
  ui().QueueCloseBox("Form");  // asked again, but the box closes at once

  app().Run(form);
  EXPECT_EQ(ui().ShowCount(form.Widget()), 1);
  EXPECT_EQ(clicks, 3);
  ASSERT_EQ(ui().message_boxes().size(), 3u);
  EXPECT_TRUE(ui().message_boxes()[2].closed_at_once);
  EXPECT_TRUE(app().Terminated());
  // Not starved means the loop ended on the quit rather than by running out of queued actions, and
  // no action is left over.
  EXPECT_FALSE(ui().starved());
  EXPECT_EQ(ui().pending_actions(), 0u);
  EXPECT_EQ(app().MainForm(), &form);
}

TEST_F(ApplicationTest, RunReturnsWhenNoUserActionIsLeft) {
  ui().QueueClick("Next");
  app().Run(form);
  // After the one click the queue is empty, so Run returns starved without the form closing.
  EXPECT_TRUE(ui().starved());
  EXPECT_FALSE(app().Terminated());
}

TEST_F(ApplicationTest, CloseRunsQueryThenCloseHandlerThenTerminates) {
  struct Row {
    const char* name;
    bool attach_query;
    bool allow;
    bool query_raises;
    CloseAction action;
    bool close_raises;
    bool main_form;
    bool expect_close_handler;
    bool expect_terminated;
    bool expect_hidden;
  };
  // The rows trace Close. A refusing or raising query stops it before OnClose, and OnClose starts
  // with kHide. kNone keeps the form as it is, and a raising OnClose neither terminates nor hides.
  // kHide on the main form terminates and asks to quit, while on any other form it only hides.
  const std::vector<Row> rows = {
      {"detached query, main form", false, false, false, CloseAction::kHide, false, true, true,
       true, false},
      {"query allows", true, true, false, CloseAction::kHide, false, true, true, true, false},
      {"query refuses", true, false, false, CloseAction::kHide, false, true, false, false, false},
      {"query raises", true, true, true, CloseAction::kHide, false, true, false, false, false},
      {"action none", true, true, false, CloseAction::kNone, false, true, true, false, false},
      {"close handler raises", true, true, false, CloseAction::kHide, true, true, true, false,
       false},
      {"not the main form hides", true, true, false, CloseAction::kHide, false, false, true,
       false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // This clears the termination and quit request left by an earlier row and shows the form
    // again, so each row starts the same.
    app().Reset();
    ui().ResetQuit();
    form.Show();
    // A null main form makes this form not the main one, which is the case where kHide only hides
    // it.
    app().SetMainForm(row.main_form ? &form : nullptr);
    std::vector<std::string> order;
    // The previous row's query is dropped, so rows without one run with no query attached.
    form.OnCloseQuery = nullptr;
    if (row.attach_query) {
      form.OnCloseQuery = [&](bool& can_close) {
        order.push_back("query");
        if (row.query_raises) throw std::runtime_error("query failed");
        can_close = row.allow;
      };
    }
    form.OnClose = [&](CloseAction& action) {
      order.push_back("close");
      EXPECT_EQ(action, CloseAction::kHide);  // the default
      if (row.close_raises) throw std::runtime_error("close failed");
      action = row.action;
    };
    form.Close();
    EXPECT_EQ(std::count(order.begin(), order.end(), "close"), row.expect_close_handler ? 1 : 0);
    // With a query attached, the query is asked before OnClose.
    if (row.attach_query) {
      ASSERT_FALSE(order.empty());
      EXPECT_EQ(order.front(), "query");
    }
    EXPECT_EQ(app().Terminated(), row.expect_terminated);
    EXPECT_EQ(ui().QuitRequested(), row.expect_terminated);
    EXPECT_EQ(form.Showing(), !row.expect_hidden);
  }
}

TEST_F(ApplicationTest, QueryEndSessionAsksTheCloseQueryOnly) {
  bool closed = false;
  form.OnClose = [&](CloseAction&) { closed = true; };
  form.OnCloseQuery = [&](bool& can_close) { can_close = app().Confirm("Cancel?"); };
  form.Show();
  ui().QueueAnswer(kNo);
  // There are two end-session queries, with Confirm answering No and then Yes. The recorded
  // answers are false then true, yet neither query runs OnClose or terminates the application.
  ui().QueueQueryEndSession(form.Widget());
  ui().QueueAnswer(kYes);
  ui().QueueQueryEndSession(form.Widget());
  app().ProcessMessages();
  EXPECT_EQ(ui().end_session_answers(), (std::vector<bool>{false, true}));
  EXPECT_FALSE(closed);
  EXPECT_FALSE(app().Terminated());
}

TEST_F(ApplicationTest, NativeClicksReachOnlyUsableControls) {
  int next_clicks = 0;
  int box_clicks = 0;
  next.OnClick = [&] { ++next_clicks; };
  CheckBox box(form, Spec("Box"));
  box.SetChecked(true);
  box.OnClick = [&] { ++box_clicks; };
  form.Show();

  ui().QueueClick("Box");
  ui().QueueClick("Next");
  app().ProcessMessages();
  // The native click toggled the check box from true to false and ran its OnClick once.
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(box_clicks, 1);
  EXPECT_EQ(next_clicks, 1);

  next.SetEnabled(false);
  ui().QueueClick("Next");
  next.SetEnabled(true);  // enabled again before the click is processed: it counts
  app().ProcessMessages();
  EXPECT_EQ(next_clicks, 2);

  // Unary + turns each captureless lambda into a function pointer, so both have one type and the
  // braced list can be iterated.
  for (auto change : {+[](Button& b) { b.SetEnabled(false); }, +[](Button& b) { b.Hide(); }}) {
    next.SetEnabled(true);
    next.Show();
    change(next);
    ui().QueueClick("Next");
    app().ProcessMessages();
  }
  EXPECT_EQ(next_clicks, 2);
  // A click queued on a disabled Next or on a hidden Next is not delivered. Both clicks are
  // recorded as ignored, and the count stays at 2.
  EXPECT_EQ(ui().ignored_actions().size(), 2u);
}

TEST_F(ApplicationTest, EnterAndEscPressTheDefaultAndCancelButtons) {
  platform::WidgetSpec cancel_spec = Spec("Cancel", {224, 152, 75, 25}, "&Cancel");
  cancel_spec.is_cancel = true;
  Button cancel(form, cancel_spec);
  platform::WidgetSpec default_spec = Spec("Ok", {0, 0, 75, 25}, "&Ok");
  default_spec.is_default = true;
  Button ok(form, default_spec);
  platform::WidgetSpec memo_spec = Spec("Memo", {0, 30, 100, 100});
  memo_spec.keeps_enter_and_escape = true;
  Memo memo(form, memo_spec);
  Label label(form, Spec("Label"));
  std::string pressed;
  ok.OnClick = [&] { pressed += "ok "; };
  cancel.OnClick = [&] { pressed += "cancel "; };
  next.OnClick = [&] { pressed += "next "; };
  form.Show();
  // A form that shows gives the first control in tab order the focus: Next,
  // the first made, which takes Enter itself.
  ui().QueueKey(platform::sim::kVkReturn);
  app().ProcessMessages();
  EXPECT_EQ(pressed, "next ");

  struct Row {
    const char* name;
    Control* focus;
    int key;
    bool alt;
    std::string expected;
  };
  using platform::sim::kVkEscape;
  using platform::sim::kVkReturn;
  // Enter on a control that does not keep it presses the default Ok, and Esc presses Cancel. A
  // focused push button takes Enter itself, and the memo keeps both keys. Alt with the letter
  // after & in a caption presses that button wherever the focus is.
  const std::vector<Row> rows = {
      {"Enter on a label", &label, kVkReturn, false, "ok "},
      {"Esc on a label", &label, kVkEscape, false, "cancel "},
      {"Enter on a focused push button", &next, kVkReturn, false, "next "},
      {"Enter kept by the memo", &memo, kVkReturn, false, ""},
      {"Esc kept by the memo", &memo, kVkEscape, false, ""},
      {"Alt+N", &memo, 'N', true, "next "},
      {"Alt+C", &label, 'C', true, "cancel "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pressed.clear();
    row.focus->SetFocus();
    ui().QueueKey(row.key, row.alt);
    app().ProcessMessages();
    EXPECT_EQ(pressed, row.expected);
  }
  cancel.Hide();  // Esc only while Cancel is shown
  pressed.clear();
  label.SetFocus();
  ui().QueueKey(kVkEscape);
  app().ProcessMessages();
  EXPECT_EQ(pressed, "");
}

TEST_F(ApplicationTest, MemoKeepsItsLinesJoinedByCrLf) {
  Memo memo(form, Spec("Memo"));
  const std::vector<std::string> lines = {"Version History", "---", "", "2.2.1", "- fix"};
  memo.SetLines(lines);
  // SetLines joins the lines with CR LF, and Lines splits the caption back, empty line included.
  EXPECT_EQ(memo.Caption(), "Version History\r\n---\r\n\r\n2.2.1\r\n- fix");
  EXPECT_EQ(memo.Lines(), lines);
  memo.SetCaption("a\nb\rc\r\n");
  // Each of LF, CR and CR LF ends one line, and the trailing break adds no empty line.
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ApplicationTest, TheFormStaysHiddenUntilShownAndPropertiesReachTheWidget) {
  EXPECT_FALSE(form.Showing());
  // Before the form shows, its controls are not effectively visible even though none was hidden.
  EXPECT_FALSE(ui().EffectivelyVisible(next.Widget()));
  next.SetLeft(10);
  next.SetHeight(30);
  next.SetFontBold(true);
  const auto& state = ui().State("Next");
  EXPECT_EQ(state.bounds.left, 10);
  // Top keeps its layout value; only the properties that were set change.
  EXPECT_EQ(state.bounds.top, 152);
  EXPECT_EQ(state.bounds.height, 30);
  EXPECT_TRUE(state.font.bold);
  EXPECT_EQ(state.parent, form.Widget());
  EXPECT_EQ(next.OwnerForm(), &form);
  form.Show();
  EXPECT_TRUE(ui().EffectivelyVisible(next.Widget()));
}

}  // namespace
