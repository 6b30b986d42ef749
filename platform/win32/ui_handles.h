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

// A memory DC made with CreateCompatibleDC (a window's DC is WindowDc's).
struct MemoryDcTraits {
  static HDC Invalid() { return nullptr; }
  static bool IsValid(HDC h) { return h != nullptr; }
  static void Close(HDC h) { ::DeleteDC(h); }
};
using UniqueMemoryDc = Unique<HDC, MemoryDcTraits>;

// Icons loaded or made for this process (never LR_SHARED ones, which the
// system keeps).
struct IconTraits {
  static HICON Invalid() { return nullptr; }
  static bool IsValid(HICON h) { return h != nullptr; }
  static void Close(HICON h) { ::DestroyIcon(h); }
};
using UniqueIcon = Unique<HICON, IconTraits>;

// A menu attached to no window (a pop-up menu built for one showing).
struct MenuTraits {
  static HMENU Invalid() { return nullptr; }
  static bool IsValid(HMENU h) { return h != nullptr; }
  static void Close(HMENU h) { ::DestroyMenu(h); }
};
using UniqueMenu = Unique<HMENU, MenuTraits>;

}  // namespace platform::win32
