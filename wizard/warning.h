// A warning box of the installer: warning icon, OK, captioned with the
// application's title.
#pragma once

#include <string_view>

namespace wizard {

void Warn(std::string_view text);

}  // namespace wizard
