/*
 * Drives the service control manager through its ANSI calls: it opens the manager, opens or
 * creates a service under it, then queries, controls, starts or deletes that service. Handles
 * travel as the interface's Handle through reinterpret casts. Every handle opened here goes into a
 * UniqueScHandle bound to this object, which closes it through CloseHandle. Each failure returns
 * the thread's last error as an Error.
 */
#include "platform/win32/win32_services.h"

#include "platform/win32/windows_api.h"
#include <winsvc.h>

// The interface's method names, not the API's generic-text macros.
#undef OpenService
#undef CreateService

#include <string>
#include <vector>

namespace platform::win32 {
namespace {

// A Handle made by FromSc must come back through ToSc as the same SC_HANDLE; the two casts are
// each other's inverse.
SC_HANDLE ToSc(Handle h) { return reinterpret_cast<SC_HANDLE>(h); }
Handle FromSc(SC_HANDLE h) { return reinterpret_cast<Handle>(h); }
Error LastError() { return static_cast<Error>(GetLastError()); }

}  // namespace

// A null machine name opens the active database of the local machine.
Error Win32Services::OpenManager(std::uint32_t access, UniqueScHandle& out) {
  SC_HANDLE h = OpenSCManagerA(nullptr, SERVICES_ACTIVE_DATABASEA, access);
  if (h == nullptr) return LastError();
  out.Reset(FromSc(h), *this);
  return err::kSuccess;
}

Error Win32Services::OpenService(Handle manager, std::string_view name, std::uint32_t access,
                                 UniqueScHandle& out) {
  const std::string service(name);
  SC_HANDLE h = OpenServiceA(ToSc(manager), service.c_str(), access);
  if (h == nullptr) return LastError();
  out.Reset(FromSc(h), *this);
  return err::kSuccess;
}

Error Win32Services::CreateService(Handle manager, const ServiceConfig& config,
                                   UniqueScHandle& out) {
  // No load order group, tag, dependencies, account or password: the
  // service runs as the local system account.
  SC_HANDLE h = CreateServiceA(ToSc(manager), config.name.c_str(), config.display_name.c_str(),
                               config.desired_access, config.service_type, config.start_type,
                               config.error_control, config.binary_path.c_str(), nullptr,
                               nullptr, nullptr, nullptr, nullptr);
  if (h == nullptr) return LastError();
  out.Reset(FromSc(h), *this);
  return err::kSuccess;
}

// The system's current-state number is cast straight to ServiceState, so the enum's values must
// match the SERVICE_* state constants.
Error Win32Services::QueryStatus(Handle service, ServiceState& state) {
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(ToSc(service), &status)) return LastError();
  state = static_cast<ServiceState>(status.dwCurrentState);
  return err::kSuccess;
}

// On success the control call also reports the state the service is in now. On failure state is
// left untouched.
Error Win32Services::Control(Handle service, std::uint32_t control, ServiceState& state) {
  SERVICE_STATUS status{};
  if (!ControlService(ToSc(service), control, &status)) return LastError();
  state = static_cast<ServiceState>(status.dwCurrentState);
  return err::kSuccess;
}

Error Win32Services::Delete(Handle service) {
  if (!DeleteService(ToSc(service))) return LastError();
  return err::kSuccess;
}

// Started with no arguments passed to the service's main function.
Error Win32Services::Start(Handle service) {
  if (!StartServiceA(ToSc(service), 0, nullptr)) return LastError();
  return err::kSuccess;
}

Error Win32Services::QueryBinaryPath(Handle service, std::string& path) {
  DWORD needed = 0;
  std::vector<std::uint8_t> buffer;
  // The configuration may change between the size query and the read.
  for (;;) {
    auto* config = buffer.empty() ? nullptr
                                  : reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (QueryServiceConfigA(ToSc(service), config, static_cast<DWORD>(buffer.size()),
                            &needed)) {
      // A configuration with no binary path gives an empty string, not a failure.
      path = config != nullptr && config->lpBinaryPathName != nullptr
                 ? config->lpBinaryPathName
                 : "";
      return err::kSuccess;
    }
    const Error e = LastError();
    // The first pass with no buffer only learns the size needed. The loop retries with exactly
    // that size and stops with the error when the size needed is no larger than the buffer it
    // already has.
    if (e != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return e;
    buffer.assign(needed, 0);  // new[] memory: aligned for the structure's pointers
  }
}

// Uses the extended query because the plain status has no process id; a service that is not
// running reports zero.
Error Win32Services::QueryProcessId(Handle service, std::uint32_t& process_id) {
  SERVICE_STATUS_PROCESS status{};
  DWORD size = 0;
  if (!QueryServiceStatusEx(ToSc(service), SC_STATUS_PROCESS_INFO,
                            reinterpret_cast<BYTE*>(&status), sizeof status, &size))
    return LastError();
  process_id = status.dwProcessId;
  return err::kSuccess;
}

// Named CloseHandle in the interface, but it calls CloseServiceHandle, the service manager's own
// close, not the kernel's CloseHandle.
Error Win32Services::CloseHandle(Handle h) {
  if (!CloseServiceHandle(ToSc(h))) return LastError();
  return err::kSuccess;
}

}  // namespace platform::win32
