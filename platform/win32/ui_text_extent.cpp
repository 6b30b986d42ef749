#include "platform/win32/ui_text_extent.h"

#include <string>

namespace platform::win32 {

SIZE TextExtentIn(HWND window, std::string_view text) {
  WindowDc dc(window);
  if (!dc.Get()) return SIZE{0, 0};
  const auto font = reinterpret_cast<HGDIOBJ>(::SendMessageA(window, WM_GETFONT, 0, 0));
  DcSelection selected(dc.Get(), font);
  const std::string s(text);
  RECT r{0, 0, 0, 0};
  if (::DrawTextA(dc.Get(), s.c_str(), static_cast<int>(s.size()), &r,
                  DT_CALCRECT | DT_SINGLELINE | DT_LEFT | DT_EXPANDTABS) == 0)
    return SIZE{0, 0};
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace platform::win32
