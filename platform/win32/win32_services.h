// The service control manager through the ANSI API of advapi32.
#pragma once

#include "platform/platform.h"

namespace platform::win32 {

// Implements every ServiceControl operation. OpenManager, OpenService and CreateService hand back
// an owning UniqueScHandle through their out parameter. The remaining calls act on a raw Handle
// that the caller still holds, and each call reports failure through the Error it returns.
class Win32Services : public ServiceControl {
 public:
  Error OpenManager(std::uint32_t access, UniqueScHandle& out) override;
  Error OpenService(Handle manager, std::string_view name, std::uint32_t access,
                    UniqueScHandle& out) override;
  Error CreateService(Handle manager, const ServiceConfig& config,
                      UniqueScHandle& out) override;
  Error QueryStatus(Handle service, ServiceState& state) override;
  Error Control(Handle service, std::uint32_t control, ServiceState& state) override;
  Error Delete(Handle service) override;
  Error Start(Handle service) override;
  Error QueryBinaryPath(Handle service, std::string& path) override;
  Error QueryProcessId(Handle service, std::uint32_t& process_id) override;
  Error CloseHandle(Handle h) override;
};

}  // namespace platform::win32
