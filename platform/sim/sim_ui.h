// Simulated native windows: widgets kept in memory with every property of
// their spec, focus, a message loop that runs the user actions a test
// queued, and message boxes answered from a script. Nothing here decides
// behaviour of the controls; it only stands in for the user and the screen.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_ui.h"

namespace platform::sim {

class SimPlatform;

inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;

struct MessageBoxRecord {
  WidgetId owner = kNoWidget;
  std::string text;
  std::string caption;
  std::uint32_t flags = 0;
  int answer = id::kNone;
  bool scripted = false;         // answered from QueueAnswer or QueueEscape
  bool by_escape = false;        // the script pressed Esc
  bool closed_at_once = false;   // shown after Quit
  // The script gave an answer this box cannot give (a button it has not, or
  // Esc where Esc does nothing): reported as a broken test; the box took its
  // default button and counts as unexpected.
  bool refused = false;
};

class SimUi : public NativeUi {
 public:
  explicit SimUi(SimPlatform& sim);

  void SetEvents(UiEvents* events) override { events_ = events; }
  void SetApplicationTitle(std::string_view title) override { application_title_ = title; }
  WidgetId Create(const WidgetSpec& spec) override;
  void Destroy(WidgetId widget) override;
  void SetText(WidgetId w, std::string_view text) override;
  std::string GetText(WidgetId w) override;
  void SetVisible(WidgetId w, bool visible) override;
  bool IsVisible(WidgetId w) override;
  void SetEnabled(WidgetId w, bool enabled) override;
  bool IsEnabled(WidgetId w) override;
  void SetChecked(WidgetId w, bool checked) override;
  bool IsChecked(WidgetId w) override;
  void SetFont(WidgetId w, const FontSpec& font) override;
  void SetBounds(WidgetId w, const Rect& bounds) override;
  Rect GetBounds(WidgetId w) override;
  Size TextExtent(WidgetId w) override;
  void SetFocus(WidgetId w) override;
  WidgetId Focused() override { return focus_; }
  void ShowForm(WidgetId form) override;
  Handle NativeHandle(WidgetId w) override;
  int RunLoop() override;
  void PumpMessages() override;
  void Quit(int code) override;
  bool QuitRequested() override { return quit_; }
  int MessageBox(WidgetId owner, std::string_view text, std::string_view caption,
                 std::uint32_t flags) override;

  // ---- inspection
  // What the task bar would show for the program.
  const std::string& application_title() const { return application_title_; }
  // The live widget with this name (the most recently created), or none.
  WidgetId FindByName(std::string_view name) const;
  bool Exists(WidgetId w) const { return widgets_.count(w) != 0; }
  // Current properties; aborts for an unknown id (a broken test).
  const WidgetSpec& State(WidgetId w) const;
  const WidgetSpec& State(std::string_view name) const { return State(FindByName(name)); }
  // Visible itself and every parent, and its form shown.
  bool EffectivelyVisible(WidgetId w) const;
  // Enabled itself and every parent.
  bool EffectivelyEnabled(WidgetId w) const;
  // How often ShowForm ran for this form.
  int ShowCount(WidgetId form) const;
  std::size_t widget_count() const { return widgets_.size(); }

  // ---- user actions, run at the next pump or loop iteration
  void QueueClick(WidgetId w);
  void QueueClick(std::string_view name);
  void QueueCloseBox(WidgetId form);
  void QueueCloseBox(std::string_view form_name);
  // A key pressed on the focused widget (or `target`), as the form's
  // keyboard interface on Windows handles it: Enter and Esc press the form's
  // default and cancel buttons (a focused push button or browse button takes
  // Enter itself; a memo that keeps Enter and Esc gets them); Tab and the
  // arrow keys move the focus along the tab order (an edit or memo keeps the
  // arrows, a memo keeps Tab); Alt+letter presses the button with that
  // underlined letter. Of the rest, only Alt+Down on an edit reaches the
  // events (OnKeyDown); the others stay with the control.
  void QueueKey(int key, bool alt = false, WidgetId target = kNoWidget);
  // Items dropped from the shell on `w`; as on Windows, only a visible,
  // enabled widget that accepts dropped files receives them.
  void QueueDropFiles(WidgetId w, std::vector<std::string> paths);
  void QueueQueryEndSession(WidgetId form);
  // Anything else a test wants to happen "while the program runs".
  void QueueAction(std::function<void()> action);
  std::size_t pending_actions() const { return actions_.size(); }

  // Clicks and keys that did nothing because their target was hidden,
  // disabled or gone (e.g. "click Button1 ignored").
  const std::vector<std::string>& ignored_actions() const { return ignored_; }
  const std::vector<bool>& end_session_answers() const { return end_session_answers_; }

  // ---- message boxes
  // The user's answer to the next box: a press of the button with this id.
  // The box must have that button (id::kCancel only in a box with Cancel,
  // id::kOk only in one with OK, ...): the real box cannot answer otherwise,
  // so any other answer is reported as a broken test (broken_test.h).
  void QueueAnswer(int id) { answers_.push_back({id, false}); }
  // The user presses Esc in the next box, which does what the real box
  // does: OK alone answers OK, a box with Cancel answers Cancel, a Yes/No
  // box answers No only with mb::kEscapeAnswersNo. Where Esc does nothing
  // (any other Yes/No box, Abort/Retry/Ignore) it is reported as a broken
  // test, as an impossible answer is.
  void QueueEscape() { answers_.push_back({id::kNone, true}); }
  std::size_t pending_answers() const { return answers_.size(); }
  const std::vector<MessageBoxRecord>& message_boxes() const { return boxes_; }
  // Boxes that found no scripted answer they could give (they took their
  // default button).
  std::size_t unexpected_boxes() const;
  // The answers a box with these flags can give (the ids of its buttons),
  // and what Esc gives in it (id::kNone: Esc does nothing).
  static std::vector<int> PossibleAnswers(std::uint32_t flags);
  static int EscapeAnswer(std::uint32_t flags);

  // ---- the loop
  bool starved() const { return starved_; }  // RunLoop ran out of actions
  int quit_code() const { return quit_code_; }
  // Forgets a Quit so a further test step can run the loop again.
  void ResetQuit() { quit_ = false; quit_code_ = 0; }

 private:
  struct Widget {
    WidgetSpec spec;
    int shown = 0;  // forms: ShowForm calls
  };
  Widget& Get(WidgetId w);
  Widget* Live(WidgetId w);  // null once destroyed
  const Widget* Find(WidgetId w) const;
  WidgetId FormOf(WidgetId w) const;
  void RunAction();
  void Click(WidgetId w);
  void ClickFocusing(WidgetId w);
  void Key(int key, bool alt, WidgetId target);
  // What Tab visits in a form: focusable widgets whose own flags are visible
  // and enabled, inside visible, enabled containers, by tab order, then
  // creation.
  std::vector<WidgetId> FocusOrder(WidgetId form) const;
  void AppendFocusable(WidgetId container, std::vector<WidgetId>& out) const;
  void MoveFocus(WidgetId form, bool forward);
  // The focus was on `w` or inside it, which was hidden or disabled: it goes
  // to the first widget in the form's order, as it does on Windows.
  void FocusAwayFrom(WidgetId w);
  bool Contains(WidgetId outer, WidgetId inner) const;
  WidgetId FindButton(WidgetId form, bool (*pick)(const Widget&, int), int arg) const;
  static int DefaultAnswer(std::uint32_t flags);

  SimPlatform& sim_;
  UiEvents* events_ = nullptr;
  std::string application_title_;
  std::map<WidgetId, Widget> widgets_;
  WidgetId next_id_ = 1;
  WidgetId focus_ = kNoWidget;
  std::deque<std::function<void()>> actions_;
  std::vector<std::string> ignored_;
  std::vector<bool> end_session_answers_;
  struct Answer {
    int id = id::kNone;
    bool escape = false;
  };
  std::deque<Answer> answers_;
  std::vector<MessageBoxRecord> boxes_;
  bool quit_ = false;
  int quit_code_ = 0;
  bool starved_ = false;
};

}  // namespace platform::sim
