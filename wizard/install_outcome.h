// How a run of the installer ended, and the exit code that says so to an
// administrator's script or a package manager. One code per outcome; the
// README lists them.
#pragma once

namespace wizard {

enum class InstallOutcome : int {
  kInstalled = 0,          // installed, or upgraded in place
  kRefused = 1,            // not an administrator, or a folder the rules refuse; nothing changed
  kOldClientRunning = 2,   // the running client or its service would not go; nothing changed
  kInstallFailed = 3,      // the files could not be written; the earlier service is back
  kNoRightsForService = 4, // an earlier version runs as a service and only an
                           // administrator may replace it; nothing changed
  kError = 5,              // stopped at a system error, reported (and logged)
  kServiceNotBack = 6,     // installed, but the service could not be
                           // registered or started again (logged)
};

inline int ExitCode(InstallOutcome outcome) { return static_cast<int>(outcome); }

}  // namespace wizard
