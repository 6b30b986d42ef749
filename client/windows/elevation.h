// What the client asks administrator rights for: changing the machine's
// settings from a window that may only read them. The client starts itself
// elevated with kSettingsSwitch or kUpdateNowSwitch (client/contract.h),
// which does that one thing and ends; the window, the service and "-once"
// keep their meaning.
#pragma once

#include "platform/win32/windows_api.h"

namespace qvr {

// Starts this program elevated with `switch_name` (Windows asks the user
// first) and posts `ended` to `window` when that process has ended, its exit
// code as the wparam. False when it did not start: the user declined, or it
// cannot be started.
bool StartElevated(HWND window, const char* switch_name, UINT ended);

}  // namespace qvr
