// The installer's boxes that only inform: OK, captioned with the
// application's title.
#pragma once

#include <string_view>

namespace wizard {

void Warn(std::string_view text);

// The same with the error icon: what the user asked for cannot be done.
void ShowError(std::string_view text);

}  // namespace wizard
