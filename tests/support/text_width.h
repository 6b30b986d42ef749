// How wide a text is in a font this process makes itself: a driver cannot
// read the font of a control in another process (GetObject fails on it), so
// it makes the same font again and measures with that.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/ui_handles.h"
#include "platform/win32/ui_text_extent.h"

namespace test_support {

// Width in pixels of `text` on one line in `face` of `height` pixels; 0 when
// the font or the screen's DC cannot be had.
inline int TextWidth(const std::string& text, const char* face, int height, bool bold) {
  platform::win32::UniqueFont font(::CreateFontA(
      -height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face));
  platform::win32::WindowDc screen(nullptr);
  if (!font || !screen.Get()) return 0;
  platform::win32::DcSelection selected(screen.Get(), font.Get());
  SIZE size{};
  if (!::GetTextExtentPoint32A(screen.Get(), text.c_str(), static_cast<int>(text.size()), &size))
    return 0;
  return static_cast<int>(size.cx);
}

}  // namespace test_support
