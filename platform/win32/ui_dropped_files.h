// What the shell hands a window that accepts dropped files (WM_DROPFILES).
#pragma once

#include "platform/win32/windows_api.h"
#include <shellapi.h>

#include <string>
#include <vector>

namespace platform::win32 {

// The dropped items as full paths, in the shell's order. Takes the drop
// handle over: it is released on return, as the receiver of the message must.
std::vector<std::string> TakeDroppedFiles(HDROP drop);

}  // namespace platform::win32
