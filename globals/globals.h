// Unit Globals: what the wizard shares about the installed client and the
// system. One TGlobals object (TheGlobals) keeps the client settings key open
// for the life of the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "client/contract.h"
#include "platform/service_ops.h"
#include "platform/types.h"

namespace toolkit {
class RegistryKey;
}

// The version this installer carries; also the caption suffix and the
// uninstall entry's "DisplayVersion".
extern std::string ClientVersion;
inline constexpr std::string_view ServiceName = qvr::kServiceName;

class TGlobals {
 public:
  TGlobals();
  virtual ~TGlobals();
  TGlobals(const TGlobals&) = delete;
  TGlobals& operator=(const TGlobals&) = delete;

  std::string KeyPath;
  // The settings key, open on KeyPath below HKLM (administrators) or HKCU.
  std::unique_ptr<toolkit::RegistryKey> Registry;

  bool IsNTPlatform();
  std::string GetShellFolder(std::string_view FolderName);

  // The client's Windows service (ServiceName). Failures give false, never a
  // message.
  bool ServiceInstalled();
  bool InstallClientService(std::string_view BinaryPath);
  bool RemoveClientService();
  bool StartClientService();
  bool StopClientService();
  bool ClientServiceRunning();
  // The registered command line of the service, read before it is removed so
  // that it can be registered again as it was; false when it cannot be read.
  bool ClientServiceBinaryPath(std::string& Path);
  // InstallClientService, StartClientService and RemoveClientService with
  // the system's error (0 on success), for the callers that tell the user
  // why they failed.
  platform::Error CreateClientService(std::string_view BinaryPath);
  platform::Error LaunchClientService();
  platform::Error DeleteClientService();
  // True only when the manager says the service does not exist; a manager
  // that cannot be asked says nothing about it.
  bool ClientServiceGone();
  // The service as each of the operations above opens it (all access), for
  // the upgrade's compound steps: its bounded stop.
  platform::NamedService ClientService();

  // Writes one shell link; returns the COM result of the save (negative =
  // failure).
  platform::HResult CreateShortcut(std::string_view Target, std::string_view LinkName,
                                   std::string_view Description, std::string_view Arguments,
                                   std::string_view IconPath, int IconIndex);
};

// Administrators group membership of the thread's (else the process's)
// token; always true on the 9x family. Throws toolkit::OsError when reading
// an opened token fails.
bool HasAdminRights();

// The one instance, from unit start-up to unit shut-down.
extern TGlobals* TheGlobals;
void GlobalsStartup();
void GlobalsShutdown();
