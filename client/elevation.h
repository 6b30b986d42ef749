// The one thing the client asks administrator rights for: changing the
// machine's settings from a window that may only read them. The client
// starts itself elevated with kSettingsSwitch, which shows the settings
// dialog alone; the window, the service and "-once" keep their meaning.
#pragma once

#include "platform/win32/windows_api.h"

namespace qvr {

inline constexpr char kSettingsSwitch[] = "-settings";

// Starts this program elevated for the settings dialog (Windows asks the
// user first) and posts `ended` to `window` when that process has ended.
// False when it did not start: the user declined, or it cannot be started.
bool StartElevatedSettings(HWND window, UINT ended);

}  // namespace qvr
