/*
 * Simulates native widgets as a map from id to Widget, holding each widget's spec and how often it
 * was shown, with one focused id across all forms. User input is queued as actions that RunLoop or
 * PumpMessages run. When an action runs, it checks the target and its ancestors for visibility and
 * enabled state before passing the input to the events sink. Input that fails these checks is
 * noted in ignored_. Message boxes take the next scripted answer, or their default button. An
 * answer a box cannot give is reported as a broken test, and the box takes its default. After
 * Quit, boxes close at once.
 */
#include "platform/sim/sim_ui.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/sim/broken_test.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_text_metrics.h"

namespace platform::sim {
namespace {

bool IsPushButton(WidgetKind k) { return k == WidgetKind::kPushButton; }

// Containers are walked for tab order but never take the focus themselves.
bool IsContainerKind(WidgetKind k) {
  return k == WidgetKind::kForm || k == WidgetKind::kPageControl || k == WidgetKind::kPage;
}

bool IsFocusableKind(WidgetKind k) {
  return k == WidgetKind::kCheckBox || k == WidgetKind::kPushButton || k == WidgetKind::kMemo ||
         k == WidgetKind::kEdit || k == WidgetKind::kBrowseButton;
}

// Relies on the Windows virtual keys left, up, right and down being consecutive.
bool IsArrow(int key) { return key >= kVkLeft && key <= kVkDown; }

// The letter after a single "&" in a caption ("&Next" -> 'N'), or 0.
char Accelerator(const std::string& caption) {
  // "&&" is a literal ampersand and is skipped, so "&&Save &As" gives 'A'. A trailing '&' gives 0,
  // and the letter is returned upper-cased.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
  }
  return 0;
}

// A multi-line edit keeps only CR LF line breaks; the real memo is handed
// its text with every lone LF made CR LF, so reading it back shows them so.
std::string MemoText(std::string_view text) {
  // "a\nb\r\nc" becomes "a\r\nb\r\nc"; existing CR LF pairs are left as they are.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  // Upper-case hex without a prefix: 36 gives "24".
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

SimUi::SimUi(SimPlatform& sim) : sim_(sim) {}

// Aborts on an unknown id, unlike Live and Find, which return null for one.
SimUi::Widget& SimUi::Get(WidgetId w) {
  auto it = widgets_.find(w);
  if (it == widgets_.end()) std::abort();  // a stale id is a bug of the caller
  return it->second;
}

const SimUi::Widget* SimUi::Find(WidgetId w) const {
  auto it = widgets_.find(w);
  return it == widgets_.end() ? nullptr : &it->second;
}

WidgetId SimUi::Create(const WidgetSpec& spec) {
  // A parent that does not exist fails the create without using up an id. Ids only increase, so
  // creation order is id order.
  if (spec.parent != kNoWidget && !Exists(spec.parent)) return kNoWidget;
  const WidgetId id = next_id_++;
  widgets_[id].spec = spec;
  if (spec.kind == WidgetKind::kMemo) widgets_[id].spec.text = MemoText(spec.text);
  return id;
}

// Children are collected before recursing because each Destroy erases from widgets_. Each
// recursive call clears the focus if it held it.
void SimUi::Destroy(WidgetId widget) {
  if (!Exists(widget)) return;
  std::vector<WidgetId> children;
  for (const auto& [id, w] : widgets_)
    if (w.spec.parent == widget) children.push_back(id);
  for (WidgetId child : children) Destroy(child);
  widgets_.erase(widget);
  if (focus_ == widget) focus_ = kNoWidget;
}

// A window that is gone ignores what it is told and reads as empty, as a
// destroyed HWND does; the toolkit may still hold the id of a child whose
// form was destroyed.
SimUi::Widget* SimUi::Live(WidgetId w) {
  auto it = widgets_.find(w);
  return it == widgets_.end() ? nullptr : &it->second;
}

void SimUi::SetText(WidgetId w, std::string_view text) {
  if (Widget* x = Live(w))
    x->spec.text = x->spec.kind == WidgetKind::kMemo ? MemoText(text) : std::string(text);
}
std::string SimUi::GetText(WidgetId w) {
  const Widget* x = Live(w);
  return x ? x->spec.text : std::string();
}
void SimUi::SetVisible(WidgetId w, bool visible) {
  Widget* x = Live(w);
  if (x == nullptr) return;
  // The flag changes before the focus moves, so the new tab order already leaves this widget out.
  x->spec.visible = visible;
  if (!visible) FocusAwayFrom(w);
}
bool SimUi::IsVisible(WidgetId w) {
  const Widget* x = Live(w);
  return x && x->spec.visible;
}
void SimUi::SetEnabled(WidgetId w, bool enabled) {
  Widget* x = Live(w);
  if (x == nullptr) return;
  x->spec.enabled = enabled;
  if (!enabled) FocusAwayFrom(w);
}
bool SimUi::IsEnabled(WidgetId w) {
  const Widget* x = Live(w);
  return x && x->spec.enabled;
}
void SimUi::SetChecked(WidgetId w, bool checked) {
  if (Widget* x = Live(w)) x->spec.checked = checked;
}
bool SimUi::IsChecked(WidgetId w) {
  const Widget* x = Live(w);
  return x && x->spec.checked;
}
void SimUi::SetFont(WidgetId w, const FontSpec& font) {
  if (Widget* x = Live(w)) x->spec.font = font;
}
void SimUi::SetBounds(WidgetId w, const Rect& bounds) {
  if (Widget* x = Live(w)) x->spec.bounds = bounds;
}
Rect SimUi::GetBounds(WidgetId w) {
  const Widget* x = Live(w);
  return x ? x->spec.bounds : Rect{};
}
Size SimUi::TextExtent(WidgetId w) {
  const Widget* x = Live(w);
  return x ? MeasureText(x->spec.text, x->spec.font) : Size{};
}
void SimUi::SetFocus(WidgetId w) {
  // Focus is set without checking visibility or enabled state.
  if (Live(w) != nullptr) focus_ = w;
}

void SimUi::ShowForm(WidgetId form) {
  Widget* w = Live(form);
  if (w == nullptr) return;
  w->spec.visible = true;
  // EffectivelyVisible needs a top-level widget shown at least once.
  ++w->shown;
  // A window that shows becomes the active one; unless one of its controls
  // already has the focus, the first in tab order takes it.
  if (focus_ == kNoWidget || FormOf(focus_) != form) {
    // With nothing focusable, the form itself holds the focus.
    const std::vector<WidgetId> order = FocusOrder(form);
    focus_ = order.empty() ? form : order.front();
  }
}

bool SimUi::Contains(WidgetId outer, WidgetId inner) const {
  // Walks up from inner through its parents, so a widget contains itself.
  for (const Widget* w = Find(inner); w != nullptr; inner = w->spec.parent, w = Find(inner))
    if (inner == outer) return true;
  return false;
}

void SimUi::AppendFocusable(WidgetId container, std::vector<WidgetId>& out) const {
  // Sorted by (tab_order, id), so equal tab orders keep creation order: ids 5, 7 and 3 with orders
  // 2, 1 and 1 give 3, 7, 5. A hidden or disabled container drops its whole subtree.
  std::vector<std::pair<std::pair<int, WidgetId>, WidgetId>> children;
  for (const auto& [id, w] : widgets_)
    if (w.spec.parent == container) children.push_back({{w.spec.tab_order, id}, id});
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    const WidgetSpec& spec = Find(child.second)->spec;
    if (!spec.visible || !spec.enabled) continue;
    if (IsContainerKind(spec.kind))
      AppendFocusable(child.second, out);
    else if (IsFocusableKind(spec.kind))
      out.push_back(child.second);
  }
}

std::vector<WidgetId> SimUi::FocusOrder(WidgetId form) const {
  std::vector<WidgetId> order;
  AppendFocusable(form, order);
  return order;
}

void SimUi::MoveFocus(WidgetId form, bool forward) {
  const std::vector<WidgetId> order = FocusOrder(form);
  if (order.empty()) {
    focus_ = form;
    return;
  }
  const auto here = std::find(order.begin(), order.end(), focus_);
  const std::size_t n = order.size();
  // Wraps at both ends. With n = 3, going back from index 0 gives (0 + 2) % 3 = 2. When the focus
  // is not in the order, forward starts at the first entry and backward at the last.
  std::size_t next = forward ? 0 : n - 1;
  if (here != order.end()) {
    const auto i = static_cast<std::size_t>(here - order.begin());
    next = forward ? (i + 1) % n : (i + n - 1) % n;
  }
  focus_ = order[next];
}

void SimUi::FocusAwayFrom(WidgetId w) {
  // Acts only when the focus lies inside w. A form that is only disabled keeps its focus.
  if (focus_ == kNoWidget || !Contains(w, focus_)) return;
  const WidgetId form = FormOf(w);
  if (form == w) {
    // A hidden form is no longer the active window; nothing of it has keys.
    if (!Find(form)->spec.visible) focus_ = kNoWidget;
    return;
  }
  const std::vector<WidgetId> order = FocusOrder(form);
  focus_ = order.empty() ? form : order.front();
}

// Nonzero and distinct for each live id, 0 once the widget is gone.
Handle SimUi::NativeHandle(WidgetId w) { return Live(w) ? 0x10000 + w : 0; }

const WidgetSpec& SimUi::State(WidgetId w) const {
  const Widget* found = Find(w);
  if (found == nullptr) std::abort();
  return found->spec;
}

// Scans in id order and keeps the last match, so the most recently created widget of that name
// wins.
WidgetId SimUi::FindByName(std::string_view name) const {
  WidgetId found = kNoWidget;
  for (const auto& [id, w] : widgets_)
    if (w.spec.name == name) found = id;
  return found;
}

WidgetId SimUi::FormOf(WidgetId w) const {
  const Widget* widget = Find(w);
  // The topmost ancestor, or kNoWidget when w or any parent on the way is unknown.
  while (widget != nullptr && widget->spec.parent != kNoWidget) {
    w = widget->spec.parent;
    widget = Find(w);
  }
  return widget ? w : kNoWidget;
}

bool SimUi::EffectivelyVisible(WidgetId w) const {
  // Every ancestor must be visible and the top-level must have been shown; a chain that reaches an
  // unknown id reads as hidden.
  for (const Widget* widget = Find(w); widget != nullptr; widget = Find(widget->spec.parent)) {
    if (!widget->spec.visible) return false;
    if (widget->spec.parent == kNoWidget) return widget->shown > 0;
  }
  return false;
}

bool SimUi::EffectivelyEnabled(WidgetId w) const {
  const Widget* widget = Find(w);
  if (widget == nullptr) return false;
  for (; widget != nullptr; widget = Find(widget->spec.parent))
    if (!widget->spec.enabled) return false;
  return true;
}

int SimUi::ShowCount(WidgetId form) const {
  const Widget* w = Find(form);
  return w ? w->shown : 0;
}

// ------------------------------------------------------------ user actions

void SimUi::QueueAction(std::function<void()> action) { actions_.push_back(std::move(action)); }

void SimUi::QueueClick(WidgetId w) {
  // The id is checked when the action runs, not when it is queued.
  QueueAction([this, w] { ClickFocusing(w); });
}

void SimUi::QueueClick(std::string_view name) {
  std::string n(name);
  // The name is looked up when the action runs, so a widget created by an earlier action can be
  // clicked.
  QueueAction([this, n] {
    WidgetId w = FindByName(n);
    if (w == kNoWidget) {
      ignored_.push_back("click " + n + " ignored: no such widget");
      return;
    }
    ClickFocusing(w);
  });
}

void SimUi::Click(WidgetId w) {
  const Widget* widget = Find(w);
  if (widget == nullptr || !EffectivelyVisible(w) || !EffectivelyEnabled(w)) {
    ignored_.push_back("click " + (widget ? widget->spec.name : std::to_string(w)) + " ignored");
    return;
  }
  // The check box toggles before OnClick, so the handler sees the new state. Get is used because
  // `widget` is const.
  if (widget->spec.kind == WidgetKind::kCheckBox) Get(w).spec.checked = !widget->spec.checked;
  if (events_ != nullptr) events_->OnClick(w);
}

// The mouse, or a mnemonic, which clicks the same way: the button takes the
// focus first. Enter and Esc press a button without moving the focus.
void SimUi::ClickFocusing(WidgetId w) {
  // The focus moves only when the click will be taken.
  if (Find(w) != nullptr && EffectivelyVisible(w) && EffectivelyEnabled(w)) focus_ = w;
  Click(w);
}

void SimUi::QueueCloseBox(WidgetId form) {
  QueueAction([this, form] {
    // Whether the id is a form is not checked; only its effective visibility is.
    if (!EffectivelyVisible(form)) {
      ignored_.push_back("close box of a hidden form ignored");
      return;
    }
    if (events_ != nullptr) events_->OnCloseRequest(form);
  });
}

void SimUi::QueueCloseBox(std::string_view form_name) {
  std::string n(form_name);
  QueueAction([this, n] {
    WidgetId form = FindByName(n);
    if (form == kNoWidget || !EffectivelyVisible(form)) {
      ignored_.push_back("close box of " + n + " ignored");
      return;
    }
    if (events_ != nullptr) events_->OnCloseRequest(form);
  });
}

void SimUi::QueueDropFiles(WidgetId w, std::vector<std::string> paths) {
  QueueAction([this, w, paths = std::move(paths)] {
    const Widget* widget = Find(w);
    if (widget == nullptr || !widget->spec.accepts_dropped_files || !EffectivelyVisible(w) ||
        !EffectivelyEnabled(w)) {
      ignored_.push_back("drop on " + (widget ? widget->spec.name : std::to_string(w)) +
                         " ignored");
      return;
    }
    // An empty list is accepted but raises no event.
    if (events_ != nullptr && !paths.empty()) events_->OnDropFiles(w, paths);
  });
}

void SimUi::QueueQueryEndSession(WidgetId form) {
  QueueAction([this, form] {
    // Without an events sink the answer is true. Answers are kept in the order the queries ran.
    end_session_answers_.push_back(events_ == nullptr || events_->OnQueryEndSession(form));
  });
}

void SimUi::QueueKey(int key, bool alt, WidgetId target) {
  QueueAction([this, key, alt, target] { Key(key, alt, target); });
}

// The first clickable push button of `form` in id order that `pick` accepts. `pick` is a plain
// function pointer, so only captureless lambdas can be passed; the letter comes through `arg`.
WidgetId SimUi::FindButton(WidgetId form, bool (*pick)(const Widget&, int), int arg) const {
  for (const auto& [id, w] : widgets_)
    if (IsPushButton(w.spec.kind) && FormOf(id) == form && pick(w, arg) &&
        EffectivelyVisible(id) && EffectivelyEnabled(id))
      return id;
  return kNoWidget;
}

void SimUi::Key(int key, bool alt, WidgetId target) {
  // The key goes to `target` when given, else to the focused widget. Handling runs in order: Enter
  // and Esc, then Alt mnemonics, then Tab and arrows, then Alt+Down on an edit. Any other key is
  // dropped without a note.
  const WidgetId to = target != kNoWidget ? target : focus_;
  const Widget* focused = Find(to);
  const WidgetId form = to != kNoWidget ? FormOf(to) : kNoWidget;
  const bool enter_or_esc = !alt && (key == kVkReturn || key == kVkEscape);
  // With no focused widget the kind reads as a form, so only the form-wide rules apply.
  const WidgetKind kind = focused ? focused->spec.kind : WidgetKind::kForm;

  if (enter_or_esc && !(focused && focused->spec.keeps_enter_and_escape)) {
    if (key == kVkReturn && focused &&
        (IsPushButton(kind) || kind == WidgetKind::kBrowseButton)) {
      // Enter on a focused button presses it without moving the focus; otherwise the form's
      // default button (Enter) or cancel button (Esc) is pressed.
      Click(to);
      return;
    }
    const WidgetId button =
        key == kVkReturn
            ? FindButton(form, [](const Widget& w, int) { return w.spec.is_default; }, 0)
            : FindButton(form, [](const Widget& w, int) { return w.spec.is_cancel; }, 0);
    if (button == kNoWidget) {
      ignored_.push_back("key " + std::to_string(key) + " ignored");
      return;
    }
    Click(button);
    return;
  }
  // Virtual key codes of letters and digits equal their upper-case ASCII codes. An Alt key with no
  // matching mnemonic falls through to the rules below.
  if (alt && std::isalnum(key)) {
    const WidgetId button = FindButton(
        form, [](const Widget& w, int letter) { return Accelerator(w.spec.text) == letter; },
        std::toupper(key));
    if (button != kNoWidget) {
      ClickFocusing(button);
      return;
    }
  }
  if (to == kNoWidget || focused == nullptr) {
    ignored_.push_back("key " + std::to_string(key) + " ignored: no target");
    return;
  }
  // A multi-line edit wants every key, a single-line one the arrows.
  const bool wants_arrows = kind == WidgetKind::kEdit || kind == WidgetKind::kMemo;
  // Tab only moves forward; a memo keeps Tab, and then nothing happens.
  if (!alt && key == kVkTab && kind != WidgetKind::kMemo) {
    MoveFocus(form, true);
    return;
  }
  if (!alt && IsArrow(key) && !wants_arrows) {
    // Right and Down move forward, Left and Up move back.
    MoveFocus(form, key == kVkRight || key == kVkDown);
    return;
  }
  // The only key passed on to the program.
  if (alt && key == kVkDown && kind == WidgetKind::kEdit && events_ != nullptr)
    events_->OnKeyDown(to, key, alt);
}

// ------------------------------------------------------------------ loop

void SimUi::RunAction() {
  // Moved out and popped before running, so the action can queue more without invalidating itself.
  std::function<void()> action = std::move(actions_.front());
  actions_.pop_front();
  action();
}

int SimUi::RunLoop() {
  starved_ = false;
  // As GetMessage: the quit is seen only once no posted message is left, so
  // a click queued behind the one that ended the program is still handled.
  while (!actions_.empty()) RunAction();
  // starved_ marks a queue that ran dry with no Quit: the program would have waited for input the
  // test never queued.
  if (!quit_) starved_ = true;
  return quit_code_;
}

void SimUi::PumpMessages() {
  // Only what is pending now; an action that queues another leaves it for
  // the next pump, as a posted message would be.
  for (std::size_t n = actions_.size(); n > 0 && !actions_.empty(); --n) RunAction();
}

void SimUi::Quit(int code) {
  // As PostQuitMessage: a later call replaces the code of an earlier one.
  quit_ = true;
  quit_code_ = code;
}

// ----------------------------------------------------------- message boxes

// The default button: MB_DEFBUTTON1 to 4 count from the first button.
int SimUi::DefaultAnswer(std::uint32_t flags) {
  const std::vector<int> buttons = PossibleAnswers(flags);
  if (buttons.empty()) return id::kOk;
  // Bits 8 to 11 pick the button: MB_YESNO with MB_DEFBUTTON2 (0x100) gives index 1, No. An index
  // past the last button falls back to the first, and an unknown type answers OK.
  const std::size_t index = (flags >> 8) & 0xFu;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

std::vector<int> SimUi::PossibleAnswers(std::uint32_t flags) {
  switch (flags & mb::kTypeMask) {
    case mb::kOk: return {id::kOk};
    case mb::kOkCancel: return {id::kOk, id::kCancel};
    case mb::kAbortRetryIgnore: return {id::kAbort, id::kRetry, id::kIgnore};
    case mb::kYesNoCancel: return {id::kYes, id::kNo, id::kCancel};
    case mb::kYesNo: return {id::kYes, id::kNo};
    case mb::kRetryCancel: return {id::kRetry, id::kCancel};
    case mb::kCancelTryContinue: return {id::kCancel, id::kTryAgain, id::kContinue};
    // An unknown type has no buttons, so Esc gets kNone and the default is OK.
    default: return {};
  }
}

// Windows' rule: Esc closes a box that has a Cancel button (with Cancel) or
// OK alone (with OK); in any other box it does nothing. Our Yes/No boxes
// with kEscapeAnswersNo answer it with No.
int SimUi::EscapeAnswer(std::uint32_t flags) {
  const std::uint32_t type = flags & mb::kTypeMask;
  if (type == mb::kOk) return id::kOk;
  // Without kEscapeAnswersNo, Esc on Yes/No gets kNone, and a scripted Esc is then refused.
  if (type == mb::kYesNo) return (flags & mb::kEscapeAnswersNo) != 0 ? id::kNo : id::kNone;
  for (int answer : PossibleAnswers(flags))
    if (answer == id::kCancel) return id::kCancel;
  return id::kNone;
}

int SimUi::MessageBox(WidgetId owner, std::string_view text, std::string_view caption,
                      std::uint32_t flags) {
  MessageBoxRecord box;
  box.owner = owner;
  box.text = text;
  box.caption = caption;
  box.flags = flags;
  sim_.journal().Add("ui.MessageBox " + box.caption + ": " + box.text);
  // After Quit the box closes at once without taking a scripted answer, so the queue stays for
  // later boxes.
  if (quit_) {
    box.closed_at_once = true;
    box.answer = id::kNone;
  } else if (!answers_.empty()) {
    const Answer scripted = answers_.front();
    answers_.pop_front();
    box.by_escape = scripted.escape;
    const int answer = scripted.escape ? EscapeAnswer(flags) : scripted.id;
    const std::vector<int> possible = PossibleAnswers(flags);
    // The scripted answer must be one of this box's buttons; otherwise the box takes its default
    // and the test is reported broken.
    if (answer != id::kNone && std::find(possible.begin(), possible.end(), answer) != possible.end()) {
      box.scripted = true;
      box.answer = answer;
    } else {
      box.refused = true;
      box.answer = DefaultAnswer(flags);
      ReportBrokenTest("the box \"" + box.caption + ": " + box.text + "\" (flags 0x" +
                       Hex(flags) + ") cannot answer " +
                       (scripted.escape ? std::string("Esc") : "id " + std::to_string(scripted.id)) +
                       "; it took its default button");
    }
  } else {
    // No script left: the default button answers, and the box counts as unexpected.
    box.answer = DefaultAnswer(flags);
  }
  boxes_.push_back(box);
  return box.answer;
}

std::size_t SimUi::unexpected_boxes() const {
  std::size_t n = 0;
  // Counts boxes answered by their default, both unscripted ones and refused ones; boxes closed by
  // Quit are excluded.
  for (const MessageBoxRecord& b : boxes_)
    if (!b.scripted && !b.closed_at_once) ++n;
  return n;
}

}  // namespace platform::sim
