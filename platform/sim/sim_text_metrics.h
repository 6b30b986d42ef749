// How wide a text is on the simulated screen. Not any real font's metrics:
// a proportional measure close enough to an 8-point sans serif that layouts
// built for Windows fit in the simulation the same way, with bold text
// wider than normal and larger fonts wider than smaller ones.
#pragma once

#include <string_view>

#include "platform/native_ui.h"

namespace platform::sim {

Size MeasureText(std::string_view text, const FontSpec& font);

}  // namespace platform::sim
