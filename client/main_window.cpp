#include "main_window.h"

#include <string>

#include "client_version.h"
#include "client/contract.h"
#include "event_log.h"
#include "settings.h"

namespace qvr {
namespace {

// Posted to ourselves so that the shutdown message returns to its sender
// before the window goes away.
constexpr UINT kCloseNow = WM_APP + 1;

constexpr int kMargin = 10;
constexpr int kLineHeight = 20;

void AddLine(HWND parent, HFONT font, int row, const std::string& text) {
  HWND label = ::CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX,
                                 kMargin, kMargin + row * kLineHeight, 360, kLineHeight - 2, parent,
                                 nullptr, nullptr, nullptr);
  ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void AddContent(HWND window, const Settings& s) {
  HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  AddLine(window, font, 0, std::string(kProductName) + " " + kClientVersion);
  AddLine(window, font, 1, "Host name: " + (s.host_name.empty() ? "(not set)" : s.host_name));
  AddLine(window, font, 2, "Last status: " + (s.last_status.empty() ? "(none)" : s.last_status));
  AddLine(window, font, 3, std::string("Tray password: ") + (s.tray_password_set ? "set" : "not set"));
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      AddContent(window, *static_cast<const Settings*>(create->lpCreateParams));
      return 0;
    }
    case kShutdownMessage:
      if (wparam != 0 || lparam != 0) break;
      LogEvent("shutdown requested");
      ::PostMessageA(window, kCloseNow, 0, 0);
      return 0;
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

  Settings s = ReadSettings();
  const std::string caption = std::string(kCaptionPrefix) + kClientVersion;
  RECT frame{0, 0, 380, 2 * kMargin + 4 * kLineHeight};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND window = ::CreateWindowExA(0, kWindowClass, caption.c_str(), style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                  nullptr, nullptr, instance,
                                  &s);
  if (!window) return 1;
  LogEvent("started");
  if (s.display_splash) {
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
  } else {
    ::ShowWindow(window, SW_SHOWMINNOACTIVE);
  }

  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  LogEvent("stopped");
  return 0;
}

}  // namespace qvr
