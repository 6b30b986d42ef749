// One simulated machine with the installer's program on it: the platform
// made current, the application object started, the payload among the
// program's resources. Form() starts the globals and builds the wizard
// window, after whatever set-up of the user and registry they read.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "toolkit/application.h"
#include "wizard/unit1.h"

struct InstallerMachine {
  InstallerMachine(const std::vector<std::uint8_t>& client,
                   const std::vector<std::uint8_t>& readme) {
    platform::SetCurrent(&sim);
    auto& app = toolkit::Application::Instance();
    app.Reset();
    app.SetTitle("Orvex QVR Installer");
    app.Initialize();
    sim.sim_resources().AddResource("QVR", "DATA", client);
    sim.sim_resources().AddResource("README", "DATA", readme);
  }
  ~InstallerMachine() {
    form.reset();
    GlobalsShutdown();
    auto& app = toolkit::Application::Instance();
    app.Finalize();
    app.Reset();
    platform::SetCurrent(nullptr);
  }
  InstallerMachine(const InstallerMachine&) = delete;
  InstallerMachine& operator=(const InstallerMachine&) = delete;

  TOrvexInstaller& Form() {
    GlobalsStartup();
    if (!form) form = std::make_unique<TOrvexInstaller>();
    return *form;
  }

  platform::sim::SimPlatform sim;
  std::unique_ptr<TOrvexInstaller> form;
};
