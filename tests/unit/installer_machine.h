// One simulated machine with the installer's program on it: the platform
// made current, the application object started, the payload among the
// program's resources, packed as the build packs it. Form() starts the globals and builds the wizard
// window, after whatever set-up of the user and registry they read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/contract.h"
#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "tests/support/lzma_pack.h"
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
    sim.sim_resources().AddResource("QVR", "DATA", test_support::PackLzma(client));
    sim.sim_resources().AddResource("README", "DATA", test_support::PackLzma(readme));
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

  // The client's service as an earlier installer registered it.
  void AddClientService(std::string_view command, platform::ServiceState state) {
    platform::ServiceConfig config;
    config.name = qvr::kServiceName;
    config.display_name = qvr::kServiceName;
    config.service_type = 0x110;  // own process, interactive
    config.start_type = 2;        // automatic
    config.binary_path = std::string(command);
    sim.sim_services().AddService(config, state);
  }

  TOrvexInstaller& Form() {
    GlobalsStartup();
    if (!form) form = std::make_unique<TOrvexInstaller>();
    return *form;
  }

  platform::sim::SimPlatform sim;
  std::unique_ptr<TOrvexInstaller> form;
};
