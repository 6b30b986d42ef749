// The two rules that shape the install folder on the Installer Setup page:
// the folder proposed each time the page shows, and what a folder picked in
// the browser becomes.
#pragma once

#include <string>
#include <string_view>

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

// The folder of the client that is installed now, as the uninstall entry's
// "DisplayIcon" names it (read as ProposedInstallFolder reads it); empty when
// there is none, or when the entry cannot be read. Never raises.
std::string PreviousInstallFolder();

// The same folder text, but for the case of A to Z and trailing
// backslashes ("C:" and "c:\" are one folder).
bool IsSameFolder(std::string_view a, std::string_view b);

// Why a folder text cannot take the install, in words for the user; empty
// when it can. The folder must be a full path on a drive of this computer
// (the service runs from it as the local system account, which has no
// network access), not a drive's root (where every user may change the
// files), short enough for the files in it to fit the system's path limit,
// made of names Windows accepts as they are written: no characters it
// refuses, no trailing blank or dot, which it would silently drop. Anything
// else would install somewhere other than the text says (an empty text: the
// root of the current drive).
//
// One exception: the folder of the previous installation (`PreviousFolder`,
// compared without regard to the case of A to Z or trailing backslashes) may
// be a drive's root or a network path, as far as its text goes: a new folder
// would leave the old files behind and move the uninstall entry. Who may
// change it is judged apart (install_folder_access.h): the root of the
// system drive passes, where users may only create folders, the root of
// another drive, where they may change files, does not.
std::string InstallFolderProblem(const std::string& Folder,
                                 const std::string& PreviousFolder = "");

}  // namespace wizard
