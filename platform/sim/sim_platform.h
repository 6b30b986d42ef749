// An in-memory Windows for tests. Each interface lives in its own file; the
// pieces reach each other through this object (the service manager asks the
// token who the user is, the shell link saves into the files, and so on).
#pragma once

#include "platform/platform.h"
#include "platform/sim/fault_plan.h"
#include "platform/sim/journal.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_resources.h"
#include "platform/sim/sim_security.h"
#include "platform/sim/sim_services.h"
#include "platform/sim/sim_shell.h"
#include "platform/sim/sim_system.h"
#include "platform/sim/sim_ui.h"
#include "platform/sim/sim_windows.h"

namespace platform::sim {

class SimPlatform : public Platform {
 public:
  SimPlatform();
  ~SimPlatform() override;
  SimPlatform(const SimPlatform&) = delete;
  SimPlatform& operator=(const SimPlatform&) = delete;

  Registry& registry() override { return registry_; }
  ServiceControl& services() override { return services_; }
  WindowSystem& windows() override { return windows_; }
  Shell& shell() override { return shell_; }
  FileSystem& files() override { return files_; }
  Resources& resources() override { return resources_; }
  Security& security() override { return security_; }
  SystemInfo& system() override { return system_; }
  NativeUi& ui() override { return ui_; }

  // The concrete simulations, for tests that set up or inspect state.
  Journal& journal() { return journal_; }
  FaultPlan& faults() { return faults_; }
  SimRegistry& sim_registry() { return registry_; }
  SimServices& sim_services() { return services_; }
  SimWindows& sim_windows() { return windows_; }
  SimShell& sim_shell() { return shell_; }
  SimFiles& sim_files() { return files_; }
  SimResources& sim_resources() { return resources_; }
  SimSecurity& sim_security() { return security_; }
  SimSystem& sim_system() { return system_; }
  SimUi& sim_ui() { return ui_; }
  // The files that running programs (windows, services) are started from.
  std::vector<std::string> RunningImages() const;

 private:
  Journal journal_;
  FaultPlan faults_{journal_};
  SimSystem system_;
  SimSecurity security_;
  SimRegistry registry_;
  SimFiles files_;
  SimResources resources_;
  SimServices services_;
  SimWindows windows_;
  SimShell shell_;
  SimUi ui_;
};

}  // namespace platform::sim
