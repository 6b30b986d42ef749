// What a contract test needs of the implementation under test. Defined once
// for the simulation (env_sim.cpp) and once for the real API (env_win32.cpp).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace contract {

class Env {
 public:
  virtual ~Env() = default;
  virtual platform::Platform& platform() = 0;
  // An existing, empty folder private to the running test (no trailing
  // backslash), removed afterwards.
  virtual std::string scratch_dir() = 0;
  // A registry path below HKCU private to the running test, removed afterwards.
  virtual std::string scratch_key() = 0;
  // The user, for the native-window contract: a click on a button and a
  // request to close a form (BM_CLICK and WM_CLOSE posted on Windows). Both
  // only queue; they take effect at the next PumpMessages.
  virtual void ClickWidget(platform::WidgetId widget) = 0;
  virtual void RequestClose(platform::WidgetId form) = 0;
  // Items dropped from the shell on a widget (WM_DROPFILES posted with the
  // shell's drop block on Windows); queued like the two above.
  virtual void DropFiles(platform::WidgetId widget, const std::vector<std::string>& paths) = 0;
  // A key the user presses while `focus` has the focus (a virtual-key code;
  // with `alt`, Alt held: WM_SYSCHAR of a letter for a mnemonic, else
  // WM_SYSKEYDOWN, posted on Windows to that window as real keyboard input
  // arrives); queued like the others.
  virtual void PressKey(platform::WidgetId focus, int key, bool alt) = 0;
};

// A fresh environment per test; installs its platform as Current().
std::unique_ptr<Env> MakeEnv();

// The resource every contract test program carries: type "DATA", name
// "PROBE", language 1033, these bytes (tests/contract/probe.bin). The test
// program on Windows has it built in; on the simulation this adds it.
inline constexpr unsigned char kProbeBytes[] = {'Q', 'V', 'R', ' ', 'p', 'r', 'o', 'b', 'e',
                                                '\r', '\n', 0x00, 0xFF, 0x80, 0x01};
void SeedProbeResource(Env& env);

class ContractTest : public ::testing::Test {
 protected:
  void SetUp() override { env_ = MakeEnv(); }
  void TearDown() override { env_.reset(); }
  platform::Platform& P() { return env_->platform(); }
  Env& env() { return *env_; }

 private:
  std::unique_ptr<Env> env_;
};

}  // namespace contract
