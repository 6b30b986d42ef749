// QVR20.exe: the Orvex QVR dynamic-DNS client. Without arguments it runs
// interactively; "-service" runs it under the service control manager;
// "-uninstall" removes an installation ("-quiet" or "/S" as well: no
// questions, the report on standard output, the exit code says how it went),
// finished by a temporary copy of the program started with "-uninstall-copy";
// "-once" runs one update cycle of every account (or, followed by an
// account's name, of that one) and exits with its result class, for
// scheduled tasks; "-settings" shows the settings dialog alone and
// "-update-now" lifts a stop of the machine's settings and asks the service
// for a cycle (the window starts both elevated).
#include <windows.h>

#include <cstdlib>

#include "client/contract.h"
#include "common/command_line.h"
#include "platform/win32/dll_search.h"
#include "client/windows/elevation.h"
#include "client/window/main_window.h"
#include "client/window/settings_dialog.h"
#include "client/windows/service.h"
#include "client/uninstall/uninstall.h"
#include "client/windows/update_cycle.h"
#include "client/windows/update_now.h"

namespace {

bool HasSwitch(const char* name) { return common::HasSwitch(__argc, __argv, name); }

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  platform::win32::RestrictDllSearchToSystemFolder();
  if (HasSwitch(qvr::kServiceSwitch)) return qvr::RunService();
  if (HasSwitch(qvr::kUninstallCopySwitch)) return qvr::ContinueUninstallInCopy(__argc, __argv);
  // "/S" is what package managers and the add/remove-programs entry's quiet
  // command pass; "/s" too, as the comparison ignores case.
  if (HasSwitch(qvr::kUninstallSwitch)) {
    return qvr::RunUninstall(HasSwitch(qvr::kQuietSwitch) || HasSwitch(qvr::kQuietUninstallSwitch));
  }
  if (HasSwitch(qvr::kSettingsSwitch)) return qvr::RunSettingsAlone(instance);
  if (HasSwitch(qvr::kUpdateNowSwitch)) return qvr::RunElevatedUpdateNow();
  if (HasSwitch(qvr::kOnceSwitch)) return qvr::RunOnce(__argc, __argv);
  return qvr::RunInteractive(instance);
}
