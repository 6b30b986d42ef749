/*
 * Runs the uninstall, first asking unless quiet. RunUninstall hands the work to a copy that
 * StartUninstallCopy starts. If no copy starts, it removes the registrations and files itself, and
 * leaves its own running file to the next restart. ContinueUninstallInCopy runs in the copy: it
 * removes anything only after ConfirmInstall accepts the folder named on its command line, and
 * then schedules the copy's own removal. Both return 2 when any report step failed, otherwise 0.
 */
#include "uninstall.h"

#include <windows.h>

#include <string>

#include "client/contract.h"
#include "paths.h"
#include "uninstall_copy.h"
#include "uninstall_report.h"
#include "uninstall_steps.h"

namespace qvr {

int RunUninstall(bool quiet) {
  if (!quiet && ::MessageBoxA(nullptr, "Remove Orvex QVR from this computer?", kProductName,
                              MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return 1;
  }
  const std::string folder = InstallFolder();
  if (!folder.empty() && StartUninstallCopy(folder, quiet)) return 0;
  // Without a copy this program removes what it can; its own file, and so
  // its folder, can only go at the next restart.
  UninstallReport report;
  RemoveRegistrations(report);
  const std::string exe = OwnExePath();
  const std::string own_folder = OwnFolder();
  // The file name follows the folder and its backslash, so "C:\Q" and "C:\Q\a.exe" give "a.exe".
  RemoveInstalledFiles(report, own_folder, exe.substr(own_folder.size() + 1),
                       /*exe_running=*/true);
  ShowReport(report, quiet);
  return report.AnyFailed() ? 2 : 0;
}

int ContinueUninstallInCopy(int argc, char** argv) {
  const bool quiet = [&] {
    for (int i = 1; i < argc; ++i) {
      if (lstrcmpiA(argv[i], "-quiet") == 0) return true;
    }
    return false;
  }();
  UninstallReport report;
  ConfirmedInstall install;
  std::string why;
  if (ConfirmInstall(argc, argv, install, why)) {
    RemoveRegistrations(report);
    RemoveInstalledFiles(report, install.folder, install.exe_name, /*exe_running=*/false);
  } else {
    report.Failed("Confirm the install folder", why);
  }
  ShowReport(report, quiet);
  // Runs last, whether or not the folder was confirmed.
  ScheduleCopyRemoval();
  return report.AnyFailed() ? 2 : 0;
}

}  // namespace qvr
