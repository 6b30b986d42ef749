// Project1: starts the installer. The order matters: the globals (and with
// them the settings key) exist before anything else and go after the window;
// COM is initialised for the main thread before the window exists, because
// the shortcut writer needs it, and uninitialised last.
//
// Without switches this is the wizard and nothing else. /S runs the same
// wizard on windows that are never made and exits with the code of how it
// ended; /LOG= keeps a log of either kind of run.
#include "platform/win32/windows_api.h"

#include <memory>

#include "app/log_file.h"
#include "globals/globals.h"
#include "platform/headless_ui.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/win32_platform.h"
#include "platform/with_ui.h"
#include "toolkit/application.h"
#include "toolkit/run_log.h"
#include "wizard/command_line.h"
#include "wizard/unattended_install.h"
#include "wizard/unit1.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
  platform::win32::RestrictDllSearchToSystemFolder();
  const wizard::CommandLine line = wizard::ParseCommandLine(arguments ? arguments : "");

  static platform::win32::Win32Platform system;
  static platform::HeadlessUi no_windows;
  static platform::WithUi unattended(system, no_windows);
  platform::SetCurrent(line.silent ? static_cast<platform::Platform*>(&unattended) : &system);

  std::unique_ptr<LogFile> log;
  if (line.log_file && !line.log_file->empty()) {
    log = std::make_unique<LogFile>(*line.log_file);
    if (log->IsOpen()) toolkit::SetLogSink([&log](std::string_view text) { log->Write(text); });
  }

  GlobalsStartup();
  auto& application = toolkit::Application::Instance();
  application.Initialize();
  application.SetTitle("Orvex QVR Installer");
  int exit_code = 0;
  if (line.silent) {
    exit_code = wizard::ExitCode(wizard::RunUnattended(line));
  } else {
    auto window = std::make_unique<TOrvexInstaller>();
    if (line.folder) window->SetGivenFolder(*line.folder);
    application.Run(*window);
  }
  GlobalsShutdown();
  application.Finalize();
  toolkit::Log("Ended");
  toolkit::SetLogSink(nullptr);
  return exit_code;
}
