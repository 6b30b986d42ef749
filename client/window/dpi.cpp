#include "client/window/dpi.h"

namespace qvr {
namespace {

// Taken from user32 at run time: the client also runs on systems that lack
// them, and then everything is at the system's DPI.
template <class F>
F FromUser32(const char* name) {
  HMODULE user32 = ::GetModuleHandleA("user32.dll");
  return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

UINT SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

}  // namespace

UINT WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up on each call, not kept in a function-local static: such a
  // static's thread-safe initialisation would link in the C++ library's
  // guard, and with it the threading library and the unwinder (about
  // 70 KB of the x86 client).
  const auto get = FromUser32<GetDpiForWindowFn>("GetDpiForWindow");
  const UINT dpi = get && window ? get(window) : 0;
  return dpi != 0 ? dpi : SystemDpi();
}

bool OuterRectForDpi(RECT& client, DWORD style, DWORD ex_style, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  const auto adjust = FromUser32<AdjustFn>("AdjustWindowRectExForDpi");
  if (adjust) return adjust(&client, style, FALSE, ex_style, dpi) != FALSE;
  return ::AdjustWindowRectEx(&client, style, FALSE, ex_style) != FALSE;
}

}  // namespace qvr
