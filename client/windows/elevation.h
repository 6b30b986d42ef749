// What the client asks administrator rights for: changing the machine's
// settings from a window that may only read them. The client starts itself
// elevated with one of the switches below, which does that one thing and
// ends; the window, the service and "-once" keep their meaning.
#pragma once

#include "platform/win32/windows_api.h"

namespace qvr {

// The settings dialog alone.
inline constexpr char kSettingsSwitch[] = "-settings";
// Update now for the machine's settings while the service makes the updates,
// lifting the stop the server caused (update_now.h).
inline constexpr char kUpdateNowSwitch[] = "-update-now";

// Starts this program elevated with `switch_name` (Windows asks the user
// first) and posts `ended` to `window` when that process has ended, its exit
// code as the wparam. False when it did not start: the user declined, or it
// cannot be started.
bool StartElevated(HWND window, const char* switch_name, UINT ended);

}  // namespace qvr
