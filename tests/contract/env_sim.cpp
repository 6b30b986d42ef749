/*
 * Backs the contract tests with the simulated platform. Each SimEnv installs its own SimPlatform
 * as Current() for its lifetime and clears it when destroyed. Simulated user input is queued on
 * the simulated UI and not delivered at once.
 */
#include <memory>

#include "platform/sim/sim_platform.h"
#include "tests/contract/contract_env.h"
#include "tests/support/sim_broken_test.h"

namespace contract {
namespace {

class SimEnv : public Env {
 public:
  SimEnv() { platform::SetCurrent(&sim_); }
  ~SimEnv() override { platform::SetCurrent(nullptr); }
  platform::Platform& platform() override { return sim_; }
  std::string scratch_dir() override {
    // This is one fixed path, made on first request; each env has its own SimPlatform, so tests do
    // not share it.
    const std::string dir = "C:\\scratch";
    if (!sim_.files().DirectoryExists(dir)) (void)sim_.files().CreateDirectory(dir);
    return dir;
  }
  std::string scratch_key() override { return "Software\\QvrContractTest"; }
  void ClickWidget(platform::WidgetId widget) override { sim_.sim_ui().QueueClick(widget); }
  void RequestClose(platform::WidgetId form) override { sim_.sim_ui().QueueCloseBox(form); }
  void DropFiles(platform::WidgetId widget, const std::vector<std::string>& paths) override {
    sim_.sim_ui().QueueDropFiles(widget, paths);
  }
  void PressKey(platform::WidgetId focus, int key, bool alt) override {
    // The simulation takes its arguments in a different order: key, alt, then the focused widget.
    sim_.sim_ui().QueueKey(key, alt, focus);
  }

 private:
  platform::sim::SimPlatform sim_;
};

}  // namespace

std::unique_ptr<Env> MakeEnv() { return std::make_unique<SimEnv>(); }

void SeedProbeResource(Env& env) {
  // This cast holds only because MakeEnv here always builds a SimEnv, whose platform is a
  // SimPlatform.
  static_cast<platform::sim::SimPlatform&>(env.platform())
      .sim_resources()
      .AddResource("PROBE", "DATA", kProbeBytes);
}

}  // namespace contract
