#include "wizard/install_folder.h"

#include <string_view>

#include "client/contract.h"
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
std::string FolderOf(const std::string& path) {
  const std::size_t last = path.find_last_of("\\:");
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

// Only A to Z fold: in the ANSI text other bytes may be parts of characters
// that merely look like letters here.
bool IsBrandName(std::string_view text) {
  constexpr std::string_view kLowerBrand = "orvex";
  if (text.size() != kLowerBrand.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kLowerBrand[i]) return false;
  }
  return true;
}

}  // namespace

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

}  // namespace wizard
