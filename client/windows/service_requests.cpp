#include "client/windows/service_requests.h"

#include "platform/win32/windows_api.h"
#include <winsvc.h>

#include "client/contract.h"
#include "platform/win32/owned.h"

namespace qvr {

using platform::win32::UniqueServiceHandle;

namespace {

UniqueServiceHandle OpenClientService(DWORD access) {
  UniqueServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return UniqueServiceHandle();
  return UniqueServiceHandle(::OpenServiceA(manager.Get(), kServiceName, access));
}

}  // namespace

bool ServiceRunning() {
  UniqueServiceHandle service = OpenClientService(SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  return service && ::QueryServiceStatus(service.Get(), &status) &&
         status.dwCurrentState == SERVICE_RUNNING;
}

bool AskServiceToUpdateNow() {
  UniqueServiceHandle service = OpenClientService(SERVICE_USER_DEFINED_CONTROL);
  SERVICE_STATUS status{};
  return service && ::ControlService(service.Get(), kUpdateNowControl, &status);
}

}  // namespace qvr
