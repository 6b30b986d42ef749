// Project1: starts the installer. The order matters: the globals (and with
// them the settings key) exist before anything else and go after the window;
// COM is initialised for the main thread before the window exists, because
// the shortcut writer needs it, and uninitialised last.
#include "platform/win32/windows_api.h"

#include <memory>

#include "globals/globals.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/win32_platform.h"
#include "toolkit/application.h"
#include "wizard/unit1.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::win32::RestrictDllSearchToSystemFolder();
  static platform::win32::Win32Platform system;
  platform::SetCurrent(&system);

  GlobalsStartup();
  auto& application = toolkit::Application::Instance();
  application.Initialize();
  application.SetTitle("Orvex QVR Installer");
  {
    auto window = std::make_unique<TOrvexInstaller>();
    application.Run(*window);
  }
  GlobalsShutdown();
  application.Finalize();
  return 0;
}
