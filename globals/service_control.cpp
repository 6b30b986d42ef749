// The six operations on the client's Windows service, and the few more the
// upgrade needs. Each asks the manager and the service for all access, as an
// upgrade that replaces the service has to; every failure is a plain false
// or the system's error, never a message.
#include <string>

#include "globals/client_paths.h"
#include "globals/globals.h"
#include "platform/platform.h"
#include "platform/service_ops.h"

namespace {

namespace access = platform::access;
namespace err = platform::err;

}  // namespace

platform::NamedService TGlobals::ClientService() {
  return platform::NamedService(platform::Current().services(), ServiceName,
                                {access::kScManagerAllAccess, access::kServiceAllAccess});
}

bool TGlobals::ServiceInstalled() { return ClientService().Open() == err::kSuccess; }

bool TGlobals::InstallClientService(std::string_view BinaryPath) {
  return CreateClientService(BinaryPath) == err::kSuccess;
}

platform::Error TGlobals::CreateClientService(std::string_view BinaryPath) {
  platform::ServiceConfig config;
  config.name = ServiceName;
  config.display_name = ServiceName;
  config.desired_access = access::kServiceAllAccess;
  config.service_type = platform::service::kWin32OwnProcess | platform::service::kInteractiveProcess;
  config.start_type = platform::service::kAutoStart;
  config.error_control = platform::service::kErrorIgnore;
  config.binary_path =
      BinaryPath.empty()
          ? QuotedCommandLine(platform::Current().system().ModulePath(), qvr::kServiceSwitch)
          : std::string(BinaryPath);
  return platform::RegisterService(platform::Current().services(),
                                   access::kScManagerCreateService, config);
}

bool TGlobals::RemoveClientService() { return DeleteClientService() == err::kSuccess; }

platform::Error TGlobals::DeleteClientService() { return ClientService().Delete(); }

bool TGlobals::StartClientService() { return LaunchClientService() == err::kSuccess; }

platform::Error TGlobals::LaunchClientService() { return ClientService().Start(); }

bool TGlobals::ClientServiceBinaryPath(std::string& Path) {
  return ClientService().QueryBinaryPath(Path) == err::kSuccess;
}

bool TGlobals::ClientServiceGone() {
  return ClientService().Open() == err::kServiceDoesNotExist;
}

bool TGlobals::StopClientService() {
  // Sends the stop and returns; the service stops on its own time.
  return ClientService().SendControl(platform::service::kControlStop) == err::kSuccess;
}

bool TGlobals::ClientServiceRunning() {
  // Starting, stopping and paused all count as not running.
  platform::ServiceState state{};
  return ClientService().QueryState(state) == err::kSuccess &&
         state == platform::ServiceState::kRunning;
}
