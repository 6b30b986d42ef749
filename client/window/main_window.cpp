#include "client/window/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "client/window/client_resources.h"
#include "client/client_version.h"
#include "client/contract.h"
#include "client/core/address.h"
#include "client/core/dyndns2.h"
#include "client/core/tray_state.h"
#include "client/core/update_status.h"
#include "client/window/dpi.h"
#include "platform/win32/local_time.h"
#include "client/windows/elevation.h"
#include "client/windows/event_log.h"
#include "platform/win32/ui_handles.h"
#include "client/windows/service_requests.h"
#include "client/windows/settings.h"
#include "client/windows/unix_time.h"
#include "client/window/settings_dialog.h"
#include "client/window/tray_icon.h"
#include "client/windows/update_cycle.h"
#include "client/windows/update_loop.h"
#include "client/windows/wide_text.h"

namespace qvr {
namespace {

using platform::win32::UniqueFont;
using platform::win32::UniqueIcon;
using platform::win32::UniqueMenu;

// Posted to ourselves so that the shutdown message returns to its sender
// before the window goes away.
constexpr UINT kCloseNow = WM_APP + 1;
// Posted by the update thread: a cycle starts, a cycle ended, or the
// service wrote its state (the lparam says which, update_loop.h).
constexpr UINT kCycleMessage = WM_APP + 2;
// The icon's mouse events.
constexpr UINT kTrayCallback = WM_APP + 3;
// The elevated settings dialog's process has ended.
constexpr UINT kSettingsEnded = WM_APP + 4;
// The elevated Update now has ended; its exit code is the wparam.
constexpr UINT kUpdateNowEnded = WM_APP + 5;
// Newer than the headers this is built with.
constexpr UINT kDpiChanged = 0x02E0;
#ifndef BCM_SETSHIELD
#define BCM_SETSHIELD 0x160C
#endif

// The layout at 96 DPI; every size is scaled to the window's DPI.
constexpr int kMargin = 10;
constexpr int kLineHeight = 20;
constexpr int kWidth = 480;
constexpr int kLines = 8;
// The last result (row 4) may take two lines: it names the host names.
constexpr int kResultRow = 4;
constexpr int kContentLines = kLines + 1;
constexpr int kFirstLabel = 1000;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;
constexpr int kFontPoints = 8;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

struct Button {
  int id;
  const char* text;
};
// Right-aligned, in this order from the left.
constexpr Button kButtons[] = {
    {IDC_UPDATE_NOW, "&Update now"},
    {IDC_OPEN_LOG, "Open &log"},
    {IDC_SETTINGS_BUTTON, "&Settings..."},
};

int RowTop(int row) { return kMargin + (row + (row > kResultRow ? 1 : 0)) * kLineHeight; }
int ClientHeight() { return 2 * kMargin + kContentLines * kLineHeight + kButtonHeight + 4; }

// What the window's thread keeps; no other thread touches it.
struct WindowState {
  HINSTANCE instance = nullptr;
  UpdateLoop* loop = nullptr;
  TrayIcon* tray = nullptr;
  UINT taskbar_created = 0;
  UINT dpi = kBaseDpi;
  UniqueFont font;
  UniqueIcon icons[4];  // by TrayState
  CycleResult last_cycle = CycleResult::kDone;
  bool cycle_running = false;
  bool settings_elsewhere = false;  // the elevated dialog is open
  StopLifter lifter;
  // The stop the user was told about (code and settings), so that each stop
  // is told once.
  std::string told_stop;
};
WindowState* window_state = nullptr;

std::string OrIfEmpty(const std::string& text, const char* otherwise) {
  return text.empty() ? std::string(otherwise) : text;
}

bool LeftToService(const Settings& s) {
  return s.choice.cycles == CycleOwner::kServiceOnly || window_state->last_cycle == CycleResult::kLeftToService;
}

// What the user should know first: what is missing, why updates stopped,
// or who makes them.
std::string Notice(const Settings& s) {
  const std::string missing = MissingSettings(s);
  if (!missing.empty()) return "Please fill in the settings: " + missing;
  if (IsStopped(s)) {
    return "Updates stopped (" + s.state.blocked_code + ": " + dyndns::Explain(s.state.blocked_code) +
           "); fix it, then Update now";
  }
  if (LeftToService(s)) {
    // Settings this window may only read are updated by nobody else.
    return ServiceRunning() ? "The service makes the updates"
                            : "The service that makes the updates is not running";
  }
  return "Updates every " + std::to_string(s.interval) + " minutes";
}

// Seconds since 1970 (UTC) as the local date and time, to the minute.
std::string LocalTimeOf(std::int64_t unix_seconds) {
  const unsigned long long ticks =
      static_cast<unsigned long long>(unix_seconds) * 10000000ull + 116444736000000000ull;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME local{};
  SYSTEMTIME t{};
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &t)) return "?";
  return common::MinuteText(platform::win32::ClockTimeOf(t));
}

std::string NextRefreshText(const Settings& s) {
  if (s.refresh_days == 0) return "Refresh of an unchanged address: off";
  const std::int64_t next = dyndns::NextRefresh(s.state, s.refresh_days);
  if (next == 0) return "Refresh of an unchanged address: every " + std::to_string(s.refresh_days) + " days";
  return "Next refresh of an unchanged address: " + LocalTimeOf(next);
}

TrayState StateOf(const Settings& s) {
  TrayFacts facts;
  facts.cycle_running = window_state->cycle_running && !LeftToService(s);
  facts.settings_complete = MissingSettings(s).empty();
  facts.stopped = IsStopped(s);
  const CycleResult last = LeftToService(s) ? CycleResult::kDone : window_state->last_cycle;
  // The service is asked about only where it alone makes the updates.
  facts.failing = IsFailing(s, last, UnixNow(),
                            s.choice.cycles != CycleOwner::kServiceOnly || ServiceRunning());
  facts.accepted = IsAccepted(s);
  return ChooseTrayState(facts);
}

const char* StateWord(TrayState state) {
  switch (state) {
    case TrayState::kUpdated: return "updated";
    case TrayState::kWorking: return "working";
    case TrayState::kStopped: return "stopped by the server";
    case TrayState::kTrouble: return "trouble";
  }
  return "";
}

void ShowTray(const Settings& s) {
  if (!window_state->tray) return;
  const TrayState state = StateOf(s);
  // The tip is short (127 characters): what the state is, for which names,
  // at which address, and what happened last.
  const std::string tip = std::string(kProductName) + ": " + StateWord(state) + "\n" +
                          OrIfEmpty(s.host_name, "(no host name)") + "\n" +
                          OrIfEmpty(s.current_address, "address not known yet") + "\n" +
                          OrIfEmpty(s.last_result, "no result yet");
  window_state->tray->Show(window_state->icons[static_cast<int>(state)].Get(), tip);

  if (!IsStopped(s)) {
    window_state->told_stop.clear();
    return;
  }
  const std::string stop = s.state.blocked_code + "/" + std::to_string(s.fingerprint);
  if (stop == window_state->told_stop) return;
  if (window_state->tray->Notify(std::string(kProductName) + ": updates stopped",
                      "The server answered " + s.state.blocked_code + ": " +
                          dyndns::Explain(s.state.blocked_code) +
                          ". Fix it, then choose Update now, or change the settings.",
                      true)) {
    window_state->told_stop = stop;
  }
}

void ShowState(HWND window) {
  const Settings s = ReadSettings();
  const dyndns::Provider* provider = ProviderOf(s);
  const std::string lines[kLines] = {
      std::string(kProductName) + " " + kClientVersion +
          (s.choice.writable ? "" : "  (the computer's settings, read-only)"),
      "Provider: " + (provider ? std::string(provider->name) +
                                     (provider->host.empty() ? " (" + OrIfEmpty(s.server, "no server") + ")"
                                                             : std::string())
                               : s.provider + " (unknown)"),
      "Host name: " + OrIfEmpty(s.host_name, "(not set)"),
      "Address: " + (s.ipv4 ? OrIfEmpty(s.current_address, "(not known yet)") : std::string("IPv4 off")) +
          (s.ipv6 ? "   IPv6: " + OrIfEmpty(s.current_address6, "(none usable)") : std::string()) +
          (dyndns::HasPlainCheck(s.check_ip_url) ? "  (address check unencrypted: http://)" : ""),
      "Last result: " +
          (s.last_result.empty() ? std::string("(none)") : s.last_result_time + "  " + s.last_result),
      NextRefreshText(s),
      std::string("Tray password: ") + (s.tray_password_set ? "set" : "not set"),
      Notice(s),
  };
  for (int row = 0; row < kLines; ++row) {
    // UTF-8 (a host name as the user typed it): set as wide text.
    ::SetDlgItemTextW(window, kFirstLabel + row, WidenUtf8(lines[row]).c_str());
  }
  // The shield says before the click that Windows will ask for rights.
  ::SendDlgItemMessageA(window, IDC_SETTINGS_BUTTON, BCM_SETSHIELD, 0, s.choice.ElevateToEdit());
  ShowTray(s);
}

HWND AddControl(HWND parent, const char* kind, DWORD style, int id) {
  return ::CreateWindowExA(0, kind, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), window_state->instance, nullptr);
}

// Places the controls for the window's DPI, with a font of that size.
void Layout(HWND window) {
  const UINT dpi = window_state->dpi;
  const auto s = [dpi](int pixels) { return Scaled(pixels, dpi); };
  LOGFONTA face{};
  face.lfHeight = -::MulDiv(kFontPoints, static_cast<int>(dpi), 72);
  face.lfCharSet = DEFAULT_CHARSET;
  face.lfQuality = CLEARTYPE_QUALITY;
  lstrcpynA(face.lfFaceName, "MS Shell Dlg 2", LF_FACESIZE);
  UniqueFont font(::CreateFontIndirectA(&face));
  HFONT use = font ? font.Get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  for (int row = 0; row < kLines; ++row) {
    HWND label = ::GetDlgItem(window, kFirstLabel + row);
    const int lines = row == kResultRow ? 2 : 1;
    ::MoveWindow(label, s(kMargin), s(RowTop(row)), s(kWidth - 2 * kMargin),
                 s(lines * kLineHeight - 2), FALSE);
    ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(use), FALSE);
  }
  const int count = static_cast<int>(sizeof kButtons / sizeof kButtons[0]);
  int left = kWidth - kMargin - count * kButtonWidth - (count - 1) * kButtonGap;
  for (const Button& b : kButtons) {
    HWND button = ::GetDlgItem(window, b.id);
    ::MoveWindow(button, s(left), s(kMargin + kContentLines * kLineHeight + 4), s(kButtonWidth),
                 s(kButtonHeight), FALSE);
    ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(use), FALSE);
    left += kButtonWidth + kButtonGap;
  }
  // The old font goes only once no control uses it.
  window_state->font = std::move(font);
  ::InvalidateRect(window, nullptr, TRUE);
}

void OpenLog(HWND window) {
  const std::string path = EventLogPath();
  const std::wstring product = WidenUtf8(kProductName);
  if (::GetFileAttributesW(WidePath(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    ::MessageBoxW(window, WidenUtf8("Nothing has been logged yet (" + path + ").").c_str(), product.c_str(),
                  MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The log is ours, named from our own folder or the user's profile. The
  // shell is given the path as the user knows it, without the long-path
  // prefix an editor might not take.
  const auto opened = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(window, L"open", WidenUtf8(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (opened <= 32) {
    ::MessageBoxW(window, WidenUtf8("The log could not be opened: " + path).c_str(), product.c_str(),
                  MB_OK | MB_ICONWARNING);
  }
}

void ServiceNotRunning(HWND window) {
  ::MessageBoxA(window,
                "The service that updates the computer's settings is not running, so no update "
                "can be made now. Start the service, or restart the computer.",
                kProductName, MB_OK | MB_ICONWARNING);
}

void UpdateNow(HWND window) {
  const Settings s = ReadSettings();
  const bool here = s.choice.cycles == CycleOwner::kThisProcess ||
                    (s.choice.cycles == CycleOwner::kUnlessServiceRuns && !ServiceRunning());
  if (here) {
    // The providers expect a stop to be lifted by hand once the account is
    // fixed; the cycle still sends only what is due.
    window_state->lifter.Lift();
    LogEvent("update now");
    window_state->cycle_running = true;
    ShowTray(s);
    if (window_state->loop) window_state->loop->WakeNow();
    return;
  }
  // The machine's settings, updated by the service. Lifting their stop is a
  // change of them: done here where this window may make it, else by this
  // program started elevated (Windows asks), which then asks the service
  // itself. Declined, the service still runs a cycle, which keeps the stop.
  if (IsStopped(s)) {
    if (s.choice.writable) {
      window_state->lifter.Lift();
    } else if (StartElevated(window, kUpdateNowSwitch, kUpdateNowEnded)) {
      return;
    }
  }
  if (AskServiceToUpdateNow()) {
    LogEvent("update now (asked of the service)");
    return;
  }
  ServiceNotRunning(window);
}

void EditSettings(HWND window) {
  const Settings s = ReadSettings();
  if (s.choice.ElevateToEdit()) {
    if (window_state->settings_elsewhere) return;  // its dialog is open already
    window_state->settings_elsewhere = StartElevated(window, kSettingsSwitch, kSettingsEnded);
    return;
  }
  if (ShowSettingsDialog(window_state->instance, window)) {
    LogEvent("settings changed");
    ShowState(window);
    if (window_state->loop) window_state->loop->WakeNow();
  }
}

void ShowMenu(HWND window) {
  UniqueMenu menu(::CreatePopupMenu());
  if (!menu) return;
  ::AppendMenuA(menu.Get(), MF_STRING, IDC_UPDATE_NOW, "&Update now");
  ::AppendMenuA(menu.Get(), MF_STRING, IDC_SETTINGS_BUTTON, "&Settings...");
  ::AppendMenuA(menu.Get(), MF_STRING, IDC_OPEN_LOG, "Open &log");
  ::AppendMenuA(menu.Get(), MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(menu.Get(), MF_STRING, IDC_EXIT, "E&xit");
  POINT at{};
  ::GetCursorPos(&at);
  // Without the foreground the menu would not close on a click elsewhere.
  ::SetForegroundWindow(window);
  ::TrackPopupMenu(menu.Get(), TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  ::PostMessageA(window, WM_NULL, 0, 0);
}

void Restore(HWND window) {
  ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(window);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window_state && window_state->taskbar_created != 0 && message == window_state->taskbar_created) {
    if (window_state->tray) window_state->tray->Readd();
    return 0;
  }
  switch (message) {
    case WM_CREATE:
      for (int row = 0; row < kLines; ++row) {
        AddControl(window, "STATIC", SS_NOPREFIX | (row == kResultRow ? 0 : SS_ENDELLIPSIS),
                   kFirstLabel + row);
      }
      for (const Button& b : kButtons) {
        ::SetWindowTextA(AddControl(window, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, b.id), b.text);
      }
      window_state->dpi = WindowDpi(window);
      Layout(window);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) break;  // a menu's command is 0 as well
      switch (LOWORD(wparam)) {
        case IDC_SETTINGS_BUTTON: EditSettings(window); return 0;
        case IDC_UPDATE_NOW: UpdateNow(window); return 0;
        case IDC_OPEN_LOG: OpenLog(window); return 0;
        case IDC_EXIT: ::DestroyWindow(window); return 0;
        default: break;
      }
      break;
    case kTrayCallback:
      switch (LOWORD(lparam)) {
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU: ShowMenu(window); return 0;
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK: Restore(window); return 0;
        default: return 0;
      }
    case kCycleMessage:
      if (lparam == kStateWritten) {
        // Only what is shown changes.
      } else if (lparam == kCycleStarting) {
        window_state->cycle_running = true;
      } else {
        window_state->cycle_running = false;
        window_state->last_cycle = static_cast<CycleResult>(wparam);
      }
      ShowState(window);
      return 0;
    case kSettingsEnded:
      window_state->settings_elsewhere = false;
      ShowState(window);
      return 0;
    case kUpdateNowEnded:
      if (wparam != 0) ServiceNotRunning(window);
      ShowState(window);
      return 0;
    case kDpiChanged: {
      window_state->dpi = HIWORD(wparam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      Layout(window);
      return 0;
    }
    case WM_CLOSE:
      // Closing hides the window to its icon, where the updates go on; Exit
      // in the icon's menu ends the program. Without an icon there would be
      // no way back, so then closing ends it.
      if (window_state->tray && window_state->tray->shown()) {
        ::ShowWindow(window, SW_HIDE);
        return 0;
      }
      break;
    case kShutdownMessage:
      if (wparam != 0 || lparam != 0) break;
      LogEvent("shutdown requested");
      ::PostMessageA(window, kCloseNow, 0, 0);
      return 0;
    case kCloseNow:
      ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (window_state->tray) window_state->tray->Remove();
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

void LoadTrayIcons(HINSTANCE instance) {
  const int cx = ::GetSystemMetrics(SM_CXSMICON);
  const int cy = ::GetSystemMetrics(SM_CYSMICON);
  constexpr int kIds[] = {IDI_TRAY_UPDATED, IDI_TRAY_WORKING, IDI_TRAY_STOPPED, IDI_TRAY_TROUBLE};
  for (int i = 0; i < 4; ++i) {
    window_state->icons[i].Reset(static_cast<HICON>(
        ::LoadImageA(instance, MAKEINTRESOURCEA(kIds[i]), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
  }
}

}  // namespace

int RunInteractive(HINSTANCE instance) {
  WindowState state;
  state.instance = instance;
  window_state = &state;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconA(instance, "MAINICON");
  wc.hIconSm = static_cast<HICON>(
      ::LoadImageA(instance, "MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                   ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
  wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  if (!::RegisterClassExA(&wc)) return 1;
  LoadTrayIcons(instance);
  state.taskbar_created = ::RegisterWindowMessageA("TaskbarCreated");

  const Settings s = ReadSettings();
  const std::string caption = std::string(kCaptionPrefix) + kClientVersion;
  HWND window = ::CreateWindowExA(0, kWindowClass, caption.c_str(), kStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  // Sized once the window knows its monitor's DPI.
  RECT frame{0, 0, Scaled(kWidth, state.dpi), Scaled(ClientHeight(), state.dpi)};
  OuterRectForDpi(frame, kStyle, 0, state.dpi);
  ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  LogEvent("started");
  TrayIcon tray(window, kTrayCallback);
  state.tray = &tray;
  ShowState(window);
  if (s.display_splash) {
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
  } else {
    ::ShowWindow(window, SW_SHOWMINNOACTIVE);
  }

  UpdateLoop loop(CycleContext{true, false}, window, kCycleMessage);
  if (loop.Start()) state.loop = &loop;

  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageA(window, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  state.loop = nullptr;
  loop.Stop(2000);
  state.tray = nullptr;
  LogEvent("stopped");
  window_state = nullptr;
  return 0;
}

}  // namespace qvr
