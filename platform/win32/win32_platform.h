// The real Windows API behind the platform interfaces.
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_resources.h"
#include "platform/win32/win32_security.h"
#include "platform/win32/win32_services.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_ui.h"
#include "platform/win32/win32_windows.h"

namespace platform::win32 {

// Holds one of each Win32 implementation by value and hands out references to them, so each
// accessor returns the same object on every call, and a reference stays valid only while this
// platform object lives.
class Win32Platform : public Platform {
 public:
  Registry& registry() override { return registry_; }
  ServiceControl& services() override { return services_; }
  WindowSystem& windows() override { return windows_; }
  Shell& shell() override { return shell_; }
  FileSystem& files() override { return files_; }
  Resources& resources() override { return resources_; }
  Security& security() override { return security_; }
  SystemInfo& system() override { return system_; }
  NativeUi& ui() override { return ui_; }

 private:
  // Each member is default-constructed in declaration order with the platform and destroyed in
  // reverse order with it.
  Win32Registry registry_;
  Win32Services services_;
  Win32Windows windows_;
  Win32Shell shell_;
  Win32Files files_;
  Win32Resources resources_;
  Win32Security security_;
  Win32System system_;
  Win32Ui ui_;
};

}  // namespace platform::win32
