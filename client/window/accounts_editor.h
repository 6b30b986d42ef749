// The machine's accounts edited in one elevated process: a list of them
// with Add, Edit and Remove, so that a user who changes several accounts is
// asked for rights once.
#pragma once

#include <windows.h>

#include "client/window/account_actions.h"

namespace qvr {

// Shows the editor, begun with `first` (nothing more for kFirst); true when
// something changed.
bool RunAccountsEditor(HINSTANCE instance, const AccountEdit& first);

}  // namespace qvr
