#include "wizard/install_folder.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "client/contract.h"
#include "common/ascii_case.h"
#include "common/path_text.h"
#include "platform/types.h"
#include "toolkit/registry_key.h"

namespace wizard {
namespace {

constexpr std::string_view kBrandFolder = "Orvex";
constexpr std::string_view kFixedInstallFolder = "C:\\Program Files\\Orvex";
// From the root: the uninstall entry may still be open when this is read.
constexpr std::string_view kSystemKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Everything before the last backslash or colon: "D:\Tools\Orvex\QVR20.exe"
// gives "D:\Tools\Orvex", "C:\QVR20.exe" gives "C:", a bare name gives "".
std::string FolderOf(const std::string& path) { return std::string(common::FolderOf(path, "\\:")); }

// Only A to Z fold: in the ANSI text other bytes may be parts of characters
// that merely look like letters here.
bool IsBrandName(std::string_view text) { return common::EqualsIgnoringCase(text, kBrandFolder); }

}  // namespace

std::string PreviousInstallFolder() {
  toolkit::RegistryKey registry;
  registry.SetRootKey(platform::RegRoot::kLocalMachine);
  if (!registry.OpenKey(qvr::kUninstallKey, false) || !registry.ValueExists("DisplayIcon"))
    return "";
  try {
    return FolderOf(registry.ReadString("DisplayIcon"));
  } catch (const toolkit::RegistryError&) {
    return "";  // not a text: no folder it names (the page reported it)
  }
}

std::string ProposedInstallFolder() {
  toolkit::RegistryKey registry;
  registry.SetRootKey(platform::RegRoot::kLocalMachine);
  if (registry.OpenKey(qvr::kUninstallKey, false) && registry.ValueExists("DisplayIcon"))
    return FolderOf(registry.ReadString("DisplayIcon"));
  if (registry.OpenKey(kSystemKey, false) && registry.ValueExists("ProgramFilesDir"))
    return registry.ReadString("ProgramFilesDir") + "\\" + std::string(kBrandFolder);
  return std::string(kFixedInstallFolder);
}

void NormalisePickedFolder(std::string& Name, bool& Action) {
  if (!Action) return;
  if (Name.empty()) {
    Action = false;
    return;
  }
  if (Name.back() != '\\') Name += '\\';
  // Six characters at least: the five letters and the backslash after them.
  if (Name.size() >= 6 && IsBrandName(std::string_view(Name).substr(Name.size() - 6, 5)))
    Name.pop_back();
  else
    Name += kBrandFolder;
}

// The longest name the install writes in the folder is the client's
// temporary file beside its target: "QVR20.exe." + process id + "-" +
// counter + ".part", at most 36 characters. With the backslash before it
// the whole path must stay within the 259 characters of MAX_PATH.
constexpr std::size_t kMaxInstallFolderLength = platform::kMaxPath - 1 - 1 - 36;

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsSameFolder(std::string_view a, std::string_view b) {
  while (!a.empty() && a.back() == '\\') a.remove_suffix(1);
  while (!b.empty() && b.back() == '\\') b.remove_suffix(1);
  return common::EqualsIgnoringCase(a, b);
}

namespace {

constexpr const char* kFullPathProblem =
    "Please enter the full path of the folder, such as C:\\Program Files\\Orvex.";

}  // namespace

std::string InstallFolderProblem(const std::string& Folder, const std::string& PreviousFolder) {
  if (Folder.empty()) return "Please enter the folder to install the Orvex QVR into.";
  const bool upgrade = !PreviousFolder.empty() && IsSameFolder(Folder, PreviousFolder);
  const bool network = Folder.rfind("\\\\", 0) == 0 || Folder.rfind("//", 0) == 0;
  if (network && !upgrade)
    return "The Orvex QVR runs as a service from its folder, which must be on a drive of this "
           "computer.  Please choose a folder on a local drive, such as C:\\Program Files\\Orvex.";
  const bool drive = Folder.size() >= 2 && Folder[1] == ':' && IsDriveLetter(Folder[0]);
  if (drive && Folder.find_first_not_of('\\', 2) == std::string::npos) {
    if (upgrade) return "";  // the client lives there already
    return "The Orvex QVR cannot be installed into the root of a drive, where every user may "
           "change its files.  Please choose a folder below it, such as " +
           Folder.substr(0, 2) + "\\Orvex.";
  }
  // The names after the drive's root, or after the two backslashes of a
  // network path (server, share, folders).
  std::string_view rest;
  if (network) {
    rest = std::string_view(Folder).substr(2);
  } else {
    if (!drive || Folder[2] != '\\') return kFullPathProblem;
    rest = std::string_view(Folder).substr(3);
  }
  if (Folder.size() > kMaxInstallFolderLength)
    return "The folder path is too long: it may have at most " +
           std::to_string(kMaxInstallFolderLength) + " characters.";
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  for (const char c : rest) {
    if (static_cast<unsigned char>(c) < 32 || std::string_view("<>|\"*?:/").find(c) !=
                                                   std::string_view::npos)
      return "A folder name cannot contain any of these characters:  < > | \" * ? : /";
  }
  std::size_t start = 0, names = 0;
  for (;;) {
    const std::size_t end = std::min(rest.find('\\', start), rest.size());
    const std::string_view name = rest.substr(start, end - start);
    if (name.empty()) return kFullPathProblem;
    if (name.back() == ' ' || name.back() == '.')
      return "A folder name cannot end in a blank or a dot.";
    ++names;
    if (end == rest.size()) break;
    start = end + 1;
  }
  // A network path names a server and a share at least.
  if (network && names < 2) return kFullPathProblem;
  return "";
}

}  // namespace wizard
