// The install folder's access, read from the system and judged before
// anything is written (see folder_safety.h for the rule): whether the folder
// and those above it are closed to users, which of them the install must
// make, and whether the previous installation's own folder must be made
// safe first.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace wizard {

struct InstallFolderAccess {
  enum class Safety {
    kSafe,            // install as it is
    kSecurePrevious,  // the previous installation's folder, open to users but
                      // holding nothing but the client's files: made safe first
    kRefused,         // a folder users may change, or one whose list cannot be read
  };
  Safety safety = Safety::kSafe;
  std::string unsafe_folder;  // the folder that fails (kRefused, kSecurePrevious)
  platform::Error read_error = platform::err::kSuccess;  // its list could not be read
  bool files_need_own_list = false;
  // The install folder and the folders above it that do not exist yet,
  // outermost first: the install makes them, each with a protected list.
  std::vector<std::string> missing;
};

// `previous_folder`: the folder of the installed client (PreviousInstallFolder),
// empty when there is none. Never raises. Where the system keeps no access
// lists (the 9x family) every folder is safe.
InstallFolderAccess CheckInstallFolderAccess(const std::string& folder,
                                             const std::string& previous_folder);

// The refusal in words for the user; empty unless kRefused.
std::string FolderAccessProblem(const InstallFolderAccess& access);

// A file the installer left beside the client's own while it wrote it
// ("QVR20.exe.1234-1.part"), or one planted under such a name.
bool IsLeftoverTemporaryFile(const std::string& name);

// The folder and each folder above it, innermost first, down to the drive's
// root ("C:\") or a network share ("\\server\share\").
std::vector<std::string> FolderAndParents(const std::string& folder);

}  // namespace wizard
