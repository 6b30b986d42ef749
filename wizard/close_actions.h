// What Finish does after an install: start the installed client, open its
// readme. The installer runs elevated; both go to the logged-on user at the
// desktop without its rights where the system allows (Shell's
// StartForDesktopUser), and the log says which way each went.
#pragma once

#include <string>

namespace wizard {

void StartInstalledClient(const std::string& exe);
void OpenReadme(const std::string& readme);

}  // namespace wizard
