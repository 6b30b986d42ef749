#include "wizard/install_folder_access.h"

#include <string_view>

#include "client/contract.h"
#include "globals/globals.h"
#include "platform/platform.h"
#include "wizard/folder_safety.h"
#include "wizard/install_folder.h"

namespace wizard {
namespace {

platform::FileSystem& Files() { return platform::Current().files(); }

// The account that runs the installer, when it is an administrator: a
// folder it owns is as safe as one the Administrators group owns. (Under
// Wine every file's owner reads as the account that runs the program, and
// its list is made up from the Unix mode: measured with Wine 8.)
std::string InstallingAdministrator() {
  try {
    if (!HasAdminRights()) return "";
  } catch (const std::exception&) {
    return "";
  }
  auto& security = platform::Current().security();
  platform::UniqueToken token;
  if (security.OpenProcessToken(token) != platform::err::kSuccess) return "";
  std::string sid;
  if (security.TokenUser(token.Get(), sid) != platform::err::kSuccess) return "";
  return sid;
}

bool IsDriveRoot(std::string_view path) {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path.size() == 2 && path[1] == ':';
}

bool EndsWithPart(std::string_view name) {
  return name.size() > 5 && name.substr(name.size() - 5) == ".part";
}

constexpr const char* kClientFiles[] = {qvr::kClientExe, qvr::kReadmeFile, qvr::kEventLogFile,
                                       qvr::kOldEventLogFile};

// A name the client or the installer puts in the folder: the client, its
// readme and its log, and a file left beside one of them while it was
// written. Names compare without regard to the case of A to Z.
bool IsClientFile(const std::string& name) {
  for (const char* ours : kClientFiles)
    if (IsSameFolder(name, ours)) return true;
  return IsLeftoverTemporaryFile(name);
}

bool HoldsOnlyClientFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (Files().ListDirectory(folder, names) != platform::err::kSuccess) return false;
  for (const std::string& name : names)
    if (!IsClientFile(name)) return false;
  return true;
}

}  // namespace

bool IsLeftoverTemporaryFile(const std::string& name) {
  for (const char* ours : kClientFiles) {
    const std::string_view own(ours);
    if (name.size() > own.size() + 1 && IsSameFolder(name.substr(0, own.size()), own) &&
        name[own.size()] == '.' && EndsWithPart(name))
      return true;
  }
  return false;
}

std::vector<std::string> FolderAndParents(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '\\') path.pop_back();
  // Where the names start: after "C:\" or after "\\server\share\".
  std::size_t root_end = 0;
  if (path.rfind("\\\\", 0) == 0) {
    const std::size_t server_end = path.find('\\', 2);
    const std::size_t share_end =
        server_end == std::string::npos ? std::string::npos : path.find('\\', server_end + 1);
    root_end = share_end == std::string::npos ? path.size() : share_end;
  } else if (path.size() >= 2 && path[1] == ':') {
    root_end = 2;
  }
  std::vector<std::string> levels;
  while (path.size() > root_end) {
    levels.push_back(path);
    const std::size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos || cut < root_end) break;
    path.resize(cut);
  }
  if (root_end > 0) levels.push_back(folder.substr(0, root_end) + "\\");
  return levels;
}

InstallFolderAccess CheckInstallFolderAccess(const std::string& folder,
                                             const std::string& previous_folder) {
  InstallFolderAccess result;
  std::vector<ExistingFolder> existing;
  bool install_folder_exists = false;
  bool access_control = true;
  const std::vector<std::string> levels = FolderAndParents(folder);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::string& level = levels[i];
    if (!Files().DirectoryExists(level)) {
      result.missing.insert(result.missing.begin(), level);
      continue;
    }
    if (i == 0) install_folder_exists = true;
    if (!access_control) continue;
    ExistingFolder known{level, {}};
    const platform::Error e = Files().QueryAccess(level, known.access);
    if (e == platform::err::kCallNotImplemented) {
      access_control = false;  // nothing to judge; the missing folders are still made
      continue;
    }
    if (e != platform::err::kSuccess) {
      result.safety = InstallFolderAccess::Safety::kRefused;
      result.unsafe_folder = level;
      result.read_error = e;
      return result;
    }
    existing.push_back(std::move(known));
  }

  if (!access_control) return result;
  const std::string administrator = InstallingAdministrator();
  const FolderSafety safety = JudgeFolders(existing, install_folder_exists, administrator);
  result.files_need_own_list = safety.files_need_own_list;
  if (safety.safe()) return result;
  result.unsafe_folder = safety.unsafe_folder;
  result.safety = InstallFolderAccess::Safety::kRefused;

  // The previous installation's own folder may be made safe: no user's file
  // is in it to lose its owner's access, and the folders above it hold.
  const bool previous = install_folder_exists && !previous_folder.empty() &&
                        IsSameFolder(folder, previous_folder) && !IsDriveRoot(folder) &&
                        IsSameFolder(safety.unsafe_folder, levels[0]);
  if (previous) {
    const std::vector<ExistingFolder> above(existing.begin() + 1, existing.end());
    if (JudgeFolders(above, false, administrator).safe() && HoldsOnlyClientFiles(folder)) {
      result.safety = InstallFolderAccess::Safety::kSecurePrevious;
      result.files_need_own_list = false;  // the folder's list becomes the protected one
    }
  }
  return result;
}

std::string FolderAccessProblem(const InstallFolderAccess& access) {
  if (access.safety != InstallFolderAccess::Safety::kRefused) return "";
  const std::string why =
      access.read_error != platform::err::kSuccess
          ? "Who may change the folder " + access.unsafe_folder + " cannot be read (system error " +
                std::to_string(access.read_error) + ")."
          : "Users other than administrators can change the folder " + access.unsafe_folder + ".";
  return why +
         "  The Orvex QVR runs as a service from its folder, so it cannot be installed there.  "
         "Please choose another folder, such as C:\\Program Files\\Orvex.";
}

}  // namespace wizard
