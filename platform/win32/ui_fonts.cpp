/*
 * Hands out fonts from a map keyed by lower-cased face, height and boldness. Each font is created
 * on its first request and then stays owned by the map. Symbol faces are requested with the symbol
 * character set. Lookup and creation both use the same key, so "Arial" and "ARIAL" at one size
 * share a single HFONT.
 */
#include "platform/win32/ui_fonts.h"

#include <algorithm>
#include <cctype>

namespace platform::win32 {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool IsSymbolFace(const std::string& face) {
  const std::string f = Lower(face);
  return f == "marlett" || f == "symbol" || f == "wingdings" || f == "webdings";
}

HFONT FontCache::Get(const FontSpec& spec) {
  Key key{Lower(spec.face), spec.height, spec.bold};
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second.Get();

  const BYTE charset = IsSymbolFace(spec.face) ? SYMBOL_CHARSET : DEFAULT_CHARSET;
  // The negated height asks the font mapper for a character height in logical units rather than a
  // cell height.
  UniqueFont font(::CreateFontA(-spec.height, 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL, FALSE,
                                FALSE, FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, spec.face.c_str()));
  // A failed creation is not cached, so the next request with the same spec tries CreateFontA
  // again.
  if (!font) return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  HFONT result = font.Get();
  fonts_.emplace(std::move(key), std::move(font));
  return result;
}

}  // namespace platform::win32
