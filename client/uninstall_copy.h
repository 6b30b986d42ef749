// The uninstaller's copy of itself: made and started by the installed
// program, run from a new private folder below the temporary folder, so that
// the installed program has ended before its file and folder are removed.
#pragma once

#include <string>

namespace qvr {

// The running program's folder, as the copy will find it from its parent.
std::string InstallFolder();

// Copies the running program into a new folder of its own below the
// temporary folder and starts it to remove the installation in `folder`.
// True when the copy runs; it has the parent's process and its own file
// (opened to be deleted when the copy ends). On false nothing of the copy
// is left.
bool StartUninstallCopy(const std::string& folder, bool quiet);

struct ConfirmedInstall {
  std::string folder;    // without trailing backslash
  std::string exe_name;  // the installed program's file name in it
};

// In the copy: the install folder from its command line, taken only when it
// is the folder of the program that started this copy and that program is
// the one this copy was made from; waits for that program to end. On false
// `why` says what did not hold and nothing may be removed.
bool ConfirmInstall(int argc, char** argv, ConfirmedInstall& install, std::string& why);

// In the copy, last: what the system has not removed of the copy when it
// ends goes at the next restart. Only for a copy in a folder that
// StartUninstallCopy made.
void ScheduleCopyRemoval();

}  // namespace qvr
