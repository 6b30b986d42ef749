// The shell's suggestions of file-system folders while the user types.
#pragma once

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// Best effort: without COM on this thread, or without the shell's light-weight
// utility library, the edit simply offers no suggestions.
void EnableFolderSuggestions(HWND edit);

}  // namespace platform::win32
