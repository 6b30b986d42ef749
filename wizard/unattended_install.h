// /S: the wizard's own pages and handlers, run without a window. Next is
// pressed on every page with the page's defaults (Add Program Group on, the
// client not started and the readme not opened at the end, as silent
// installers do). Every question is answered with its default button: an
// existing folder is used (an upgrade in place); every warning ends the run
// with the code of what it warns about, and nothing changed.
#pragma once

#include "wizard/command_line.h"
#include "wizard/install_outcome.h"

namespace wizard {

// Needs the globals and a platform whose windows are never made. Returns
// the outcome whose code the process exits with.
InstallOutcome RunUnattended(const CommandLine& line);

}  // namespace wizard
