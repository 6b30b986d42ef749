// Owners of the user-interface handles: windows and the GDI objects they
// draw with. Same template as the other native handles, one alias per kind.
#pragma once

#include "platform/win32/windows_api.h"

#include "platform/win32/owned.h"

namespace platform::win32 {

struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static bool IsValid(HWND h) { return h != nullptr; }
  static void Close(HWND h) { ::DestroyWindow(h); }
};
using UniqueWindow = Unique<HWND, WindowTraits>;

// Fonts and bitmaps are both freed by DeleteObject; the alias keeps the kinds
// apart so a font can never be handed where a bitmap is owned.
template <class G>
struct GdiObjectTraits {
  static G Invalid() { return nullptr; }
  static bool IsValid(G h) { return h != nullptr; }
  static void Close(G h) { ::DeleteObject(h); }
};
using UniqueFont = Unique<HFONT, GdiObjectTraits<HFONT>>;
using UniqueBitmap = Unique<HBITMAP, GdiObjectTraits<HBITMAP>>;

}  // namespace platform::win32
