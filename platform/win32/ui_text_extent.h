// The size a window's text takes when drawn on one line in the font the
// window has now, and the two owners that measuring needs.
#pragma once

#include "platform/win32/windows_api.h"

#include <string_view>

namespace platform::win32 {

// The DC of a window's client area (of the screen for a null window),
// given back to that window.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ::ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a DC for a scope; the previous one is put back.
class DcSelection {
 public:
  DcSelection(HDC dc, HGDIOBJ object)
      : dc_(dc), previous_(dc && object ? ::SelectObject(dc, object) : nullptr) {}
  ~DcSelection() {
    if (previous_) ::SelectObject(dc_, previous_);
  }
  DcSelection(const DcSelection&) = delete;
  DcSelection& operator=(const DcSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// The window's text as a static control draws it ("&x" underlines x, "&&"
// is one "&") in the window's font (WM_GETFONT; the system font when it has
// none). {0, 0} when the window's DC cannot be had.
SIZE TextExtentIn(HWND window, std::string_view text);

}  // namespace platform::win32
