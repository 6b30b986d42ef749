// InstallFiles: the installation proper, once any older client is down.
// Extracts the client and its readme, builds the program group, registers
// the uninstall entry and adjusts the client's settings, advancing the
// status lines of the Copy Files page as it goes.
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "client/contract.h"
#include "globals/client_paths.h"
#include "globals/globals.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "toolkit/application.h"
#include "toolkit/registry_key.h"
#include "toolkit/resource_stream.h"
#include "toolkit/run_log.h"
#include "wizard/entry_snapshot.h"
#include "wizard/install_folder.h"
#include "wizard/install_folder_access.h"
#include "wizard/unit1.h"

#ifndef QVR_DEFAULT_TRAY_PASSWORD
#error "QVR_DEFAULT_TRAY_PASSWORD comes from the build (CMake cache)"
#endif
#ifndef QVR_VENDOR_HOST
#error "QVR_VENDOR_HOST comes from the build (CMake cache)"
#endif

namespace {

constexpr std::string_view kDefaultTrayPassword = QVR_DEFAULT_TRAY_PASSWORD;
constexpr std::string_view kVendorSite = "https://" QVR_VENDOR_HOST;

// Only a fresh install, or an upgrade from the release that introduced the
// setting without writing it, gets the default password.
constexpr std::string_view kVersionWithoutTrayPassword = "v2.0.0";

struct Shortcut {
  std::string_view link_name;  // the writer appends ".lnk"
  std::string_view target;     // a file in the install folder
  std::string_view description;
  std::string_view arguments;
  std::string_view icon_path;  // empty: the target's own icon
  int icon_index;
};
constexpr Shortcut kProgramGroup[] = {
    {"Orvex QVR", qvr::kClientExe, "Run Orvex QVR", "", "", 0},
    {"Readme", qvr::kReadmeFile, "View Orvex QVR Readme", "", "", 0},
    {"Uninstall Orvex QVR", qvr::kClientExe, "Uninstall Orvex QVR", qvr::kUninstallSwitch,
     "shell32.dll", 32},
};

// The client's uninstaller removes the links by these file names.
constexpr bool SameLink(std::string_view link_name, std::string_view file_name) {
  return file_name.size() == link_name.size() + 4 && file_name.starts_with(link_name) &&
         file_name.ends_with(".lnk");
}
static_assert(std::size(kProgramGroup) == std::size(qvr::kProgramGroupLinks));
static_assert(SameLink(kProgramGroup[0].link_name, qvr::kProgramGroupLinks[0]) &&
              SameLink(kProgramGroup[1].link_name, qvr::kProgramGroupLinks[1]) &&
              SameLink(kProgramGroup[2].link_name, qvr::kProgramGroupLinks[2]));

toolkit::Application& App() { return toolkit::Application::Instance(); }
platform::FileSystem& Files() { return platform::Current().files(); }

// One payload resource, decoded.
toolkit::ResourceStream PayloadFile(std::string_view resource) {
  return toolkit::ResourceStream(resource, qvr::res::kPayloadType, toolkit::Stored::kLzma);
}

// Writes one payload file to `path`, and says how many bytes it holds.
std::size_t WritePayloadFile(const toolkit::ResourceStream& stream, const std::string& path,
                             bool own_list) {
  stream.SaveToFile(path, own_list);
  toolkit::Log("Written: " + path + " (" + std::to_string(stream.Size()) + " bytes)");
  return stream.Size();
}

// Each payload file is written beside its target and then put in its place,
// so a client that cannot be replaced (still running, disk full) stays as it
// was. Both are decoded before either is written: a damaged one leaves the
// folder as it was. Raises on the first failure. Returns the bytes written.
// `own_list`: each file gets the protected list as its own.
std::size_t ExtractPayload(const std::string& folder, bool own_list) {
  const toolkit::ResourceStream client = PayloadFile(qvr::res::kPayloadClient);
  const toolkit::ResourceStream readme = PayloadFile(qvr::res::kPayloadReadme);
  std::size_t bytes = WritePayloadFile(client, ClientPathIn(folder), own_list);
  bytes += WritePayloadFile(readme, PathInFolder(folder, qvr::kReadmeFile), own_list);
  // The old client's event log goes with every install; one that cannot be
  // deleted is no reason to fail.
  const std::string log = PathInFolder(folder, qvr::kEventLogFile);
  if (Files().FileExists(log)) {
    if (const platform::Error e = Files().DeleteFile(log))
      toolkit::LogError("Deleting the old " + log + " failed", e);
    else
      toolkit::Log("Deleted the old " + log);
  }
  return bytes;
}

// The folders this run made, outermost first, removed again innermost first
// while they are empty: a failed install leaves no empty folders behind.
void RemoveMadeFolders(const std::vector<std::string>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    if (Files().RemoveDirectory(*it) == platform::err::kSuccess)
      toolkit::Log("Folder removed again: " + *it);
}

// Files under the installer's temporary names in a folder that users could
// change until now: theirs, perhaps, and never needed.
void RemoveLeftoverTemporaryFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (Files().ListDirectory(folder, names) != platform::err::kSuccess) return;
  for (const std::string& name : names) {
    if (!wizard::IsLeftoverTemporaryFile(name)) continue;
    const std::string path = PathInFolder(folder, name);
    if (const platform::Error e = Files().DeleteFile(path))
      toolkit::LogError("Deleting " + path + " failed", e);
    else
      toolkit::Log("Deleted the leftover " + path);
  }
}

// Judges the folder again (it may have changed since the page took it) and
// makes it ready for the files: the previous installation's folder made
// safe when users could change it, every missing folder on the way made with
// the protected list. False, logged, when it cannot be; what this run made
// is gone again then. `own_lists`: the files need lists of their own.
bool PrepareFolder(const std::string& folder, bool& own_lists, std::vector<std::string>& made) {
  using Safety = wizard::InstallFolderAccess::Safety;
  const wizard::InstallFolderAccess access =
      wizard::CheckInstallFolderAccess(folder, wizard::PreviousInstallFolder());
  if (access.safety == Safety::kRefused) {
    toolkit::Log("The install folder is refused: " + wizard::FolderAccessProblem(access));
    return false;
  }
  if (access.safety == Safety::kSecurePrevious) {
    if (const platform::Error e = Files().SecureDirectory(folder)) {
      toolkit::LogError("Making the folder " + folder + " safe failed", e);
      return false;
    }
    toolkit::Log("Users other than administrators could change the previous installation's "
                 "folder " + folder + ": made safe (owner Administrators, changed by "
                 "administrators and the system only)");
    RemoveLeftoverTemporaryFiles(folder);
  }
  for (const std::string& level : access.missing) {
    if (const platform::Error e = Files().CreateProtectedDirectory(level)) {
      toolkit::LogError("Creating the folder " + level + " failed", e);
      RemoveMadeFolders(made);
      made.clear();
      return false;
    }
    made.push_back(level);
    toolkit::Log("Folder created: " + level);
  }
  own_lists = access.files_need_own_list;
  if (own_lists)
    toolkit::Log("What " + folder + " passes on would let users change the files: each gets "
                 "its own list");
  return true;
}

// Why the extraction failed, for the log: the box says only that it did.
void LogExtractionFailure() {
  try {
    throw;
  } catch (const toolkit::StreamError& e) {
    toolkit::LogError(std::string("Writing the files failed (") + e.what() + ")", e.code());
  } catch (const std::exception& e) {
    toolkit::Log(std::string("Writing the files failed: ") + e.what());
  } catch (...) {
    toolkit::Log("Writing the files failed");
  }
}

// A COM result as Windows writes it: 0x80070005.
std::string HexCode(platform::HResult result) {
  const auto value = static_cast<std::uint32_t>(result);
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += "0123456789ABCDEF"[(value >> shift) & 0xF];
  return text;
}

// Failures here are silent: a missing shortcut does not make the install
// fail. Without a Programs folder there is no group at all, rather than one
// at the root of the current drive.
void CreateProgramGroup(const std::string& folder) {
  const std::string programs = TheGlobals->GetShellFolder("Programs");
  if (programs.empty()) return;
  const std::string group = programs + "\\" + qvr::kProgramGroup + "\\";
  (void)Files().CreateDirectory(group);
  for (const Shortcut& link : kProgramGroup) {
    const std::string path = group + std::string(link.link_name);
    const platform::HResult result = TheGlobals->CreateShortcut(
        PathInFolder(folder, link.target), path, link.description, link.arguments,
        link.icon_path, link.icon_index);
    if (platform::hr::Succeeded(result)) {
      toolkit::Log("Shortcut written: " + path + ".lnk");
    } else {
      toolkit::Log("Writing the shortcut " + path + ".lnk failed: " + HexCode(result));
    }
  }
}

constexpr std::string_view kUninstallValues[] = {
    "DisplayIcon",   "DisplayName",     "DisplayVersion",       "HelpLink",
    "Publisher",     "UninstallString", "URLInfoAbout",         "URLUpdateInfo",
    "InstallLocation", "EstimatedSize", "QuietUninstallString"};

// What the system's list of programs shows as the size: the files, in KB.
std::uint32_t KiloBytes(std::size_t bytes) {
  return static_cast<std::uint32_t>((bytes + 1023) / 1024);
}

// Writes the add/remove-programs entry, value by value in its order, and
// returns the version it held before. After the classic values come those
// that the system's apps list and package managers read: where it lives,
// its size, and the uninstall that asks nothing.
std::string WriteUninstallEntry(toolkit::RegistryKey& key, const std::string& folder,
                                std::size_t bytes) {
  const std::string exe = ClientPathIn(folder);
  (void)key.OpenKey(qvr::kUninstallKey, true);
  key.WriteString("DisplayIcon", exe);
  key.WriteString("DisplayName", "OrvexNet QVR (remove only)");
  const std::string old_version = key.ReadString("DisplayVersion");
  key.WriteString("DisplayVersion", ClientVersion);
  key.WriteString("HelpLink", std::string(kVendorSite) + "/qvr/help/");
  key.WriteString("Publisher", "Brastow & OrvexNet");
  key.WriteString("UninstallString", QuotedCommandLine(exe, qvr::kUninstallSwitch));
  key.WriteString("URLInfoAbout", std::string(kVendorSite) + "/");
  key.WriteString("URLUpdateInfo", std::string(kVendorSite) + "/downloads.php");
  key.WriteString("InstallLocation", folder);
  key.WriteInteger("EstimatedSize", KiloBytes(bytes));
  key.WriteString("QuietUninstallString",
                  QuotedCommandLine(exe, std::string(qvr::kUninstallSwitch) + " " +
                                             std::string(qvr::kQuietUninstallSwitch)));
  key.CloseKey();
  toolkit::Log("Uninstall entry written: HKEY_LOCAL_MACHINE\\" + std::string(qvr::kUninstallKey));
  return old_version;
}

// The same, all or nothing: registry errors are raised, not caught, and the
// entry is first put back as it was, so that it never names one version's
// files with another's details.
std::string RegisterUninstallEntry(toolkit::RegistryKey& key, const std::string& folder,
                                   std::size_t bytes) {
  const wizard::EntrySnapshot before(
      platform::RegRoot::kLocalMachine, qvr::kUninstallKey,
      std::vector<std::string_view>(std::begin(kUninstallValues), std::end(kUninstallValues)));
  try {
    return WriteUninstallEntry(key, folder, bytes);
  } catch (const std::exception& e) {
    key.CloseKey();
    before.Restore();
    toolkit::Log(std::string("Writing the uninstall entry failed, and it was put back as it was: ") +
                 e.what());
    throw;
  } catch (...) {
    key.CloseKey();
    before.Restore();
    throw;
  }
}

// A password someone set is never replaced; only installs that cannot have
// one get the default.
void SetDefaultTrayPassword(toolkit::RegistryKey& key, const std::string& old_version) {
  (void)key.OpenKey(qvr::kMachineSettingsKey, true);
  if ((old_version.empty() || old_version == kVersionWithoutTrayPassword) &&
      !key.ValueExists("TrayPassword")) {
    key.WriteString("TrayPassword", kDefaultTrayPassword);
    toolkit::Log("The client's tray password set to its default");  // never the value
  }
}

}  // namespace

bool TOrvexInstaller::InstallFiles() { return InstallFiles(InstallFolder()); }

bool TOrvexInstaller::InstallFiles(const std::string& folder) {
  const bool group_wanted = CheckBox1.Checked();
  Label4.SetFontBold(true);
  if (group_wanted) Label5.Show();
  App().ProcessMessages();

  // The service runs the program as the local system account: nothing is
  // written into a folder that users other than administrators may change.
  // Folders made here get their own access, not their parent's.
  bool own_lists = false;
  std::vector<std::string> made;
  if (!PrepareFolder(folder, own_lists, made)) return false;  // the caller tells the user

  std::size_t bytes = 0;
  try {
    bytes = ExtractPayload(folder, own_lists);
  } catch (...) {
    LogExtractionFailure();
    RemoveMadeFolders(made);
    return false;  // the caller tells the user
  }

  Label6.Show();
  Label4.SetFontBold(false);
  Label5.SetFontBold(true);
  App().ProcessMessages();

  if (group_wanted) CreateProgramGroup(folder);

  {
    toolkit::RegistryKey key;
    key.SetLazyWrite(false);
    key.SetRootKey(platform::RegRoot::kLocalMachine);
    const std::string old_version = RegisterUninstallEntry(key, folder, bytes);
    SetDefaultTrayPassword(key, old_version);
  }
  if (TheGlobals->Registry->DeleteValue("DisplaySplash"))
    toolkit::Log("The client's DisplaySplash setting deleted");

  Label6.Show();
  Label5.SetFontBold(false);
  if (group_wanted) Label7.Show();
  Label8.Show();
  return true;
}
