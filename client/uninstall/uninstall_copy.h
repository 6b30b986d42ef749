// The uninstaller's copy of itself: made and started by the installed
// program, run from a new private folder below the temporary folder, so that
// the installed program's file and folder can go while it waits for the
// copy's outcome (see copy_exit_code.h).
#pragma once

#include <string>

#include "platform/win32/owned.h"

namespace qvr {

// The running program's folder, as the copy will find it from its parent.
std::string InstallFolder();

// Copies the running program into a new folder of its own below the
// temporary folder and starts it to remove the installation in `folder`.
// The folder is held from its making (see private_folder.h) and the copy
// is started from the file held open since it was written, by the path
// that handle resolves to: neither can be swapped by a process of the same
// user without administrator rights. True when the copy runs; it has the
// parent's process, its own file (opened to be deleted when the copy ends,
// denying writes), its folder (held) and the writing end of the pipe whose
// reading end is `exit_code`. On false nothing of the copy is left.
bool StartUninstallCopy(const std::string& folder, bool quiet,
                        platform::win32::UniqueHandle& exit_code);

struct ConfirmedInstall {
  std::string folder;    // without trailing backslash
  std::string exe_name;  // the installed program's file name in it
  platform::win32::UniqueHandle parent;  // the uninstaller, still running
};

// In the copy: the install folder from its command line, taken only when it
// is the folder of the program that started this copy and that program is
// the one this copy was made from. On false `why` says what did not hold
// and nothing may be removed.
bool ConfirmInstall(int argc, char** argv, ConfirmedInstall& install, std::string& why);

// In the copy: where the installed program is moved out of its folder, in
// this copy's own folder. Empty for a copy in a folder that
// StartUninstallCopy did not make.
std::string ParkingPath(const std::string& exe_name);

// In the copy, once its outcome is sent: waits for the uninstaller to end
// and deletes its program file, from `parked` or, where it could not be
// moved there, from the install folder together with the folder (both are
// scheduled for the next restart already; this only makes it sooner).
void RemoveUninstallerFile(const ConfirmedInstall& install, const std::string& parked);

// In the copy, last: what the system has not removed of the copy when it
// ends (its file, its folder) goes at the next restart. Only for a copy in a folder that
// StartUninstallCopy made.
void ScheduleCopyRemoval();

}  // namespace qvr
