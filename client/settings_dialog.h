// The settings dialog of the interactive client.
#pragma once

#include "platform/win32/windows_api.h"

namespace qvr {

// Shows the dialog over `owner`; true when the user saved the settings.
bool ShowSettingsDialog(HINSTANCE instance, HWND owner);

}  // namespace qvr
