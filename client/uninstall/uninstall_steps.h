// The removal, step by step, each step reporting what came of it. Run by the
// uninstaller's copy in a private temporary folder, or, when no copy could
// be started, by the installed program itself.
#pragma once

#include <string>

#include "client/uninstall/uninstall_report.h"

namespace qvr {

// Everything outside the install folder: the running client, the service,
// the Start-menu group, the add/remove-programs entry and the settings.
void RemoveRegistrations(UninstallReport& report);

// The files an install writes into `folder` (the readme, the event log and
// the program `exe_name`), then the folder when nothing else is in it.
// The program is running (it is this one, or the uninstaller waiting for
// its copy), so it cannot be deleted, only renamed: it is moved to
// `park_exe_at`, out of the folder, for the caller to delete once it has
// ended; without that path, or where the move fails (another volume), it
// goes at the next restart. A file held open by another program is
// scheduled for the next restart too, and the folder after it.
void RemoveInstalledFiles(UninstallReport& report, const std::string& folder,
                          const std::string& exe_name, const std::string& park_exe_at);

// With `quiet` on standard output, else in a message box.
void ShowReport(const UninstallReport& report, bool quiet);

}  // namespace qvr
