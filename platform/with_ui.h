// A platform that is another one in everything but its windows: the
// unattended install uses the real system with windows that are never made.
#pragma once

#include "platform/platform.h"

namespace platform {

class WithUi : public Platform {
 public:
  WithUi(Platform& base, NativeUi& ui) : base_(base), ui_(ui) {}
  Registry& registry() override { return base_.registry(); }
  ServiceControl& services() override { return base_.services(); }
  WindowSystem& windows() override { return base_.windows(); }
  Shell& shell() override { return base_.shell(); }
  FileSystem& files() override { return base_.files(); }
  Resources& resources() override { return base_.resources(); }
  Security& security() override { return base_.security(); }
  SystemInfo& system() override { return base_.system(); }
  NativeUi& ui() override { return ui_; }

 private:
  Platform& base_;
  NativeUi& ui_;
};

}  // namespace platform
