#include "client/windows/service_requests.h"

#include "client/contract.h"
#include "platform/service_ops.h"
#include "platform/win32/win32_services.h"

namespace qvr {

namespace {

namespace access = platform::access;

// Connecting to the manager and the one right the request needs: what the
// service's default access list grants an interactive user.
platform::NamedService ClientService(platform::ServiceControl& services,
                                     std::uint32_t service_access) {
  return platform::NamedService(services, kServiceName,
                                {access::kScManagerConnect, service_access});
}

}  // namespace

bool ServiceRunning() {
  platform::win32::Win32Services services;
  platform::ServiceState state{};
  return ClientService(services, access::kServiceQueryStatus).QueryState(state) ==
             platform::err::kSuccess &&
         state == platform::ServiceState::kRunning;
}

bool AskServiceToUpdateNow() {
  platform::win32::Win32Services services;
  return ClientService(services, access::kServiceUserDefinedControl)
             .SendControl(kUpdateNowControl) == platform::err::kSuccess;
}

}  // namespace qvr
