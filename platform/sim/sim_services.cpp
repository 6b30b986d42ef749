/*
 * Simulates the service control manager: services kept under their folded name, and handles that
 * refer either to the manager or to a service key, along with the access they were opened with.
 * Each call resolves its handle, checks access, may let the fault injector fail it, changes the
 * service and writes a "services." journal entry. Pending states settle only through QueryStatus,
 * which counts down the queries that the ServiceBehaviour allows. Delete only marks a service;
 * CloseHandle and SetState remove it once it is stopped and no service handle refers to it.
 */
#include "platform/sim/sim_services.h"

#include <utility>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_text.h"

namespace platform::sim {
namespace {

// SERVICE_QUERY_CONFIG; only the simulation checks it, the logic never asks.
constexpr std::uint32_t kServiceQueryConfig = 0x0001;
// The SERVICE_PAUSE_CONTINUE access right, which Control requires for pause and continue.
constexpr std::uint32_t kServicePauseContinue = 0x0040;
// ERROR_INVALID_SERVICE_CONTROL
constexpr Error kInvalidServiceControl = 1052;

// Control refuses stop, pause and continue while a service is in one of these states, and
// AdvancePending settles only these.
bool IsPending(ServiceState s) {
  return s == ServiceState::kStartPending || s == ServiceState::kStopPending ||
         s == ServiceState::kPausePending || s == ServiceState::kContinuePending;
}

}  // namespace

SimServices::SimServices(SimPlatform& sim) : sim_(sim) {}

// Every lookup and stored key goes through Folded, so names that Folded maps alike reach the same
// service.
std::string SimServices::Key(std::string_view name) { return Folded(name); }

SimServices::Service* SimServices::Find(std::string_view name) {
  auto it = services_.find(Key(name));
  return it == services_.end() ? nullptr : &it->second;
}

const SimServices::Service* SimServices::Find(std::string_view name) const {
  auto it = services_.find(Key(name));
  return it == services_.end() ? nullptr : &it->second;
}

void SimServices::Log(std::string entry) { sim_.journal().Add("services." + std::move(entry)); }

// The counter only grows, so a closed handle's value is never handed out again.
Handle SimServices::NewHandle(HandleEntry entry) {
  const Handle h = ++next_handle_;
  handles_.emplace(h, std::move(entry));
  return h;
}

// Manager handles are rejected, so passing one to a service call gives kInvalidHandle. Every bit
// in `needed` must have been granted at open time.
Error SimServices::Resolve(Handle h, std::uint32_t needed, Service*& service) {
  auto it = handles_.find(h);
  if (it == handles_.end() || it->second.is_manager) return err::kInvalidHandle;
  if ((it->second.access & needed) != needed) return err::kAccessDenied;
  auto s = services_.find(it->second.service_key);
  if (s == services_.end()) return err::kInvalidHandle;
  service = &s->second;
  return err::kSuccess;
}

// A pending state lasts for a number of status queries, then settles.
void SimServices::AdvancePending(Service& s) {
  // kForever keeps the pending state until SetState changes it. Worked case: with 2 queries left,
  // the first query leaves 1, the second leaves 0, and both report pending; the third settles the
  // state.
  if (!IsPending(s.state) || s.pending_queries_left == ServiceBehaviour::kForever) return;
  if (s.pending_queries_left > 0) {
    --s.pending_queries_left;
    return;
  }
  switch (s.state) {
    case ServiceState::kStartPending:
    // Continue settles into running, the same as start.
    case ServiceState::kContinuePending: s.state = ServiceState::kRunning; break;
    case ServiceState::kStopPending: s.state = ServiceState::kStopped; break;
    case ServiceState::kPausePending: s.state = ServiceState::kPaused; break;
    default: break;
  }
}

// The manager drops a deleted service once it has stopped and nobody holds a
// handle to it any more.
void SimServices::RemoveIfDone(const std::string& key) {
  auto it = services_.find(key);
  // Services that are not marked for deletion stay.
  if (it == services_.end() || !it->second.marked_for_delete) return;
  if (it->second.state != ServiceState::kStopped) return;
  // Any open service handle to this key keeps the service; manager handles do not count.
  for (const auto& [h, entry] : handles_)
    if (!entry.is_manager && entry.service_key == key) return;
  Log("Removed " + it->second.config.name);
  services_.erase(it);
}

Error SimServices::OpenManager(std::uint32_t access, UniqueScHandle& out) {
  // Starts as the NT family, so a failed PlatformId query still lets the manager open.
  std::uint32_t platform_id = kPlatformWin32Nt;
  if (sim_.system().PlatformId(platform_id) == err::kSuccess &&
      platform_id == kPlatformWin32Windows)
    return err::kCallNotImplemented;  // the 9x family has no service manager
  if (Error e = sim_.faults().Check(err::kAccessDenied, [] { return "services.OpenManager"; }))
    return e;
  // Requesting any bit outside manager_granted_ denies the whole open.
  if ((access & ~manager_granted_) != 0) return err::kAccessDenied;
  HandleEntry entry;
  entry.is_manager = true;
  // Connect is added even when it was not requested.
  entry.access = access | access::kScManagerConnect;
  out.Reset(NewHandle(std::move(entry)), *this);
  Log("OpenManager");
  return err::kSuccess;
}

Error SimServices::OpenService(Handle manager, std::string_view name, std::uint32_t access,
                               UniqueScHandle& out) {
  auto m = handles_.find(manager);
  if (m == handles_.end() || !m->second.is_manager) return err::kInvalidHandle;
  if (Error e = sim_.faults().Check(err::kAccessDenied,
                                    [&] { return "services.OpenService " + std::string(name); }))
    return e;
  // A service marked for deletion can still be opened until it is gone.
  Service* s = Find(name);
  // The requested access is not checked here; it is stored and tested later by Resolve when the
  // handle is used.
  if (s == nullptr) return err::kServiceDoesNotExist;
  HandleEntry entry;
  entry.service_key = Key(name);
  entry.access = access;
  out.Reset(NewHandle(std::move(entry)), *this);
  Log("OpenService " + s->config.name);
  return err::kSuccess;
}

Error SimServices::CreateService(Handle manager, const ServiceConfig& config,
                                 UniqueScHandle& out) {
  auto m = handles_.find(manager);
  if (m == handles_.end() || !m->second.is_manager) return err::kInvalidHandle;
  // Creating needs the create-service right on the manager handle itself.
  if ((m->second.access & access::kScManagerCreateService) == 0) return err::kAccessDenied;
  if (config.name.empty() || config.binary_path.empty()) return err::kInvalidParameter;
  if (Error e = sim_.faults().Check(err::kServiceMarkedForDelete,
                                    [&] { return "services.CreateService " + config.name; }))
    return e;
  // A name still present but marked for deletion gives kServiceMarkedForDelete rather than
  // kServiceExists.
  if (const Service* existing = Find(config.name))
    return existing->marked_for_delete ? err::kServiceMarkedForDelete : err::kServiceExists;
  Service s;
  // Each new service gets a process id 4 above the previous one; AddService shares the same
  // counter.
  s.process_id = next_process_id_ += 4;
  s.config = config;
  services_.emplace(Key(config.name), std::move(s));
  HandleEntry entry;
  entry.service_key = Key(config.name);
  // The new handle carries the config's desired_access, not the manager's access.
  entry.access = config.desired_access;
  out.Reset(NewHandle(std::move(entry)), *this);
  Log("CreateService " + config.name + " " + config.binary_path);
  return err::kSuccess;
}

Error SimServices::QueryStatus(Handle service, ServiceState& state) {
  Service* s = nullptr;
  if (Error e = Resolve(service, access::kServiceQueryStatus, s)) return e;
  if (Error e = sim_.faults().Check(
          err::kAccessDenied, [&] { return "services.QueryStatus " + s->config.name; }))
    return e;
  // The count is advanced before the state is read, so each query both counts down and sees the
  // result.
  AdvancePending(*s);
  state = s->state;
  return err::kSuccess;
}

Error SimServices::Control(Handle service, std::uint32_t control, ServiceState& state) {
  Service* s = nullptr;
  switch (control) {
    case service::kControlStop: {
      if (Error e = Resolve(service, access::kServiceStop, s)) return e;
      if (Error e = sim_.faults().Check(err::kServiceCannotAcceptControl,
                                        [&] { return "services.Control stop " + s->config.name; }))
        return e;
      // Stopping a stopped service gives kServiceNotActive; stopping one in a pending state gives
      // kServiceCannotAcceptControl.
      if (s->state == ServiceState::kStopped) return err::kServiceNotActive;
      if (IsPending(s->state)) return err::kServiceCannotAcceptControl;
      s->pending_queries_left = s->behaviour.stop_pending_queries;
      // With stop_pending_queries 0 the service stops at once; with 1, the next status query still
      // reports StopPending and the one after it reports Stopped.
      s->state = s->pending_queries_left == 0 ? ServiceState::kStopped
                                              : ServiceState::kStopPending;
      break;
    }
    case service::kControlPause:
    case service::kControlContinue: {
      if (Error e = Resolve(service, kServicePauseContinue, s)) return e;
      if (s->state == ServiceState::kStopped) return err::kServiceNotActive;
      if (!s->behaviour.accepts_pause || IsPending(s->state))
        return err::kServiceCannotAcceptControl;
      // Pause and continue take effect at once, with no pending step; pausing an already paused
      // service succeeds and leaves it paused.
      s->state = control == service::kControlPause ? ServiceState::kPaused
                                                   : ServiceState::kRunning;
      break;
    }
    default:
      // Other control codes fail before the handle is resolved, so even an invalid handle gets
      // this error.
      return kInvalidServiceControl;
  }
  state = s->state;
  // The journal records the numeric control code.
  Log("Control " + s->config.name + " " + std::to_string(control));
  return err::kSuccess;
}

Error SimServices::Delete(Handle service) {
  Service* s = nullptr;
  if (Error e = Resolve(service, access::kDelete, s)) return e;
  if (Error e = sim_.faults().Check(err::kAccessDenied,
                                    [&] { return "services.Delete " + s->config.name; }))
    return e;
  // A second Delete fails; removal happens later, in RemoveIfDone.
  if (s->marked_for_delete) return err::kServiceMarkedForDelete;
  s->marked_for_delete = true;
  Log("Delete " + s->config.name);
  return err::kSuccess;
}

Error SimServices::Start(Handle service) {
  Service* s = nullptr;
  if (Error e = Resolve(service, access::kServiceStart, s)) return e;
  if (Error e = sim_.faults().Check(err::kServiceRequestTimeout,
                                    [&] { return "services.Start " + s->config.name; }))
    return e;
  if (s->marked_for_delete) return err::kServiceMarkedForDelete;
  // Only a stopped service starts; a start_error set in the behaviour fails the call without
  // changing the state or start_count.
  if (s->state != ServiceState::kStopped) return err::kServiceAlreadyRunning;
  if (s->behaviour.start_error != err::kSuccess) return s->behaviour.start_error;
  s->pending_queries_left = s->behaviour.start_pending_queries;
  s->state = s->pending_queries_left == 0 ? ServiceState::kRunning
                                          : ServiceState::kStartPending;
  // Counts successful starts only.
  ++s->start_count;
  Log("Start " + s->config.name);
  return err::kSuccess;
}

Error SimServices::QueryBinaryPath(Handle service, std::string& path) {
  Service* s = nullptr;
  if (Error e = Resolve(service, kServiceQueryConfig, s)) return e;
  if (Error e = sim_.faults().Check(
          err::kInsufficientBuffer, [&] { return "services.QueryBinaryPath " + s->config.name; }))
    return e;
  path = s->config.binary_path;
  return err::kSuccess;
}

Error SimServices::QueryProcessId(Handle service, std::uint32_t& process_id) {
  Service* s = nullptr;
  if (Error e = Resolve(service, access::kServiceQueryStatus, s)) return e;
  // A stopped service reports 0; otherwise the id fixed when the service was added.
  process_id = s->state == ServiceState::kStopped ? 0 : s->process_id;
  return err::kSuccess;
}

Error SimServices::CloseHandle(Handle h) {
  auto it = handles_.find(h);
  if (it == handles_.end()) return err::kInvalidHandle;
  // The entry is erased before RemoveIfDone runs, so the handle being closed no longer keeps the
  // service alive.
  HandleEntry entry = std::move(it->second);
  handles_.erase(it);
  if (entry.is_manager) {
    Log("CloseHandle manager");
    return err::kSuccess;
  }
  auto s = services_.find(entry.service_key);
  // Falls back to the stored key when no service is found for it.
  Log("CloseHandle " + (s != services_.end() ? s->second.config.name : entry.service_key));
  RemoveIfDone(entry.service_key);
  return err::kSuccess;
}

void SimServices::AddService(const ServiceConfig& config, ServiceState state) {
  Service s;
  s.process_id = next_process_id_ += 4;
  s.config = config;
  s.state = state;
  // Replaces any service stored under the same key with a fresh entry, including its behaviour and
  // delete mark.
  services_[Key(config.name)] = std::move(s);
}

void SimServices::SetBehaviour(std::string_view name, const ServiceBehaviour& behaviour) {
  // Unknown names are ignored.
  if (Service* s = Find(name)) s->behaviour = behaviour;
}

void SimServices::SetState(std::string_view name, ServiceState state) {
  Service* s = Find(name);
  if (s == nullptr) return;
  // Stop-pending and pause-pending states use stop_pending_queries, start-pending and
  // continue-pending use start_pending_queries, and settled states clear the count.
  s->state = state;
  // A pending state set from outside lasts as the behaviour says.
  s->pending_queries_left =
      state == ServiceState::kStopPending || state == ServiceState::kPausePending
          ? s->behaviour.stop_pending_queries
          : IsPending(state) ? s->behaviour.start_pending_queries : 0;
  // Setting kStopped on a marked service that no handle refers to removes it here.
  RemoveIfDone(Key(name));
}

std::vector<std::string> SimServices::Images() const {
  std::vector<std::string> images;
  for (const auto& [key, s] : services_) {
    if (s.state == ServiceState::kStopped) continue;
    const std::string& line = s.config.binary_path;
    if (!line.empty() && line.front() == '"') {
      // Quoted path: the text between the first and second quote, so "\"C:\\a b\\s.exe\" -k" gives
      // C:\a b\s.exe; with no closing quote, the rest of the line.
      images.push_back(line.substr(1, line.find('"', 1) - 1));
    } else {
      // An unquoted command: the program is what comes before the switches.
      images.push_back(line.substr(0, line.find(" -")));
    }
  }
  // Stopped services are left out.
  return images;
}

bool SimServices::Exists(std::string_view name) const { return Find(name) != nullptr; }

bool SimServices::MarkedForDelete(std::string_view name) const {
  const Service* s = Find(name);
  return s != nullptr && s->marked_for_delete;
}

const ServiceConfig* SimServices::Config(std::string_view name) const {
  const Service* s = Find(name);
  return s == nullptr ? nullptr : &s->config;
}

ServiceState SimServices::State(std::string_view name) const {
  const Service* s = Find(name);
  // Unknown names read as stopped.
  return s == nullptr ? ServiceState::kStopped : s->state;
}

int SimServices::StartCount(std::string_view name) const {
  const Service* s = Find(name);
  // Unknown names give 0.
  return s == nullptr ? 0 : s->start_count;
}

}  // namespace platform::sim
