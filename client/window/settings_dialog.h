// The settings dialog of the interactive client.
#pragma once

#include "platform/win32/windows_api.h"

namespace qvr {

// Shows the dialog over `owner`; true when the user saved the settings.
bool ShowSettingsDialog(HINSTANCE instance, HWND owner);

// The settings dialog alone, as the elevated process the window starts for
// the machine's settings; 0 when the user saved them, 1 when not.
int RunSettingsAlone(HINSTANCE instance);

}  // namespace qvr
