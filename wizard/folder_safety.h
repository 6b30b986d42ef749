// Who may change the install folder and the folders above it, judged from
// their owners and access lists alone. The client's service runs the program
// in the install folder as the local system account, so a user who may put a
// file there, replace one, or move the folder (or any folder above it, and
// so rebuild the path elsewhere) could run their own program as the system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace wizard {

struct ExistingFolder {
  std::string path;  // "C:\Tools\Orvex"; a drive's root as "C:\" or "C:"
  platform::FolderAccess access;
};

struct FolderSafety {
  // The first folder, from the install folder up, that accounts other than
  // the system's and the administrators' may change; empty when none.
  std::string unsafe_folder;
  // Files written into the install folder would take rights for such
  // accounts from what the folder passes on: each needs a protected list of
  // its own.
  bool files_need_own_list = false;
  bool safe() const { return unsafe_folder.empty(); }
};

// `folders`: the install folder (when `install_folder_exists`), then each
// existing folder above it, nearest first, down to the drive's root. Folders
// that do not exist yet are left out: the install makes them with a
// protected list. `installing_account`: the SID of the administrator who
// runs the installer, who is trusted like the Administrators group (empty:
// none).
//
// Trusted: the local system account, the Administrators group, the
// TrustedInstaller service, the installing account, and CREATOR OWNER in
// entries that only pass on (the creator of what is written is the
// installer). Everyone else is not, and an owner that is not trusted fails
// its folder (an owner may rewrite the list). On the install folder, adding
// files, deleting what is in it, deleting it or changing its list or owner
// fail it; on a folder above, deleting it, changing its list or owner, or
// deleting what is in it (the next folder down). Deleting a drive's root is
// not possible and does not count; creating folders (as users may at the
// root of the system drive) never does. Entries that only pass on do not
// count for the folder itself, but do for the files written into the
// install folder. A link or junction anywhere on the way fails its folder:
// where it leads is not judged. Deny entries are not looked at, so a folder
// may be refused that a deny entry would have made safe.
FolderSafety JudgeFolders(const std::vector<ExistingFolder>& folders, bool install_folder_exists,
                          std::string_view installing_account);

}  // namespace wizard
