// The program's task-bar button on the real API, under Wine: the hidden
// application window that owns the tool-window forms.
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_ui.h"

namespace {

using platform::kNoWidget;
using platform::UiEvents;
using platform::WidgetId;
using platform::WidgetKind;
using platform::WidgetSpec;
using platform::win32::Win32Ui;

const std::string kTitle = "Orvex QVR Installer";

struct Recorder : UiEvents {
  std::vector<WidgetId> closes;
  std::vector<WidgetId> end_session_questions;
  bool allow_end_session = true;
  std::function<void()> while_asking;  // runs while the question is open
  std::function<void()> on_close;

  void OnClick(WidgetId) override {}
  void OnCloseRequest(WidgetId form) override {
    closes.push_back(form);
    if (on_close) on_close();
  }
  bool OnQueryEndSession(WidgetId form) override {
    end_session_questions.push_back(form);
    if (while_asking) while_asking();
    return allow_end_session;
  }
  void OnKeyDown(WidgetId, int, bool) override {}
};

std::string TextOf(HWND hwnd) {
  char text[256] = {};
  const int n = ::GetWindowTextA(hwnd, text, sizeof text);
  return std::string(text, static_cast<std::size_t>(n > 0 ? n : 0));
}

// What the task bar lists for this process: visible top-level windows that
// have no owner and are not tool windows.
// A named CALLBACK function, not a lambda: on x86 a lambda converts only to a
// cdecl pointer, and EnumWindows calls stdcall.
BOOL CALLBACK CollectTaskBarWindow(HWND h, LPARAM lp) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(h, &pid);
  if (pid != ::GetCurrentProcessId() || !::IsWindowVisible(h)) return TRUE;
  if (::GetWindow(h, GW_OWNER) != nullptr) return TRUE;
  if (::GetWindowLongPtrA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return TRUE;
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

std::vector<HWND> TaskBarWindows() {
  std::vector<HWND> found;
  ::EnumWindows(CollectTaskBarWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// A Win32Ui with the title set and one or more forms shown; `title_first`
// chooses whether the title or the first form comes first.
struct Program {
  Recorder events;
  std::unique_ptr<Win32Ui> ui = std::make_unique<Win32Ui>();
  std::vector<WidgetId> forms;

  explicit Program(bool title_first = true, int form_count = 1) {
    ui->SetEvents(&events);
    if (title_first) ui->SetApplicationTitle(kTitle);
    for (int i = 0; i < form_count; ++i) {
      WidgetSpec spec;
      spec.kind = WidgetKind::kForm;
      spec.name = "Form" + std::to_string(i + 1);
      spec.bounds = {0, 0, 390, 184};
      spec.text = "Installing Orvex QVR v2.2.1";
      spec.visible = false;
      forms.push_back(ui->Create(spec));
      ui->ShowForm(forms.back());
    }
    if (!title_first) ui->SetApplicationTitle(kTitle);
    ui->PumpMessages();
  }

  HWND Form(std::size_t i = 0) const { return reinterpret_cast<HWND>(ui->NativeHandle(forms[i])); }
  HWND Application() const { return ::GetWindow(Form(), GW_OWNER); }
};

TEST(ApplicationWindow, TheTaskBarListsOneWindowNamedByTheTitleThatOwnsTheForms) {
  const struct {
    const char* what;
    bool title_first;
    int forms;
  } rows[] = {
      {"title, then form", true, 1},
      {"form, then title", false, 1},
      {"title, then two forms", true, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Program p(row.title_first, row.forms);
    const std::vector<HWND> listed = TaskBarWindows();
    ASSERT_EQ(listed.size(), 1u);
    HWND app = listed.front();
    EXPECT_EQ(TextOf(app), kTitle);
    for (std::size_t i = 0; i < p.forms.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_NE(p.Form(i), nullptr);
      EXPECT_EQ(::GetWindow(p.Form(i), GW_OWNER), app);
      EXPECT_TRUE(::IsWindowVisible(p.Form(i)));
    }

    // The program's icon (this test program carries one, as the installer does).
    HICON icon = ::LoadIconA(::GetModuleHandleA(nullptr), "MAINICON");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageA(app, WM_GETICON, ICON_BIG, 0)), icon);
    EXPECT_NE(::SendMessageA(app, WM_GETICON, ICON_SMALL, 0), 0);

    const LONG_PTR style = ::GetWindowLongPtrA(app, GWL_STYLE);
    const LONG_PTR wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CHILD));
    // Nothing of it may ever be seen: it has no area, and not even the pixel
    // Wine gives such a window lies on any monitor.
    RECT r{};
    ASSERT_TRUE(::GetWindowRect(app, &r));
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 0);
    EXPECT_EQ(::MonitorFromPoint(POINT{r.left, r.top}, MONITOR_DEFAULTTONULL), nullptr);
  }
}

TEST(ApplicationWindow, ChangingTheTitleRenamesTheButton) {
  Program p;
  HWND app = p.Application();
  ASSERT_NE(app, nullptr);
  for (const char* title : {"Orvex QVR Setup", "", kTitle.c_str()}) {
    SCOPED_TRACE(title);
    p.ui->SetApplicationTitle(title);
    EXPECT_EQ(TextOf(app), title);
    EXPECT_EQ(p.Application(), app) << "a new window instead of the same one renamed";
  }
}

TEST(ApplicationWindow, BeforeAnyTitleTheButtonShowsTheProgramName) {
  auto ui = std::make_unique<Win32Ui>();
  WidgetSpec spec;
  spec.kind = WidgetKind::kForm;
  spec.bounds = {0, 0, 100, 50};
  spec.visible = false;
  const WidgetId form = ui->Create(spec);
  HWND app = ::GetWindow(reinterpret_cast<HWND>(ui->NativeHandle(form)), GW_OWNER);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(TextOf(app), "win32_tests");
}

TEST(ApplicationWindow, CloseRequestsGoToTheMainFormAndDestroyNothing) {
  const struct {
    const char* what;
    UINT message;
    WPARAM wparam;
  } rows[] = {
      {"WM_CLOSE", WM_CLOSE, 0},
      {"the task bar's Close", WM_SYSCOMMAND, SC_CLOSE},
      {"Close with the low bits the system sets", WM_SYSCOMMAND, SC_CLOSE | 0x2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Program p(/*title_first=*/true, /*form_count=*/2);
    HWND app = p.Application();
    ASSERT_NE(app, nullptr);
    ::SendMessageA(app, row.message, row.wparam, 0);
    p.ui->PumpMessages();
    EXPECT_EQ(p.events.closes, std::vector<WidgetId>{p.forms.front()});
    EXPECT_TRUE(::IsWindow(app));
    for (std::size_t i = 0; i < p.forms.size(); ++i) {
      EXPECT_TRUE(::IsWindow(p.Form(i))) << i;
      EXPECT_TRUE(::IsWindowVisible(p.Form(i))) << i;
    }
  }
}

TEST(ApplicationWindow, NoCloseRequestWhileTheMainFormIsDisabledByABox) {
  Program p;
  ::EnableWindow(p.Form(), FALSE);
  ::SendMessageA(p.Application(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(p.events.closes.empty());
  ::EnableWindow(p.Form(), TRUE);
  ::SendMessageA(p.Application(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(p.events.closes.size(), 1u);
}

TEST(ApplicationWindow, MinimiseHidesTheFormsAndRestoreBringsThemBack) {
  Program p(/*title_first=*/true, /*form_count=*/2);
  HWND app = p.Application();
  p.ui->SetVisible(p.forms[1], false);  // a hidden form stays hidden after restore

  ::SendMessageA(app, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(::IsIconic(app));
  EXPECT_FALSE(::IsWindowVisible(p.Form(0)));
  EXPECT_FALSE(::IsWindowVisible(p.Form(1)));

  ::SendMessageA(app, WM_SYSCOMMAND, SC_RESTORE, 0);
  p.ui->PumpMessages();
  EXPECT_FALSE(::IsIconic(app));
  EXPECT_TRUE(::IsWindowVisible(p.Form(0)));
  EXPECT_FALSE(::IsWindowVisible(p.Form(1)));
  EXPECT_TRUE(p.events.closes.empty());
}

TEST(ApplicationWindow, TheTaskBarCloseOfAMinimisedProgramShowsTheFormFirst) {
  Program p;
  HWND app = p.Application();
  ::SendMessageA(app, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_FALSE(::IsWindowVisible(p.Form()));
  bool visible_when_asked = false;
  p.events.on_close = [&] { visible_when_asked = ::IsWindowVisible(p.Form()) != FALSE; };
  ::SendMessageA(app, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(visible_when_asked);
  EXPECT_FALSE(::IsIconic(app));
  EXPECT_EQ(p.events.closes, std::vector<WidgetId>{p.forms.front()});
}

TEST(ApplicationWindow, ActivatingTheButtonActivatesTheMainForm) {
  Program p;
  HWND app = p.Application();
  ::SetActiveWindow(app);
  ASSERT_EQ(::GetActiveWindow(), app);
  p.ui->PumpMessages();
  EXPECT_EQ(::GetActiveWindow(), p.Form());
}

// Windows asks each top-level window of the program in turn (or, as Wine
// does, sends all the questions at once, so the later ones arrive while the
// first is still on the screen). The user is asked once either way.
TEST(ApplicationWindow, EndOfSessionIsAskedOncePerRound) {
  enum Target { kApp, kForm };
  const struct {
    const char* what;
    std::vector<Target> order;
    bool allow;
    bool nested;  // the second window is asked while the question is open
    std::vector<LRESULT> results;
  } rows[] = {
      {"application window first, Yes", {kApp, kForm}, true, false, {TRUE, TRUE}},
      {"form first, Yes", {kForm, kApp}, true, false, {TRUE, TRUE}},
      {"application window, No", {kApp}, false, false, {FALSE}},
      {"form, No", {kForm}, false, false, {FALSE}},
      {"all at once, Yes", {kApp}, true, true, {TRUE}},
      {"all at once, No", {kApp}, false, true, {FALSE}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Program p;
    HWND app = p.Application();
    ASSERT_NE(app, nullptr);
    const auto window = [&](Target t) { return t == kApp ? app : p.Form(); };
    p.events.allow_end_session = row.allow;
    LRESULT nested_result = -1;
    if (row.nested) {
      p.events.while_asking = [&] {
        p.events.while_asking = nullptr;
        nested_result = ::SendMessageA(p.Form(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
      };
    }
    std::vector<LRESULT> results;
    for (Target t : row.order)
      results.push_back(::SendMessageA(window(t), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_EQ(results, row.results);
    EXPECT_EQ(p.events.end_session_questions, std::vector<WidgetId>{p.forms.front()});
    if (row.nested) {
      EXPECT_EQ(nested_result, TRUE) << "the open question decides";
    }

    // The next request to end the session is a new round and asks again.
    p.events.allow_end_session = true;
    EXPECT_EQ(::SendMessageA(app, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_EQ(p.events.end_session_questions.size(), 2u);
  }
}

TEST(ApplicationWindow, EndOfSessionCancelledAfterAYesAsksAgainNextTime) {
  Program p;
  HWND app = p.Application();
  EXPECT_EQ(::SendMessageA(app, WM_QUERYENDSESSION, 0, 0), TRUE);
  // Another program refused: Windows tells the windows that agreed.
  ::SendMessageA(app, WM_ENDSESSION, FALSE, 0);
  EXPECT_EQ(::SendMessageA(p.Form(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(p.events.end_session_questions.size(), 2u);
}

TEST(ApplicationWindow, GoesWithTheUi) {
  Program p;
  HWND app = p.Application();
  HWND form = p.Form();
  ASSERT_TRUE(::IsWindow(app));
  p.ui.reset();
  Pump();
  EXPECT_FALSE(::IsWindow(form));
  EXPECT_FALSE(::IsWindow(app));
  EXPECT_TRUE(TaskBarWindows().empty());
}

}  // namespace
