// The application window: the program's task-bar button. The forms are tool
// windows, which the task bar never lists, so the button belongs to this
// window instead. It has no size, lies off the screen and paints nothing,
// and it owns every form, so no form gets a button of its own and the forms
// always lie above it.
// Whatever the task bar asks of it becomes a request to the main form; it
// never closes or destroys anything by itself.
#include <algorithm>
#include <utility>

#include "platform/win32/ui_classes.h"
#include "platform/win32/win32_ui.h"

namespace platform::win32 {
namespace {

constexpr DWORD kApplicationStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS;

// How far above and left of every monitor the application window sits.
constexpr int kOffScreen = 100;

// Posted to itself: handing the activation on from inside WM_ACTIVATE would
// nest one activation in another.
constexpr UINT kActivateMainForm = WM_APP + 0x51;

// The task bar needs some name before the program sets its title: the
// executable's, as the form toolkit does.
std::string ProgramName() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path, std::min<DWORD>(length, MAX_PATH));
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void SetProgramIcon(HWND hwnd, HINSTANCE instance) {
  // Shared icons from the module's resources: the system frees them.
  HICON big = ::LoadIconA(instance, "MAINICON");
  if (!big) return;
  auto* small = static_cast<HICON>(::LoadImageA(instance, "MAINICON", IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXSMICON),
                                                ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  ::SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  ::SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small ? small : big));
}

}  // namespace

void Win32Ui::SetApplicationTitle(std::string_view title) {
  application_title_ = title;
  if (HWND app = EnsureApplicationWindow()) ::SetWindowTextA(app, application_title_.c_str());
}

HWND Win32Ui::EnsureApplicationWindow() {
  if (application_window_) return application_window_.Get();
  if (!RegisterApplicationClass(&Win32Ui::WindowProc<&Win32Ui::OnApplicationMessage>)) return nullptr;
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  const std::string text = application_title_.empty() ? ProgramName() : application_title_;
  // No size, and off the screen: Wine gives an empty window a real pixel of
  // its own (an X window of 1 by 1, mapped wherever the window is), so even
  // the screen's centre, where the form toolkit puts it, could show a speck.
  // Off the screen nothing of it is ever mapped; the task bar lists it all
  // the same.
  HWND hwnd = ::CreateWindowExA(0, kApplicationClass, text.c_str(), kApplicationStyle,
                                ::GetSystemMetrics(SM_XVIRTUALSCREEN) - kOffScreen,
                                ::GetSystemMetrics(SM_YVIRTUALSCREEN) - kOffScreen, 0, 0, nullptr,
                                nullptr, instance, this);
  if (!hwnd) return nullptr;
  application_window_.Reset(hwnd);
  SetProgramIcon(hwnd, instance);
  // The task bar's menu for the button is this system menu: a window of no
  // size cannot be moved, sized or maximised in any useful way.
  if (HMENU menu = ::GetSystemMenu(hwnd, FALSE)) {
    for (UINT command : {SC_MAXIMIZE, SC_SIZE, SC_MOVE})
      ::DeleteMenu(menu, command, MF_BYCOMMAND);
  }
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  return hwnd;
}

void Win32Ui::DestroyApplicationWindow() {
  hidden_by_minimize_.clear();
  application_window_.Reset();
}

Win32Ui::Widget* Win32Ui::MainForm() {
  Widget* form = Find(main_form_);
  return form && form->window ? form : nullptr;
}

void Win32Ui::ActivateMainForm() {
  Widget* form = MainForm();
  if (!form) return;
  HWND hwnd = form->window.Get();
  if (!::IsWindowVisible(hwnd)) return;
  // While a message box is open over the form, the box is what the user
  // wants to see; the disabled form itself cannot take the activation.
  HWND target = hwnd;
  if (!::IsWindowEnabled(hwnd)) {
    target = ::GetLastActivePopup(hwnd);
    if (!target || target == hwnd || !::IsWindowVisible(target) || !::IsWindowEnabled(target))
      return;
  }
  ::SetForegroundWindow(target);
  ::SetActiveWindow(target);
}

void Win32Ui::MinimizeApplication() {
  HWND app = application_window_.Get();
  if (!app || ::IsIconic(app)) return;
  // A form with a message box open stays: the box would be left on its own.
  if (Widget* form = MainForm(); form && !::IsWindowEnabled(form->window.Get())) return;
  hidden_by_minimize_.clear();
  for (const auto& [id, w] : widgets_) {
    if (w->kind != WidgetKind::kForm || !w->window || !::IsWindowVisible(w->window.Get()))
      continue;
    hidden_by_minimize_.push_back(id);
    ::ShowWindow(w->window.Get(), SW_HIDE);
  }
  ::ShowWindow(app, SW_MINIMIZE);
}

void Win32Ui::RestoreApplication() {
  HWND app = application_window_.Get();
  if (!app) return;
  if (::IsIconic(app)) ::ShowWindow(app, SW_RESTORE);
  for (WidgetId id : std::exchange(hidden_by_minimize_, {}))
    if (Widget* w = Find(id); w && w->window) ::ShowWindow(w->window.Get(), SW_SHOW);
  ActivateMainForm();
}

void Win32Ui::RequestMainFormClose() {
  Widget* form = MainForm();
  if (!form || !events_) return;
  if (!::IsWindowEnabled(form->window.Get())) {
    // A modal box is open: it answers first, as with the form's own close box.
    ActivateMainForm();
    return;
  }
  // The question belongs in front of the window it is about.
  if (application_window_ && ::IsIconic(application_window_.Get())) RestoreApplication();
  events_->OnCloseRequest(form->id);
}

BOOL Win32Ui::QueryEndSession(HWND asked, WidgetId form) {
  EndSessionRound& round = end_session_;
  const bool asked_before =
      std::find(round.answered.begin(), round.answered.end(), asked) != round.answered.end();
  if (round.asking || (round.agreed && !asked_before)) {
    // The open question (or the Yes already given) speaks for the program;
    // one refusal anywhere is enough for Windows to keep the session.
    if (!asked_before) round.answered.push_back(asked);
  } else {
    round.answered.clear();
    round.asking = true;
    const bool agreed = !events_ || form == kNoWidget || events_->OnQueryEndSession(form);
    round.asking = false;
    if (!agreed) {
      round = {};
      return FALSE;
    }
    round.agreed = true;
    round.answered.push_back(asked);
  }
  // Once every window of ours has been asked the round is over, so the next
  // request to end the session asks again.
  const auto answered = [&round](HWND h) {
    return std::find(round.answered.begin(), round.answered.end(), h) != round.answered.end();
  };
  bool all = !application_window_ || answered(application_window_.Get());
  for (const auto& [id, w] : widgets_)
    if (w->kind == WidgetKind::kForm && w->window && !answered(w->window.Get())) all = false;
  if (all && !round.asking) round = {};
  return TRUE;
}

LRESULT Win32Ui::OnApplicationMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      RequestMainFormClose();
      return 0;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE:  // the task bar's Close, Alt+F4 on the button
          RequestMainFormClose();
          return 0;
        case SC_MINIMIZE:
          MinimizeApplication();
          return 0;
        case SC_RESTORE:
          RestoreApplication();
          return 0;
        default:
          break;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) break;
      ::PostMessageA(hwnd, kActivateMainForm, 0, 0);
      return 0;
    case WM_SETFOCUS:
      ::PostMessageA(hwnd, kActivateMainForm, 0, 0);
      return 0;
    case kActivateMainForm:
      if (!::IsIconic(hwnd)) ActivateMainForm();
      return 0;
    case WM_QUERYENDSESSION: {
      Widget* form = MainForm();
      return QueryEndSession(hwnd, form ? form->id : kNoWidget);
    }
    case WM_ENDSESSION:
      end_session_ = {};
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      if (application_window_.Get() == hwnd) application_window_.Release();
      break;
    default:
      break;
  }
  return ::DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace platform::win32
