// Bitmaps from the running program's resources, prepared for a control on a
// button-face background.
#pragma once

#include "platform/win32/windows_api.h"

#include <string>

#include "platform/win32/ui_handles.h"

namespace platform::win32 {

// The packed bitmap `name` (kPackedBitmapType) of the running program as a
// device-independent bitmap; empty when the program carries no such
// resource, or one that does not decode to a bitmap.
UniqueBitmap LoadBitmapResource(const std::string& name);

// A copy of the part (x, y, width, height) of `source`. With `keyed`, every
// pixel of the colour of the source's bottom-left pixel (the transparency
// convention of glyphs and pictures) becomes `background`. Empty on failure.
UniqueBitmap CopyPart(HBITMAP source, int x, int y, int width, int height, bool keyed,
                      COLORREF background);

SIZE BitmapSize(HBITMAP bitmap);

}  // namespace platform::win32
