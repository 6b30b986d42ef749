// The themed floor of the first-paint benchmark: a tool window of the
// installer's size that carries the installer's common-controls manifest,
// so the visual-styles libraries load as they do for the installer, with
// the least a themed dialog shows (a label and two push buttons).
#include <windows.h>
#include <commctrl.h>

namespace {

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wp, lp);
}

HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int cx,
           int cy, HINSTANCE instance) {
  HWND child = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                               nullptr, instance, nullptr);
  if (child != nullptr)
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return child;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "QvrBareThemedWindow";
  if (!RegisterClassA(&wc)) return 1;
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD ex_style = WS_EX_TOOLWINDOW;
  RECT r{0, 0, 390, 184};
  AdjustWindowRectEx(&r, style, FALSE, ex_style);
  HWND window = CreateWindowExA(ex_style, wc.lpszClassName, "Bare themed window", style,
                                CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top,
                                nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  Child(window, WC_STATICA, "Welcome.", SS_LEFT, 12, 12, 236, 13, instance);
  Child(window, WC_BUTTONA, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 228, 156, 75, 25, instance);
  Child(window, WC_BUTTONA, "&Next", BS_DEFPUSHBUTTON | WS_TABSTOP, 308, 156, 75, 25, instance);
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageA(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
