#include "client/uninstall/uninstall.h"

#include <windows.h>

#include <string>

#include "client/contract.h"
#include "common/command_line.h"
#include "client/windows/paths.h"
#include "client/uninstall/uninstall_copy.h"
#include "client/uninstall/uninstall_report.h"
#include "client/uninstall/uninstall_steps.h"
#include "client/uninstall/copy_exit_code.h"

namespace qvr {

int RunUninstall(bool quiet) {
  if (!quiet && ::MessageBoxA(nullptr, "Remove Orvex QVR from this computer?", kProductName,
                              MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return 1;
  }
  const std::string folder = InstallFolder();
  platform::win32::UniqueHandle exit_code;
  if (!folder.empty() && StartUninstallCopy(folder, quiet, exit_code)) {
    return AwaitExitCode(exit_code.Get());
  }
  // Without a copy this program removes what it can; its own file, and so
  // its folder, can only go at the next restart.
  UninstallReport report;
  RemoveRegistrations(report);
  const std::string exe = OwnExePath();
  const std::string own_folder = OwnFolder();
  RemoveInstalledFiles(report, own_folder, exe.substr(own_folder.size() + 1),
                       /*park_exe_at=*/{});
  ShowReport(report, quiet);
  return report.AnyFailed() ? 2 : 0;
}

int ContinueUninstallInCopy(int argc, char** argv) {
  const bool quiet = common::HasSwitch(argc, argv, kQuietSwitch);
  UninstallReport report;
  ConfirmedInstall install;
  std::string why;
  std::string parked;
  const bool confirmed = ConfirmInstall(argc, argv, install, why);
  if (confirmed) {
    parked = ParkingPath(install.exe_name);
    RemoveRegistrations(report);
    RemoveInstalledFiles(report, install.folder, install.exe_name, parked);
  } else {
    report.Failed("Confirm the install folder", why);
  }
  ShowReport(report, quiet);
  const int code = report.AnyFailed() ? 2 : 0;
  // The report comes first: the uninstaller ends with the outcome, and
  // whoever waits for it may read the report then.
  SendExitCode(argc, argv, code);
  if (confirmed) RemoveUninstallerFile(install, parked);
  ScheduleCopyRemoval();
  return code;
}

}  // namespace qvr
