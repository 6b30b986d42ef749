// The simulated service control manager: a database of services with their
// configuration and state, handles with the access they were opened with,
// deletion that waits for the service to stop and every handle to close, and
// scripted state changes (a start that stays pending, a stop that completes
// after a number of status queries).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

class SimPlatform;

// How a simulated service reacts to being started and stopped. A pending
// count is the number of status queries that still see the pending state
// (the next one sees it settled); kForever keeps it pending.
struct ServiceBehaviour {
  static constexpr int kForever = -1;
  int start_pending_queries = 0;
  int stop_pending_queries = 0;
  // A start that fails (e.g. kServiceRequestTimeout for a program that never
  // talks to the manager); the service stays stopped.
  Error start_error = err::kSuccess;
  bool accepts_pause = false;
};

class SimServices : public ServiceControl {
 public:
  // The manager rights an ordinary user gets: connect, enumerate, query lock
  // status and read control.
  static constexpr std::uint32_t kUserManagerAccess = 0x20015;

  explicit SimServices(SimPlatform& sim);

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

  // --- set-up and inspection for tests
  // The manager rights the current user may be granted; a request for more
  // is refused with kAccessDenied. Independent of the token's groups.
  void set_manager_access_granted(std::uint32_t mask) { manager_granted_ = mask; }
  void set_full_manager_access_allowed(bool allowed) {
    manager_granted_ = allowed ? access::kScManagerAllAccess : kUserManagerAccess;
  }
  // A service that exists before the test starts (not journaled).
  void AddService(const ServiceConfig& config, ServiceState state = ServiceState::kStopped);
  void SetBehaviour(std::string_view name, const ServiceBehaviour& behaviour);
  // Changes a service's state from outside (the service process itself). A
  // pending state lasts the behaviour's start (start, continue) or stop
  // (stop, pause) count of queries.
  void SetState(std::string_view name, ServiceState state);

  // In the database, including a service marked for deletion.
  bool Exists(std::string_view name) const;
  bool MarkedForDelete(std::string_view name) const;
  // The recorded configuration; nullptr when the service does not exist.
  const ServiceConfig* Config(std::string_view name) const;
  // kStopped when the service does not exist.
  ServiceState State(std::string_view name) const;
  int OpenHandleCount() const { return static_cast<int>(handles_.size()); }
  // The programs of the services that are not stopped, from their command
  // lines: these files are in use.
  std::vector<std::string> Images() const;
  int StartCount(std::string_view name) const;

 private:
  struct Service {
    ServiceConfig config;
    ServiceState state = ServiceState::kStopped;
    ServiceBehaviour behaviour;
    int pending_queries_left = 0;
    bool marked_for_delete = false;
    int start_count = 0;
    std::uint32_t process_id = 0;  // made up when it is registered
  };
  struct HandleEntry {
    bool is_manager = false;
    std::string service_key;  // case-folded name, services only
    std::uint32_t access = 0;
  };

  static std::string Key(std::string_view name);
  Service* Find(std::string_view name);
  const Service* Find(std::string_view name) const;
  // The service behind a service handle, checked for `needed` access.
  Error Resolve(Handle h, std::uint32_t needed, Service*& service);
  Handle NewHandle(HandleEntry entry);
  void AdvancePending(Service& s);
  void RemoveIfDone(const std::string& key);
  void Log(std::string entry);

  SimPlatform& sim_;
  std::uint32_t manager_granted_ = access::kScManagerAllAccess;
  std::map<std::string, Service> services_;  // by case-folded name
  std::map<Handle, HandleEntry> handles_;
  Handle next_handle_ = 0x5C0000;
  std::uint32_t next_process_id_ = 0x1F00;
};

}  // namespace platform::sim
