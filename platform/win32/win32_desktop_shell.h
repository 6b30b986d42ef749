// The two facts StartForDesktopUser needs of the real system: whether this
// process runs elevated, and a ShellExecute carried out by the shell of the
// desktop (which runs as the logged-on user, unelevated).
#pragma once

#include "platform/desktop_user_start.h"

namespace platform::win32 {

// The process token's elevation (TokenElevation). False where the system
// does not know it (before Vista: no split token, the process is the user's).
bool ProcessIsElevated();

// Reaches the desktop's shell through its automation objects (the shell
// windows' desktop entry, its top-level browser, the active view's
// background object, its Application) and asks it to ShellExecute the file.
DesktopShellAnswer ExecuteThroughDesktopShell(const DesktopUserStart& request);

}  // namespace platform::win32
