// The six operations on the client's Windows service. Each opens the
// manager and the service, makes one call and closes both; every failure is
// a plain false, never a message.
#include <string>

#include "globals/client_paths.h"
#include "globals/globals.h"
#include "platform/platform.h"

namespace {

using platform::UniqueScHandle;
namespace access = platform::access;
namespace err = platform::err;

// Opens the service with all access and hands it to `call`. The handles are
// declared manager first, so the service handle is closed before the
// manager's.
template <class Call>
bool WithClientService(std::uint32_t manager_access, Call call) {
  platform::ServiceControl& services = platform::Current().services();
  UniqueScHandle manager;
  UniqueScHandle service;
  if (services.OpenManager(manager_access, manager) != err::kSuccess) return false;
  if (services.OpenService(manager.Get(), ServiceName, access::kServiceAllAccess, service) !=
      err::kSuccess)
    return false;
  return call(services, service.Get());
}

// The same, keeping the first error on the way.
template <class Call>
platform::Error ClientServiceCall(std::uint32_t manager_access, Call call) {
  platform::ServiceControl& services = platform::Current().services();
  UniqueScHandle manager;
  UniqueScHandle service;
  if (platform::Error e = services.OpenManager(manager_access, manager)) return e;
  if (platform::Error e =
          services.OpenService(manager.Get(), ServiceName, access::kServiceAllAccess, service))
    return e;
  return call(services, service.Get());
}

}  // namespace

bool TGlobals::ServiceInstalled() {
  return WithClientService(access::kScManagerAllAccess,
                           [](platform::ServiceControl&, platform::Handle) { return true; });
}

bool TGlobals::InstallClientService(std::string_view BinaryPath) {
  return CreateClientService(BinaryPath) == err::kSuccess;
}

platform::Error TGlobals::CreateClientService(std::string_view BinaryPath) {
  platform::ServiceControl& services = platform::Current().services();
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

  UniqueScHandle manager;
  UniqueScHandle service;
  if (platform::Error e = services.OpenManager(access::kScManagerCreateService, manager))
    return e;
  return services.CreateService(manager.Get(), config, service);
}

bool TGlobals::RemoveClientService() { return DeleteClientService() == err::kSuccess; }

platform::Error TGlobals::DeleteClientService() {
  return ClientServiceCall(access::kScManagerAllAccess,
                           [](platform::ServiceControl& services, platform::Handle service) {
                             return services.Delete(service);
                           });
}

bool TGlobals::StartClientService() { return LaunchClientService() == err::kSuccess; }

platform::Error TGlobals::LaunchClientService() {
  return ClientServiceCall(access::kScManagerAllAccess,
                           [](platform::ServiceControl& services, platform::Handle service) {
                             return services.Start(service);
                           });
}

bool TGlobals::ClientServiceBinaryPath(std::string& Path) {
  return ClientServiceCall(access::kScManagerAllAccess,
                           [&Path](platform::ServiceControl& services, platform::Handle service) {
                             return services.QueryBinaryPath(service, Path);
                           }) == err::kSuccess;
}

platform::Error TGlobals::ClientServiceState(platform::ServiceState& State) {
  return ClientServiceCall(access::kScManagerAllAccess,
                           [&State](platform::ServiceControl& services, platform::Handle service) {
                             return services.QueryStatus(service, State);
                           });
}

bool TGlobals::ClientServiceGone() {
  return ClientServiceCall(access::kScManagerAllAccess,
                           [](platform::ServiceControl&, platform::Handle) {
                             return err::kSuccess;
                           }) == err::kServiceDoesNotExist;
}

bool TGlobals::StopClientService() {
  // Sends the stop and returns; the service stops on its own time.
  return WithClientService(access::kScManagerAllAccess,
                           [](platform::ServiceControl& services, platform::Handle service) {
                             platform::ServiceState state{};
                             return services.Control(service, platform::service::kControlStop,
                                                     state) == err::kSuccess;
                           });
}

bool TGlobals::ClientServiceRunning() {
  // Starting, stopping and paused all count as not running.
  return WithClientService(access::kScManagerAllAccess,
                           [](platform::ServiceControl& services, platform::Handle service) {
                             platform::ServiceState state{};
                             return services.QueryStatus(service, state) == err::kSuccess &&
                                    state == platform::ServiceState::kRunning;
                           });
}
