// The two rules that shape the install folder on the Installer Setup page:
// the folder proposed each time the page shows, and what a folder picked in
// the browser becomes.
#pragma once

#include <string>

namespace wizard {

// The folder of the previous installation (the uninstall entry's
// "DisplayIcon" without its file name), else the system's program files
// folder with "\Orvex" below it, else "C:\Program Files\Orvex". Keys open
// with full access only, so a user who may only read the machine hive gets
// the fixed folder. Raises toolkit::RegistryError when a value it reads is
// neither a string nor an expandable string.
std::string ProposedInstallFolder();

// After the browser: when accepted, puts the brand folder "Orvex" below the
// picked folder unless the folder's own name already ends in those five
// letters (any case). An accepted folder without a name (a virtual folder
// that has no parsing name) cannot become an install folder: Action turns
// false and the text stays as it was.
void NormalisePickedFolder(std::string& Name, bool& Action);

}  // namespace wizard
