// Fonts the controls are drawn with. A control only borrows its HFONT
// (WM_SETFONT does not take ownership), so the cache keeps every font alive
// until the user interface itself goes away; equal specs share one font.
#pragma once

#include "platform/win32/windows_api.h"

#include <map>
#include <string>
#include <tuple>

#include "platform/native_ui.h"
#include "platform/win32/ui_handles.h"

namespace platform::win32 {

class FontCache {
 public:
  // Never null: when CreateFont fails the stock GUI font stands in, so a
  // control is always readable.
  HFONT Get(const FontSpec& spec);

 private:
  using Key = std::tuple<std::string, int, bool>;
  std::map<Key, UniqueFont> fonts_;
};

// Symbol fonts map their glyphs to the symbol character set only; asked for
// with the default set, the mapper may pick a text font and "a" stays an "a".
bool IsSymbolFace(const std::string& face);

}  // namespace platform::win32
