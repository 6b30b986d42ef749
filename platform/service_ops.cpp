/*
 * Each NamedService operation is a lambda handed to WithService, which opens the manager and then
 * the service with the stored rights, runs the lambda on the service handle, and lets both handles
 * close on return. An error from either open is returned before the lambda runs. StopWithin turns
 * QueryState and SendControl into one check that PollUntil repeats on the caller's pacer. It asks
 * once before the first pause, so a service already stopped or gone costs no wait.
 */
#include "platform/service_ops.h"

namespace platform {

NamedService::NamedService(ServiceControl& services, std::string_view name, ServiceRights rights)
    : services_(services), name_(name), rights_(rights) {}

// The handles are declared manager first, so the service handle is closed
// before the manager's.
template <class Call>
Error NamedService::WithService(Call call) const {
  UniqueScHandle manager;
  UniqueScHandle service;
  if (Error e = services_.OpenManager(rights_.manager, manager)) return e;
  if (Error e = services_.OpenService(manager.Get(), name_, rights_.service, service)) return e;
  return call(service.Get());
}

Error NamedService::Open() const {
  // The lambda does nothing, so the result is only whether both opens succeeded.
  return WithService([](Handle) { return err::kSuccess; });
}

Error NamedService::QueryState(ServiceState& state) const {
  return WithService([&](Handle service) { return services_.QueryStatus(service, state); });
}

Error NamedService::SendControl(std::uint32_t control) const {
  return WithService([&](Handle service) {
    // The status the control reports is filled into this local and dropped; only the error reaches
    // the caller.
    ServiceState state{};
    return services_.Control(service, control, state);
  });
}

Error NamedService::Delete() const {
  return WithService([&](Handle service) { return services_.Delete(service); });
}

Error NamedService::Start() const {
  return WithService([&](Handle service) { return services_.Start(service); });
}

Error NamedService::QueryBinaryPath(std::string& path) const {
  return WithService([&](Handle service) { return services_.QueryBinaryPath(service, path); });
}

Error NamedService::QueryProcessId(std::uint32_t& process_id) const {
  return WithService(
      [&](Handle service) { return services_.QueryProcessId(service, process_id); });
}

Error RegisterService(ServiceControl& services, std::uint32_t manager_access,
                      const ServiceConfig& config) {
  UniqueScHandle manager;
  UniqueScHandle service;
  if (Error e = services.OpenManager(manager_access, manager)) return e;
  return services.CreateService(manager.Get(), config, service);
}

StopResult StopWithin(const NamedService& service, PollPacer& pacer, std::uint64_t bound_ms,
                      std::uint32_t poll_ms) {
  bool gone = false;
  const auto stopped = [&] {
    ServiceState state{};
    const Error e = service.QueryState(state);
    // An absent service counts as done, and the assignment's value, true, is what the lambda
    // returns; `gone` lets the result tell kGone from kStopped.
    if (e == err::kServiceDoesNotExist) return gone = true;
    if (e != err::kSuccess) return false;
    if (state == ServiceState::kStopped) return true;
    // A service still starting or stopping gets no control and is just asked again next round; the
    // control's own error is ignored because the next query shows the outcome.
    if (state == ServiceState::kRunning || state == ServiceState::kPaused)
      (void)service.SendControl(service::kControlStop);
    return false;
  };
  // With a pacer whose clock moves exactly by each pause, bound 5000 and poll 250 asks at most 20
  // more times after this first check.
  if (!stopped() && !PollUntil(pacer, bound_ms, poll_ms, stopped)) return StopResult::kTimedOut;
  return gone ? StopResult::kGone : StopResult::kStopped;
}

}  // namespace platform
