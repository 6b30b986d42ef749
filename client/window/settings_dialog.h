// The settings dialog of the interactive client.
#pragma once

#include "platform/win32/windows_api.h"

#include <string>

namespace qvr {

// Shows the dialog over `owner` for one account: the named one (empty: the
// first), or with `new_account` one the user names in it; true when the
// user saved it.
bool ShowSettingsDialog(HINSTANCE instance, HWND owner, const std::string& account, bool new_account);

// The settings dialog alone, as the elevated process the window starts for
// the machine's settings (from two accounts on, or to add one, the accounts
// editor, begun as the command line says); 0 when the user changed them, 1
// when not.
int RunSettingsAlone(HINSTANCE instance);

}  // namespace qvr
