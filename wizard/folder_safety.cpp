#include "wizard/folder_safety.h"

#include <cstdint>

namespace wizard {
namespace {

namespace ace = platform::ace;

constexpr std::string_view kSystem = "S-1-5-18";
constexpr std::string_view kAdministrators = "S-1-5-32-544";
constexpr std::string_view kTrustedInstaller =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr std::string_view kCreatorOwner = "S-1-3-0";

// Folder rights, with Windows' values; the generic ones as they map for files.
constexpr std::uint32_t kAddFile = 0x2;
constexpr std::uint32_t kDeleteChild = 0x40;
constexpr std::uint32_t kDelete = 0x10000;
constexpr std::uint32_t kWriteDac = 0x40000;
constexpr std::uint32_t kWriteOwner = 0x80000;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;  // includes adding files, not deleting

constexpr std::uint32_t kChangesTheFolder = kDelete | kWriteDac | kWriteOwner | kGenericAll;
constexpr std::uint32_t kChangesItsContents = kAddFile | kDeleteChild | kGenericWrite;
// What changes a file (writing, appending, its attributes, deleting, its
// list or owner), generic rights included.
constexpr std::uint32_t kChangesAFile = platform::access::kFileWriteRights;

bool Trusted(std::string_view sid, std::string_view installing_account) {
  return sid == kSystem || sid == kAdministrators || sid == kTrustedInstaller ||
         (!installing_account.empty() && sid == installing_account);
}

bool IsDriveRoot(std::string_view path) {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path.size() == 2 && path[1] == ':';
}

// Rights the folder's entries give untrusted accounts on the folder itself.
std::uint32_t UntrustedRightsOnFolder(const platform::FolderAccess& access,
                                      std::string_view installing_account) {
  std::uint32_t rights = 0;
  for (const platform::AccessEntry& e : access.entries) {
    if ((e.flags & ace::kInheritOnly) != 0) continue;
    if (!Trusted(e.sid, installing_account)) rights |= e.mask;
  }
  return rights;
}

// Rights the folder passes on to a file written into it, for untrusted
// accounts. CREATOR OWNER stands for whoever creates the file: the installer.
std::uint32_t UntrustedRightsOnNewFiles(const platform::FolderAccess& access,
                                        std::string_view installing_account) {
  std::uint32_t rights = 0;
  for (const platform::AccessEntry& e : access.entries) {
    if ((e.flags & ace::kObjectInherit) == 0) continue;
    if (e.sid == kCreatorOwner || Trusted(e.sid, installing_account)) continue;
    rights |= e.mask;
  }
  return rights;
}

}  // namespace

FolderSafety JudgeFolders(const std::vector<ExistingFolder>& folders, bool install_folder_exists,
                          std::string_view installing_account) {
  FolderSafety result;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const ExistingFolder& folder = folders[i];
    const bool install_folder = i == 0 && install_folder_exists;
    std::uint32_t dangerous = kChangesTheFolder;
    if (install_folder) dangerous |= kChangesItsContents;
    else dangerous |= kDeleteChild;  // the next folder down can be moved or deleted
    if (IsDriveRoot(folder.path)) dangerous &= ~kDelete;
    const bool unsafe = folder.access.reparse_point ||
                        !Trusted(folder.access.owner, installing_account) ||
                        (UntrustedRightsOnFolder(folder.access, installing_account) & dangerous) != 0;
    if (unsafe) {
      result.unsafe_folder = folder.path;
      break;
    }
  }
  if (install_folder_exists && !folders.empty())
    result.files_need_own_list =
        (UntrustedRightsOnNewFiles(folders[0].access, installing_account) & kChangesAFile) != 0;
  return result;
}

}  // namespace wizard
