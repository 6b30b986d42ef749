#include "globals/globals.h"

#include "platform/platform.h"
#include "toolkit/registry_key.h"

#ifndef QVR_CLIENT_VERSION
#error "QVR_CLIENT_VERSION comes from the build (CMake cache variable of that name)"
#endif

std::string ClientVersion = QVR_CLIENT_VERSION;
TGlobals* TheGlobals = nullptr;

namespace {

// Administrators choose the machine-wide settings; everyone else their own.
// A token that cannot be read is treated like a user without the rights
// rather than stopping the program before its window exists.
platform::RegRoot SettingsRoot() {
  try {
    return HasAdminRights() ? platform::RegRoot::kLocalMachine : platform::RegRoot::kCurrentUser;
  } catch (const toolkit::OsError&) {
    return platform::RegRoot::kCurrentUser;
  }
}

}  // namespace

TGlobals::TGlobals() : Registry(std::make_unique<toolkit::RegistryKey>()) {
  Registry->SetLazyWrite(false);
  Registry->SetRootKey(SettingsRoot());
  KeyPath = qvr::kSettingsKey;
  // When this fails the object simply holds no key, and later changes to
  // the settings have no effect.
  (void)Registry->OpenKey(KeyPath, true);
}

TGlobals::~TGlobals() {
  if (Registry) Registry->CloseKey();
}

bool TGlobals::IsNTPlatform() {
  std::uint32_t id = 0;
  if (platform::Current().system().PlatformId(id) != platform::err::kSuccess) return false;
  return id == platform::kPlatformWin32Nt;
}

std::string TGlobals::GetShellFolder(std::string_view FolderName) {
  std::string result;
  toolkit::RegistryKey key;
  key.SetRootKey(platform::RegRoot::kCurrentUser);
  if (key.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false))
    result = key.ReadString(FolderName);
  return result;
}

bool HasAdminRights() {
  auto& sys = platform::Current();
  std::uint32_t id = 0;
  // The 9x family has no user groups: everyone may do everything.
  if (sys.system().PlatformId(id) == platform::err::kSuccess && id != platform::kPlatformWin32Nt)
    return true;

  platform::UniqueToken token;
  platform::Error error = sys.security().OpenThreadToken(token);
  if (error == platform::err::kNoToken) error = sys.security().OpenProcessToken(token);
  if (error != platform::err::kSuccess) return false;

  std::vector<std::string> groups;
  error = sys.security().TokenGroups(token.Get(), groups);
  if (error != platform::err::kSuccess) throw toolkit::OsError(error);
  constexpr std::string_view kAdministrators = "S-1-5-32-544";
  for (const auto& sid : groups)
    if (sid == kAdministrators) return true;
  return false;
}

void GlobalsStartup() {
  if (TheGlobals == nullptr) TheGlobals = new TGlobals();
}

void GlobalsShutdown() {
  delete TheGlobals;
  TheGlobals = nullptr;
}
