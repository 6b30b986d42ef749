// A picture of a window as the screen shows it, saved as a 24-bit BMP, for
// a person to look at the layout a test walked through.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/ui_handles.h"
#include "platform/win32/ui_text_extent.h"

namespace test_support {

// The picture is copied from the screen DC at the window's rectangle, so whatever covers the
// window on screen is saved too. Any failed step returns false.
inline bool SaveWindowShot(HWND window, const std::string& bmp_path) {
  RECT r{};
  if (!::GetWindowRect(window, &r)) return false;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  platform::win32::WindowDc screen(nullptr);
  if (!screen.Get()) return false;
  platform::win32::UniqueMemoryDc memory(::CreateCompatibleDC(screen.Get()));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A positive height makes the DIB bottom-up, which is the row order a BMP file stores, so the
  // bits are written out unchanged.
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  platform::win32::UniqueBitmap bitmap(
      ::CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // Both results are checked here, after both creations; the owning wrappers release whichever of
  // the two was made.
  if (!memory || !bitmap || bits == nullptr) return false;
  {
    // The selection is scoped so the bitmap leaves the memory DC before its bits are read.
    platform::win32::DcSelection selected(memory.Get(), bitmap.Get());
    if (!::BitBlt(memory.Get(), 0, 0, w, h, screen.Get(), r.left, r.top, SRCCOPY)) return false;
  }
  ::GdiFlush();
  // Each row is padded to a multiple of 4 bytes; for example, width 101 gives 303 bytes, rounded
  // up to 304.
  const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) / 4) * 4;
  const DWORD size = stride * static_cast<DWORD>(h);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // A 24-bit DIB has no colour table, so the pixels follow the two headers directly.
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + size;
  FILE* f = std::fopen(bmp_path.c_str(), "wb");
  if (f == nullptr) return false;
  bool saved = std::fwrite(&file, sizeof file, 1, f) == 1 &&
               std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f) == 1 &&
               std::fwrite(bits, 1, size, f) == size;
  // fclose runs even after a failed write, and a failed close also makes the result false.
  saved = std::fclose(f) == 0 && saved;
  return saved;
}

}  // namespace test_support
