// A fresh simulated Windows and a clean application object for each toolkit
// test, plus a small window to put controls on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sim/sim_platform.h"
#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/os_error.h"
#include "tests/unit/sim_test.h"

namespace toolkit_test {

inline platform::WidgetSpec Spec(std::string name, platform::Rect bounds = {0, 0, 100, 20},
                                 std::string text = "") {
  platform::WidgetSpec spec;
  spec.name = std::move(name);
  spec.bounds = bounds;
  spec.text = std::move(text);
  return spec;
}

class ToolkitTest : public SimTest {
 protected:
  ToolkitTest() {
    app().Reset();
    app().SetTitle("Test Title");
  }
  ~ToolkitTest() override { app().Reset(); }

  static toolkit::Application& app() { return toolkit::Application::Instance(); }
  platform::sim::SimUi& ui() { return sim_.sim_ui(); }
  platform::sim::Journal& journal() { return sim_.journal(); }
};

}  // namespace toolkit_test
