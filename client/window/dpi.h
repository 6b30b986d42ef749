// The window's sizes follow the DPI of the monitor it is on (the client is
// per-monitor DPI aware): laid out at 96 DPI, scaled by these.
#pragma once

#include "platform/win32/windows_api.h"

namespace qvr {

inline constexpr UINT kBaseDpi = 96;

// The window's DPI; the system's on Windows before 10 (1607).
UINT WindowDpi(HWND window);
inline int Scaled(int pixels_at_96, UINT dpi) { return ::MulDiv(pixels_at_96, static_cast<int>(dpi), kBaseDpi); }
// The outer size of a window whose client area is `client`, at `dpi`.
bool OuterRectForDpi(RECT& client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace qvr
