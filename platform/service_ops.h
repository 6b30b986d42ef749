// The operations on one named service, for the installer and the client
// alike: each opens the service control manager and the service with the
// rights its caller names, makes its calls, and closes the service handle
// before the manager's, also when an open failed. Nothing is held between
// two operations, so a service marked for deletion is never kept alive by
// its caller. Errors come back as values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/poll_pacer.h"

namespace platform {

// What each operation asks of the manager and of the service.
struct ServiceRights {
  std::uint32_t manager = 0;
  std::uint32_t service = 0;
};

class NamedService {
 public:
  NamedService(ServiceControl& services, std::string_view name, ServiceRights rights);

  // Opens and closes it: kServiceDoesNotExist once the manager has dropped it.
  [[nodiscard]] Error Open() const;
  [[nodiscard]] Error QueryState(ServiceState& state) const;
  // ControlService with `control` (stop, or a service's own control).
  [[nodiscard]] Error SendControl(std::uint32_t control) const;
  // Marks it for deletion; the manager drops it once it has stopped and no
  // handle to it is left.
  [[nodiscard]] Error Delete() const;
  [[nodiscard]] Error Start() const;
  [[nodiscard]] Error QueryBinaryPath(std::string& path) const;
  // The process it runs in; 0 while it is stopped.
  [[nodiscard]] Error QueryProcessId(std::uint32_t& process_id) const;

  const std::string& name() const { return name_; }

 private:
  template <class Call>
  Error WithService(Call call) const;

  ServiceControl& services_;
  std::string name_;
  ServiceRights rights_;
};

// Opens the manager with `manager_access` and creates the service `config`
// describes; the new handle is closed again at once.
[[nodiscard]] Error RegisterService(ServiceControl& services, std::uint32_t manager_access,
                                    const ServiceConfig& config);

enum class StopResult {
  kStopped,   // it reports stopped
  kGone,      // the manager no longer knows it: someone else removed it
  kTimedOut,  // still not stopped when the bound ran out
};

// Stops the service and waits, within `bound_ms`, until it reports stopped,
// asking every `poll_ms`. A stop it could not take (it was still starting)
// is sent again each time it is found running or paused; a query that fails
// for another reason than the service's absence is asked again.
StopResult StopWithin(const NamedService& service, PollPacer& pacer, std::uint64_t bound_ms,
                      std::uint32_t poll_ms);

}  // namespace platform
