// The native widgets on the real API: a wizard-like form under Wine.
#include "platform/win32/windows_api.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_ui.h"

namespace {

using platform::FontSpec;
using platform::kNoWidget;
using platform::Rect;
using platform::UiEvents;
using platform::WidgetId;
using platform::WidgetKind;
using platform::WidgetSpec;
using platform::win32::Win32Ui;

struct Recorder : UiEvents {
  struct Key {
    WidgetId widget;
    int key;
    bool alt;
  };
  std::vector<WidgetId> clicks;
  std::vector<WidgetId> closes;
  std::vector<Key> keys;
  bool allow_end_session = true;
  bool throw_on_click = false;

  void OnClick(WidgetId w) override {
    clicks.push_back(w);
    if (throw_on_click) throw std::runtime_error("handler failed");
  }
  void OnCloseRequest(WidgetId form) override { closes.push_back(form); }
  bool OnQueryEndSession(WidgetId) override { return allow_end_session; }
  void OnKeyDown(WidgetId w, int key, bool alt) override { keys.push_back({w, key, alt}); }
};

WidgetSpec Spec(WidgetKind kind, WidgetId parent, const char* name, Rect bounds,
                const char* text = "", int tab_order = 0) {
  WidgetSpec s;
  s.kind = kind;
  s.parent = parent;
  s.name = name;
  s.bounds = bounds;
  s.text = text;
  s.tab_order = tab_order;
  return s;
}

// The wizard's window in miniature: a page control with two pages, the
// second hidden, and the two buttons over its lower right corner. Cancel is
// created before Next so that creation order and tab order differ.
struct Wizard {
  Recorder events;
  std::unique_ptr<Win32Ui> ui = std::make_unique<Win32Ui>();
  WidgetId form{}, pages{}, page1{}, page2{}, label{}, red{}, mark{}, check{}, edit{}, memo{},
      cancel{}, next{};

  Wizard() {
    ui->SetEvents(&events);
    WidgetSpec f = Spec(WidgetKind::kForm, kNoWidget, "OrvexInstaller", {0, 0, 390, 184},
                        "Installing Orvex QVR v2.2.1");
    f.visible = false;
    form = ui->Create(f);
    pages = ui->Create(Spec(WidgetKind::kPageControl, form, "PageControl1", {0, 0, 390, 184}));
    page1 = ui->Create(Spec(WidgetKind::kPage, pages, "TabSheet1", {}, "Introduction"));
    WidgetSpec p2 = Spec(WidgetKind::kPage, pages, "TabSheet4", {}, "Changes");
    p2.visible = false;
    page2 = ui->Create(p2);

    WidgetSpec l = Spec(WidgetKind::kLabel, page1, "Label1", {8, 8, 236, 65}, "Welcome");
    l.word_wrap = true;
    label = ui->Create(l);
    WidgetSpec r = Spec(WidgetKind::kLabel, page1, "Label3", {8, 80, 227, 26}, "Be online");
    r.text_color = platform::kColorRed;
    red = ui->Create(r);
    WidgetSpec m = Spec(WidgetKind::kLabel, page1, "Label10", {250, 8, 17, 16}, "a");
    m.font = FontSpec{"Marlett", 16, true};
    mark = ui->Create(m);
    WidgetSpec c = Spec(WidgetKind::kCheckBox, page1, "CheckBox4", {8, 110, 121, 17},
                        "View Changes", 1);
    c.checked = true;
    check = ui->Create(c);
    edit = ui->Create(Spec(WidgetKind::kEdit, page1, "DirectoryEdit1", {150, 110, 100, 21},
                           "C:\\Program Files\\Orvex", 0));
    WidgetSpec me = Spec(WidgetKind::kMemo, page2, "Memo1", {2, 2, 377, 140}, "Version History");
    me.keeps_enter_and_escape = true;
    me.font = FontSpec{"Lucida Console", 11, false};
    memo = ui->Create(me);

    WidgetSpec b2 = Spec(WidgetKind::kPushButton, form, "Button2", {224, 152, 75, 25},
                         "&Cancel", 2);
    b2.is_cancel = true;
    cancel = ui->Create(b2);
    WidgetSpec b1 = Spec(WidgetKind::kPushButton, form, "Button1", {304, 152, 75, 25},
                         "&Next", 1);
    b1.is_default = true;
    next = ui->Create(b1);

    ui->ShowForm(form);
    ui->PumpMessages();
  }

  HWND H(WidgetId w) { return reinterpret_cast<HWND>(ui->NativeHandle(w)); }

  void ShowSecondPage() {
    ui->SetVisible(page2, true);
    ui->SetVisible(page1, false);
  }

  // Posted, like real input, to the window that has the focus.
  void Press(UINT message, WPARAM key, LPARAM lparam = 1) {
    ::PostMessageA(::GetFocus(), message, key, lparam);
    ui->PumpMessages();
  }
};

// Holds a modifier key down in this thread's keyboard state.
class Held {
 public:
  explicit Held(int vk) {
    ::GetKeyboardState(saved_);
    if (vk == 0) return;
    BYTE state[256];
    ::GetKeyboardState(state);
    state[vk] = 0x80;
    ::SetKeyboardState(state);
  }
  ~Held() { ::SetKeyboardState(saved_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  BYTE saved_[256]{};
};

constexpr LPARAM kAltContext = 1 | (1L << 29);

TEST(NativeUi, FormIsAFixedToolWindowWithTheGivenClientArea) {
  Wizard w;
  HWND form = w.H(w.form);
  RECT client{};
  ASSERT_TRUE(::GetClientRect(form, &client));
  EXPECT_EQ(client.right, 390);
  EXPECT_EQ(client.bottom, 184);

  const LONG_PTR style = ::GetWindowLongPtrA(form, GWL_STYLE);
  const LONG_PTR ex_style = ::GetWindowLongPtrA(form, GWL_EXSTYLE);
  EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(::IsWindowVisible(form));

  RECT outer{};
  ::GetWindowRect(form, &outer);
  EXPECT_NEAR((outer.left + outer.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((outer.top + outer.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);
}

TEST(NativeUi, ControlsSitWhereTheLayoutPutsThem) {
  Wizard w;
  struct Row {
    const char* what;
    WidgetId widget;
    Rect expected;
  };
  const Row rows[] = {
      {"page control fills the client area", w.pages, {0, 0, 390, 184}},
      {"a page fills the page control inside its border", w.page1, {4, 4, 382, 176}},
      {"a hidden page too", w.page2, {4, 4, 382, 176}},
      {"label on a page", w.label, {8, 8, 236, 65}},
      {"button on the form", w.next, {304, 152, 75, 25}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Rect got = w.ui->GetBounds(row.widget);
    EXPECT_EQ(got.left, row.expected.left);
    EXPECT_EQ(got.top, row.expected.top);
    EXPECT_EQ(got.width, row.expected.width);
    EXPECT_EQ(got.height, row.expected.height);
  }
  // The buttons lie over the page area and must stay on top of it.
  RECT r{};
  ::GetWindowRect(w.H(w.next), &r);
  EXPECT_EQ(::WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), w.H(w.next));
}

TEST(NativeUi, TextsReachTheWindows) {
  Wizard w;
  w.ui->SetText(w.memo, "Version History\n---------------\r\n2.2.1");
  struct Row {
    WidgetId widget;
    const char* expected;
  };
  const Row rows[] = {
      {w.form, "Installing Orvex QVR v2.2.1"},
      {w.label, "Welcome"},
      {w.check, "View Changes"},
      {w.next, "&Next"},
      {w.cancel, "&Cancel"},
      {w.memo, "Version History\r\n---------------\r\n2.2.1"},  // lines end in CR LF
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    char buffer[256] = {};
    ::GetWindowTextA(w.H(row.widget), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, row.expected);
    EXPECT_EQ(w.ui->GetText(row.widget), row.expected);
  }
  w.ui->SetText(w.next, "&Finish");
  EXPECT_EQ(w.ui->GetText(w.next), "&Finish");
}

TEST(NativeUi, OnlyTheVisiblePageShows) {
  Wizard w;
  EXPECT_TRUE(::IsWindowVisible(w.H(w.page1)));
  EXPECT_FALSE(::IsWindowVisible(w.H(w.page2)));
  EXPECT_FALSE(::IsWindowVisible(w.H(w.memo)));
  EXPECT_FALSE(w.ui->IsVisible(w.page2));
  EXPECT_TRUE(w.ui->IsVisible(w.memo));  // its own flag; its page hides it

  w.ShowSecondPage();
  EXPECT_FALSE(::IsWindowVisible(w.H(w.page1)));
  EXPECT_TRUE(::IsWindowVisible(w.H(w.memo)));
  EXPECT_FALSE(w.ui->IsVisible(w.page1));
}

TEST(NativeUi, PostedClicksReachOnClick) {
  Wizard w;
  for (WidgetId target : {w.next, w.cancel, w.check}) {
    SCOPED_TRACE(w.ui->GetText(target));
    w.events.clicks.clear();
    ::PostMessageA(w.H(target), BM_CLICK, 0, 0);
    w.ui->PumpMessages();
    EXPECT_EQ(w.events.clicks, std::vector<WidgetId>{target});
  }
  EXPECT_FALSE(w.ui->IsChecked(w.check));  // the click toggled it
  w.ui->SetChecked(w.check, true);
  EXPECT_TRUE(w.ui->IsChecked(w.check));
}

// Enter, Esc, Tab, the arrows and mnemonics are rows of the native UI
// contract (tests/contract), shared with the simulation. What stays here
// needs the real keyboard state: with Shift or Ctrl held, Enter and Esc are
// ordinary keys.
TEST(NativeUi, EnterAndEscapeWithAModifierAreNoDialogKeys) {
  struct Row {
    const char* what;
    WPARAM key;
    int modifier;
  };
  const Row rows[] = {
      {"Shift+Enter", VK_RETURN, VK_SHIFT},
      {"Ctrl+Esc", VK_ESCAPE, VK_CONTROL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Wizard w;
    w.ui->SetFocus(w.check);
    ASSERT_EQ(::GetFocus(), w.H(w.check));
    {
      Held modifier(row.modifier);
      w.Press(WM_KEYDOWN, row.key);
    }
    EXPECT_TRUE(w.events.clicks.empty());
    EXPECT_TRUE(w.events.closes.empty());
    EXPECT_TRUE(::IsWindow(w.H(w.form)));
  }
}

TEST(NativeUi, TabFollowsTabOrderAndSkipsHiddenPages) {
  Wizard w;
  w.ui->SetFocus(w.edit);
  // Page control (tab 0: edit 0, check box 1), then Next (1), Cancel (2);
  // the memo on the hidden page never takes part.
  const WidgetId forward[] = {w.check, w.next, w.cancel, w.edit};
  for (WidgetId expected : forward) {
    SCOPED_TRACE(w.ui->GetText(expected));
    w.Press(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(w.ui->Focused(), expected);
  }
  {
    Held shift(VK_SHIFT);
    w.Press(WM_KEYDOWN, VK_TAB);
  }
  EXPECT_EQ(w.ui->Focused(), w.cancel);
  EXPECT_TRUE(w.events.clicks.empty());
}

TEST(NativeUi, CloseRequestsReachTheHandlerAndLeaveTheWindow) {
  struct Row {
    const char* what;
    UINT message;
    WPARAM wparam;
  };
  const Row rows[] = {
      {"WM_CLOSE", WM_CLOSE, 0},
      {"close box or Alt+F4 (SC_CLOSE)", WM_SYSCOMMAND, SC_CLOSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Wizard w;
    ::PostMessageA(w.H(w.form), row.message, row.wparam, 0);
    w.ui->PumpMessages();
    EXPECT_EQ(w.events.closes, std::vector<WidgetId>{w.form});
    EXPECT_TRUE(::IsWindow(w.H(w.form)));
    EXPECT_TRUE(::IsWindowVisible(w.H(w.form)));
  }
}

TEST(NativeUi, DialogCommandsNeedAUsableButton) {
  struct Row {
    const char* what;
    WORD command;
    std::function<void(Wizard&)> setup;
    WidgetId Wizard::*expected;
  };
  const Row rows[] = {
      {"IDOK presses the default button", IDOK, {}, &Wizard::next},
      {"IDCANCEL presses the cancel button", IDCANCEL, {}, &Wizard::cancel},
      {"IDCANCEL without a visible cancel button does nothing", IDCANCEL,
       [](Wizard& w) { w.ui->SetVisible(w.cancel, false); }, nullptr},
      {"IDOK with the default button disabled does nothing", IDOK,
       [](Wizard& w) { w.ui->SetEnabled(w.next, false); }, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Wizard w;
    if (row.setup) row.setup(w);
    ::SendMessageA(w.H(w.form), WM_COMMAND, row.command, 0);
    const std::vector<WidgetId> expected =
        row.expected ? std::vector<WidgetId>{w.*row.expected} : std::vector<WidgetId>{};
    EXPECT_EQ(w.events.clicks, expected);
    EXPECT_TRUE(w.events.closes.empty());
    EXPECT_TRUE(::IsWindowVisible(w.H(w.form)));
  }
}

TEST(NativeUi, EndOfSessionAsksTheHandler) {
  for (bool allow : {true, false}) {
    SCOPED_TRACE(allow ? "allowed" : "refused");
    Wizard w;
    w.events.allow_end_session = allow;
    EXPECT_EQ(::SendMessageA(w.H(w.form), WM_QUERYENDSESSION, 0, 0), allow ? TRUE : FALSE);
  }
}

// Closes any message box of this thread that is still open after a while,
// and unblocks a message loop that never sees its quit.
class Watchdog {
 public:
  Watchdog() : thread_id_(::GetCurrentThreadId()), worker_([this] { Run(); }) {}
  ~Watchdog() {
    done_ = true;
    worker_.join();
  }
  bool FoundBox() const { return found_box_; }

 private:
  void Run() {
    for (int i = 0; i < 100 && !done_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::EnumThreadWindows(thread_id_, AnswerBox, reinterpret_cast<LPARAM>(this));
    }
    if (!done_) ::PostThreadMessageA(thread_id_, WM_QUIT, 999, 0);
  }

  // A named CALLBACK function, not a lambda: on x86 a lambda converts only to
  // a cdecl pointer, and EnumThreadWindows calls stdcall.
  static BOOL CALLBACK AnswerBox(HWND hwnd, LPARAM self) {
    char cls[32] = {};
    ::GetClassNameA(hwnd, cls, sizeof cls);
    if (std::string(cls) == "#32770") {
      reinterpret_cast<Watchdog*>(self)->found_box_ = true;
      ::PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
  }

  DWORD thread_id_;
  std::atomic<bool> done_{false};
  std::atomic<bool> found_box_{false};
  std::thread worker_;
};

TEST(NativeUi, AfterQuitABoxClosesAtOnceAndTheLoopEnds) {
  Wizard w;
  Watchdog watchdog;
  EXPECT_FALSE(w.ui->QuitRequested());
  w.ui->Quit(3);
  EXPECT_TRUE(w.ui->QuitRequested());
  EXPECT_EQ(w.ui->MessageBox(w.form, "Are you sure?", "Confirm", platform::mb::kYesNo),
            platform::id::kNone);
  w.ui->PumpMessages();  // sees the quit and leaves it for the loop
  w.ui->PumpMessages();
  EXPECT_EQ(w.ui->RunLoop(), 3);
  EXPECT_FALSE(watchdog.FoundBox());
}

// A person at the next message box of this thread: waits for it, reads what
// it shows, then does one thing to it. A box still open after that (one that
// ignored it, as a system Yes/No box ignores Esc on Windows) gets Yes.
class BoxUser {
 public:
  enum class Act { kPostCancelCommand, kPressEscape };
  struct Seen {
    bool found = false;
    std::string caption, yes, no;
    bool has_cancel = true;
    bool has_icon = false;
    bool yes_is_default = false, no_is_default = false;
    bool ignored = false;  // still open after the act
  };

  explicit BoxUser(Act act)
      : act_(act), thread_id_(::GetCurrentThreadId()), worker_([this] { Run(); }) {}
  ~BoxUser() {
    if (worker_.joinable()) worker_.join();
  }
  // Valid once the box has returned.
  const Seen& seen() {
    if (worker_.joinable()) worker_.join();
    return seen_;
  }

 private:
  void Run() {
    HWND box = nullptr;
    for (int i = 0; i < 200 && box == nullptr; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      ::EnumThreadWindows(thread_id_, FindBox, reinterpret_cast<LPARAM>(&box));
    }
    if (box == nullptr) return;
    seen_.found = true;
    seen_.caption = Text(box);
    seen_.yes = Text(::GetDlgItem(box, IDYES));
    seen_.no = Text(::GetDlgItem(box, IDNO));
    seen_.has_cancel = ::GetDlgItem(box, IDCANCEL) != nullptr;
    ::EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&seen_.has_icon));
    // The default button by its look (Wine's box answers DM_GETDEFID with
    // IDOK whatever its buttons).
    seen_.yes_is_default = IsDefault(::GetDlgItem(box, IDYES));
    seen_.no_is_default = IsDefault(::GetDlgItem(box, IDNO));
    switch (act_) {
      case Act::kPostCancelCommand:  // what Esc makes of the key: the box's cancel command
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        break;
      case Act::kPressEscape: {  // the key itself, at the focused button
        HWND focus = ::GetDlgItem(box, IDYES);
        ::PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        ::PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
        break;
      }
    }
    for (int i = 0; i < 40 && ::IsWindow(box); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (::IsWindow(box)) {
      seen_.ignored = true;
      ::PostMessageA(box, WM_COMMAND, IDYES, 0);
    }
  }

  static bool IsDefault(HWND button) {
    return button != nullptr &&
           (::GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  }
  static std::string Text(HWND hwnd) {
    char text[256] = {};
    if (hwnd != nullptr) ::GetWindowTextA(hwnd, text, sizeof text);
    return text;
  }
  // Named CALLBACK functions, not lambdas: on x86 the system calls them as
  // stdcall.
  static BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
    char cls[32] = {};
    ::GetClassNameA(hwnd, cls, sizeof cls);
    if (std::string(cls) != "#32770" || !::IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  static BOOL CALLBACK FindIcon(HWND child, LPARAM has_icon) {
    char cls[32] = {};
    ::GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0 &&
        (::GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      *reinterpret_cast<bool*>(has_icon) = true;
    return TRUE;
  }

  Act act_;
  DWORD thread_id_;
  Seen seen_;
  std::thread worker_;
};

// Esc in the close question chooses No. A system Yes/No box
// ignores Esc on Windows; Wine's answers it with IDCANCEL (measured: a
// posted WM_COMMAND IDCANCEL and the Esc key both make it return 2). So only
// our hook on the box can make either return IDNO, here and on Windows alike.
TEST(NativeUi, EscInABoxWhoseEscAnswersNoAnswersNoAndTheBoxIsTheSystems) {
  const struct {
    const char* name;
    BoxUser::Act act;
  } rows[] = {{"the cancel command Esc sends", BoxUser::Act::kPostCancelCommand},
              {"the Esc key", BoxUser::Act::kPressEscape}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Wizard w;
    BoxUser user(row.act);
    const int answer =
        w.ui->MessageBox(w.form, "Are you sure you wish to cancel the setup?", "Confirm",
                         platform::mb::kYesNo | platform::mb::kIconQuestion |
                             platform::mb::kEscapeAnswersNo);
    const BoxUser::Seen& seen = user.seen();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(answer, platform::id::kNo);
    EXPECT_FALSE(seen.ignored);
    // The system's box as it is: its caption, its two buttons, Yes the
    // default, the question icon; no Cancel button.
    EXPECT_EQ(seen.caption, "Confirm");
    EXPECT_EQ(seen.yes, "&Yes");
    EXPECT_EQ(seen.no, "&No");
    EXPECT_FALSE(seen.has_cancel);
    EXPECT_TRUE(seen.yes_is_default);
    EXPECT_FALSE(seen.no_is_default);
    EXPECT_TRUE(seen.has_icon);
  }
}

// The hook is there only for a box that asks for it, and only while it is
// shown: a plain Yes/No box afterwards (the existing-folder question) keeps
// the system's handling of Esc, which never answers No.
TEST(NativeUi, APlainYesNoBoxKeepsTheSystemsEsc) {
  Wizard w;
  {
    BoxUser user(BoxUser::Act::kPostCancelCommand);
    EXPECT_EQ(w.ui->MessageBox(w.form, "Sure?", "Confirm",
                               platform::mb::kYesNo | platform::mb::kEscapeAnswersNo),
              platform::id::kNo);
  }
  BoxUser user(BoxUser::Act::kPostCancelCommand);
  const int answer = w.ui->MessageBox(w.form, "The target directory already exists",
                                      "Orvex QVR Installer",
                                      platform::mb::kYesNo | platform::mb::kIconQuestion);
  ASSERT_TRUE(user.seen().found);
  EXPECT_NE(answer, platform::id::kNo);
  // Windows: ignored, then Yes; Wine: Cancel.
  EXPECT_TRUE(user.seen().ignored ? answer == platform::id::kYes
                                  : answer == platform::id::kCancel)
      << answer;
}

TEST(NativeUi, NamesAreFoundThroughTheWindowPropertyUntilDestroyed) {
  auto w = std::make_unique<Wizard>();
  struct Row {
    WidgetId widget;
    const char* name;
  };
  const Row rows[] = {{w->form, "OrvexInstaller"}, {w->pages, "PageControl1"},
                      {w->page2, "TabSheet4"},     {w->label, "Label1"},
                      {w->memo, "Memo1"},          {w->next, "Button1"}};
  std::vector<HWND> windows;
  std::vector<int> ids;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HWND hwnd = w->H(row.widget);
    windows.push_back(hwnd);
    const auto atom =
        static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(::GetPropA(hwnd, platform::win32::kNameProperty)));
    char name[64] = {};
    ASSERT_NE(atom, 0);
    ::GlobalGetAtomNameA(atom, name, sizeof name);
    EXPECT_STREQ(name, row.name);
    if (row.widget != w->form) {
      EXPECT_GE(::GetDlgCtrlID(hwnd), platform::win32::kFirstControlId);
      for (int other : ids) EXPECT_NE(::GetDlgCtrlID(hwnd), other);
      ids.push_back(::GetDlgCtrlID(hwnd));
    }
  }
  w->ui->Destroy(w->form);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_FALSE(::IsWindow(windows[i]));
    EXPECT_EQ(::GlobalFindAtomA(rows[i].name), 0);
    EXPECT_EQ(w->ui->NativeHandle(rows[i].widget), 0u);
  }
}

TEST(NativeUi, LabelsDrawInTheirColourAndFont) {
  Wizard w;
  struct Row {
    const char* what;
    WidgetId widget;
    COLORREF text;
    const char* face;
    LONG height;
    LONG weight;
    BYTE charset;
  };
  const Row rows[] = {
      {"plain label", w.label, ::GetSysColor(COLOR_BTNTEXT), "MS Sans Serif", -11, FW_NORMAL,
       DEFAULT_CHARSET},
      {"red label", w.red, RGB(255, 0, 0), "MS Sans Serif", -11, FW_NORMAL, DEFAULT_CHARSET},
      {"check mark", w.mark, ::GetSysColor(COLOR_BTNTEXT), "Marlett", -16, FW_BOLD,
       SYMBOL_CHARSET},
  };
  HDC dc = ::GetDC(w.H(w.page1));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const LRESULT brush = ::SendMessageA(w.H(w.page1), WM_CTLCOLORSTATIC,
                                         reinterpret_cast<WPARAM>(dc),
                                         reinterpret_cast<LPARAM>(w.H(row.widget)));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_EQ(::GetTextColor(dc), row.text);

    LOGFONTA lf{};
    auto font = reinterpret_cast<HFONT>(::SendMessageA(w.H(row.widget), WM_GETFONT, 0, 0));
    ASSERT_NE(::GetObjectA(font, sizeof lf, &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, row.face);
    EXPECT_EQ(lf.lfHeight, row.height);
    EXPECT_EQ(lf.lfWeight, row.weight);
    EXPECT_EQ(lf.lfCharSet, row.charset);
  }
  // The read-only memo stays white.
  w.ShowSecondPage();
  EXPECT_EQ(::SendMessageA(w.H(w.page2), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(w.H(w.memo))),
            reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW)));
  ::ReleaseDC(w.H(w.page1), dc);

  w.ui->SetFont(w.label, FontSpec{"Lucida Console", 12, true});
  LOGFONTA lf{};
  ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(w.H(w.label), WM_GETFONT, 0, 0)),
               sizeof lf, &lf);
  EXPECT_STREQ(lf.lfFaceName, "Lucida Console");
  EXPECT_EQ(lf.lfHeight, -12);
}

TEST(NativeUi, AltDownOnTheFolderEditIsReported) {
  Wizard w;
  w.ui->SetFocus(w.edit);
  w.Press(WM_KEYDOWN, VK_DOWN);  // the edit keeps plain arrows
  EXPECT_TRUE(w.events.keys.empty());
  EXPECT_EQ(w.ui->Focused(), w.edit);

  w.Press(WM_SYSKEYDOWN, VK_DOWN, kAltContext);
  ASSERT_EQ(w.events.keys.size(), 1u);
  EXPECT_EQ(w.events.keys[0].widget, w.edit);
  EXPECT_EQ(w.events.keys[0].key, VK_DOWN);
  EXPECT_TRUE(w.events.keys[0].alt);
}

TEST(NativeUi, MissingBitmapsLeaveAWorkingControl) {
  Wizard w;
  WidgetSpec pic = Spec(WidgetKind::kPicture, w.page1, "Image1", {264, 8, 112, 110});
  pic.resource = "NO_SUCH_BITMAP";
  pic.transparent = true;
  const WidgetId image = w.ui->Create(pic);
  ASSERT_NE(image, kNoWidget);
  EXPECT_EQ(::SendMessageA(w.H(image), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

  WidgetSpec browse = Spec(WidgetKind::kBrowseButton, w.page1, "Browse", {241, 110, 20, 21});
  browse.resource = "NO_SUCH_GLYPH";
  const WidgetId button = w.ui->Create(browse);
  ASSERT_NE(button, kNoWidget);
  EXPECT_EQ(w.ui->GetText(button), "...");
  ::PostMessageA(w.H(button), BM_CLICK, 0, 0);
  w.ui->PumpMessages();
  EXPECT_EQ(w.events.clicks, std::vector<WidgetId>{button});
}

// The pixel at (x, y) of a bitmap a control shows.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  const COLORREF c = ::GetPixel(dc, x, y);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return c;
}

TEST(NativeUi, BrowseButtonShowsItsGlyphForItsState) {
  Wizard w;
  WidgetSpec browse = Spec(WidgetKind::kBrowseButton, w.page1, "Browse", {241, 110, 20, 21});
  browse.resource = "QVRTESTGLYPH";  // magenta key; black dots, grey when disabled
  const WidgetId button = w.ui->Create(browse);
  HWND hwnd = w.H(button);
  EXPECT_TRUE(::GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_BITMAP);
  EXPECT_EQ(w.ui->GetText(button), "");

  struct Row {
    const char* what;
    bool enabled;
    COLORREF dot;
  };
  const Row rows[] = {{"enabled", true, RGB(0, 0, 0)}, {"disabled", false, RGB(128, 128, 128)},
                      {"enabled again", true, RGB(0, 0, 0)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    w.ui->SetEnabled(button, row.enabled);
    auto glyph = reinterpret_cast<HBITMAP>(::SendMessageA(hwnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(glyph, nullptr);
    BITMAP bm{};
    ::GetObjectA(glyph, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmHeight, 16);
    EXPECT_EQ(PixelOf(glyph, 3, 10), row.dot);
    EXPECT_EQ(PixelOf(glyph, 0, 0), ::GetSysColor(COLOR_BTNFACE));  // the key colour is gone
  }
}

TEST(NativeUi, AHandlerErrorDoesNotEscapeTheMessageLoop) {
  Wizard w;
  w.events.throw_on_click = true;
  ::PostMessageA(w.H(w.next), BM_CLICK, 0, 0);
  ::PostMessageA(w.H(w.cancel), BM_CLICK, 0, 0);
  EXPECT_NO_THROW(w.ui->PumpMessages());
  EXPECT_EQ(w.events.clicks, (std::vector<WidgetId>{w.next, w.cancel}));
}

}  // namespace
