#include "platform/sim/sim_text_metrics.h"

namespace platform::sim {
namespace {

// Advance of a character at the reference height of 11 pixels.
int Advance(char c) {
  switch (c) {
    case 'i': case 'j': case 'l': case 'I': case '.': case ',': case ':': case ';':
    case '\'': case '!': case '|':
      return 2;
    case 'f': case 't': case 'r': case ' ': case '(': case ')': case '-':
      return 3;
    case 'm': case 'w': case 'M': case 'W':
      return 8;
    default:
      return 6;
  }
}

constexpr int kReferenceHeight = 11;

}  // namespace

Size MeasureText(std::string_view text, const FontSpec& font) {
  const int height = font.height > 0 ? font.height : kReferenceHeight;
  int width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A label draws "&x" as an underlined x and "&&" as one ampersand.
    if (c == '&' && i + 1 < text.size()) c = text[++i];
    // Bold strokes widen every glyph by about a pixel.
    width += (Advance(c) * height + kReferenceHeight / 2) / kReferenceHeight + (font.bold ? 1 : 0);
  }
  // A line is as tall as the font plus its internal leading.
  return Size{width, height + 2};
}

}  // namespace platform::sim
