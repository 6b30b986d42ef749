// The bounds of the Copy Files sequence's waits; they stand beside the
// uninstaller's, with why the two differ, in client/core/wait_bounds.h.
#pragma once

#include "client/core/wait_bounds.h"

namespace wizard {

using namespace qvr::installer_waits;

}  // namespace wizard
