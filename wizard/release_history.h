// The release history shown on the Changes page.
#pragma once

#include <string>
#include <vector>

namespace wizard {

// One entry per line, without line ends.
std::vector<std::string> ReleaseHistory();

}  // namespace wizard
