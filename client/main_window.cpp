/*
 * Runs the interactive client's window. It registers the class, creates a fixed-size window of
 * kLines labels and a Settings button, and starts an UpdateLoop that posts kCycleDone after each
 * cycle. Whenever something may have changed (creation, a saved settings dialog, a finished
 * cycle), ShowState rereads the settings and rewrites every label. g_loop and the last cycle
 * result are globals used on the window's thread; g_loop is set only when the loop started, and it
 * is cleared before the loop is stopped. A shutdown message is answered first, and the window is
 * destroyed afterwards through a posted kCloseNow.
 */
#include "main_window.h"

#include <string>

#include "client_version.h"
#include "client/contract.h"
#include "event_log.h"
#include "settings.h"
#include "settings_dialog.h"
#include "update_cycle.h"
#include "update_loop.h"

namespace qvr {
namespace {

// Posted to ourselves so that the shutdown message returns to its sender
// before the window goes away.
constexpr UINT kCloseNow = WM_APP + 1;
// Posted by the update thread after each cycle.
constexpr UINT kCycleDone = WM_APP + 2;

constexpr int kMargin = 10;
constexpr int kLineHeight = 20;
constexpr int kWidth = 480;
constexpr int kLines = 8;
// The last result (row 4) may take two lines: it names the host names.
constexpr int kResultRow = 4;
// One line more than the label count, for the result row's second line: 9 lines in all.
constexpr int kContentLines = kLines + 1;
// Rows after the result row move down one line. Example: row 3 is at 10+3*20=70, row 4 at 90, and
// row 5 at 10+6*20=130 rather than 110.
int RowTop(int row) { return kMargin + (row + (row > kResultRow ? 1 : 0)) * kLineHeight; }
// Label IDs run from 1000 to 1007, one per row, so that ShowState can address row r as kFirstLabel
// + r.
constexpr int kFirstLabel = 1000;
constexpr int kSettingsButton = 2000;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 24;

HINSTANCE g_instance = nullptr;
// Stays null when the loop failed to start, so a saved dialog then only redraws.
UpdateLoop* g_loop = nullptr;
// What the window's last cycle found; only the window's thread uses it.
CycleResult g_last_cycle = CycleResult::kDone;

// The control ID travels in the menu parameter, as CreateWindowEx expects for child windows. Each
// control gets the stock GUI font, applied without a redraw.
HWND AddControl(HWND parent, const char* kind, DWORD style, int id, int x, int y, int w, int h) {
  HWND control = ::CreateWindowExA(0, kind, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance,
                                   nullptr);
  ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
  return control;
}

std::string Or(const std::string& text, const char* otherwise) {
  return text.empty() ? std::string(otherwise) : text;
}

// What the user should know first: what is missing, why updates stopped,
// or who makes them.
std::string Notice(const Settings& s) {
  // Checked in order, and the first match wins: missing settings outrank a cycle left to the
  // service, which outranks a stop.
  const std::string missing = MissingSettings(s);
  if (!missing.empty()) return "Please fill in the settings: " + missing;
  if (g_last_cycle == CycleResult::kLeftToService) return "The service makes the updates";
  // A stop shows only while it was recorded for the current settings' fingerprint, so changed
  // settings hide an older stop.
  if (!s.state.blocked_code.empty() && s.state.blocked_for == s.fingerprint) {
    return "Updates stopped (" + s.state.blocked_code + ": " + dyndns::Explain(s.state.blocked_code) +
           "); change the settings to resume";
  }
  return "Updates every " + std::to_string(s.interval) + " minutes";
}

// Seconds since 1970 (UTC) as the local date and time, to the minute.
std::string LocalTimeOf(std::int64_t unix_seconds) {
  // FILETIME counts 100-ns ticks from 1601, and 116444736000000000 is the tick count at
  // 1970-01-01. Example: 0 seconds maps to that value, and each second adds 10,000,000.
  const unsigned long long ticks =
      static_cast<unsigned long long>(unix_seconds) * 10000000ull + 116444736000000000ull;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME local{};
  SYSTEMTIME t{};
  // "?" when either conversion fails, so the label still shows something.
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &t)) return "?";
  char text[32];
  ::wsprintfA(text, "%04u-%02u-%02u %02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  return text;
}

std::string NextRefreshText(const Settings& s) {
  // A refresh_days of 0 means no refresh, so no date is computed.
  if (s.refresh_days == 0) return "Refresh of an unchanged address: off";
  const std::int64_t next = dyndns::NextRefresh(s.state, s.refresh_days);
  // A 0 from NextRefresh gives no date, so only the period is named.
  if (next == 0) return "Refresh of an unchanged address: every " + std::to_string(s.refresh_days) + " days";
  return "Next refresh of an unchanged address: " + LocalTimeOf(next);
}

void ShowState(HWND window) {
  const Settings s = ReadSettings();
  const dyndns::Provider* provider = ProviderOf(s);
  // Listed in row order; index 4 (the last result) is the one label that may wrap.
  const std::string lines[kLines] = {
      std::string(kProductName) + " " + kClientVersion,
      "Provider: " + (provider ? std::string(provider->name) +
                                     (provider->host.empty() ? " (" + Or(s.server, "no server") + ")"
                                                             : std::string())
                               : s.provider + " (unknown)"),
      "Host name: " + Or(s.host_name, "(not set)"),
      "Address: " + (s.ipv4 ? Or(s.current_address, "(not known yet)") : std::string("IPv4 off")) +
          (s.ipv6 ? "   IPv6: " + Or(s.current_address6, "(none usable)") : std::string()) +
          (dyndns::HasPlainCheck(s.check_ip_url) ? "  (address check unencrypted: http://)" : ""),
      "Last result: " +
          (s.last_result.empty() ? std::string("(none)") : s.last_result_time + "  " + s.last_result),
      NextRefreshText(s),
      std::string("Tray password: ") + (s.tray_password_set ? "set" : "not set"),
      Notice(s),
  };
  for (int row = 0; row < kLines; ++row) {
    ::SetDlgItemTextA(window, kFirstLabel + row, lines[row].c_str());
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      for (int row = 0; row < kLines; ++row) {
        const bool wraps = row == kResultRow;
        // The result row has no end ellipsis and is two lines tall, less 2 px; the other rows are
        // cut with "..." at the label's width.
        AddControl(window, "STATIC", SS_NOPREFIX | (wraps ? 0 : SS_ENDELLIPSIS), kFirstLabel + row,
                   kMargin, RowTop(row), kWidth - 2 * kMargin,
                   (wraps ? 2 : 1) * kLineHeight - 2);
      }
      HWND button;
      // Placed below the 9 content lines: x = 480-10-90 = 380, y = 10+9*20+4 = 194.
      button = AddControl(window, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, kSettingsButton,
                          kWidth - kMargin - kButtonWidth, kMargin + kContentLines * kLineHeight + 4,
                          kButtonWidth, kButtonHeight);
      ::SetWindowTextA(button, "&Settings...");
      ShowState(window);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kSettingsButton && HIWORD(wparam) == BN_CLICKED) {
        // A cancel changes nothing. A save redraws the window and wakes the loop, so the next
        // cycle uses the new settings.
        if (ShowSettingsDialog(g_instance, window)) {
          LogEvent("settings changed");
          ShowState(window);
          if (g_loop) g_loop->WakeNow();
        }
        return 0;
      }
      break;
    case kCycleDone:
      // The update thread sends its CycleResult in wparam.
      g_last_cycle = static_cast<CycleResult>(wparam);
      ShowState(window);
      return 0;
    case kShutdownMessage:
      // Only the form with both parameters zero is handled; any other form goes on to
      // DefWindowProc.
      if (wparam != 0 || lparam != 0) break;
      LogEvent("shutdown requested");
      ::PostMessageA(window, kCloseNow, 0, 0);
      return 0;
    // Destroying leads to WM_DESTROY, whose quit message ends the loop in RunInteractive.
    case kCloseNow:
      ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int RunInteractive(HINSTANCE instance) {
  g_instance = instance;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconA(instance, "MAINICON");
  wc.hIconSm = static_cast<HICON>(
      ::LoadImageA(instance, "MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                   ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  if (!::RegisterClassExA(&wc)) return 1;

  const Settings s = ReadSettings();
  const std::string caption = std::string(kCaptionPrefix) + kClientVersion;
  // Client area 480 by 2*10+9*20+24+8 = 232; AdjustWindowRectEx grows it to the outer size for
  // this style.
  RECT frame{0, 0, kWidth, 2 * kMargin + kContentLines * kLineHeight + kButtonHeight + 8};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND window = ::CreateWindowExA(0, kWindowClass, caption.c_str(), style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                  nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  LogEvent("started");
  // With the splash off, the window starts minimized and does not take the focus.
  if (s.display_splash) {
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
  } else {
    ::ShowWindow(window, SW_SHOWMINNOACTIVE);
  }

  UpdateLoop loop(CycleContext{true, false}, window, kCycleDone);
  // If Start fails, the window still works, but no cycles run from it.
  if (loop.Start()) g_loop = &loop;

  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // Gives the window's controls keyboard handling such as Tab and the Alt+S mnemonic.
    if (::IsDialogMessageA(window, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  // Cleared before Stop so that no later message reaches a loop that is being stopped.
  g_loop = nullptr;
  loop.Stop(2000);
  LogEvent("stopped");
  return 0;
}

}  // namespace qvr
