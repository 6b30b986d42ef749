// The system's own words for a Win32 error, as its dialogs show them.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace qvr {

// The message the system has for `error` in the user's language, without
// the line break it ends with; "error N" where it has none.
std::wstring SystemMessageW(DWORD error);
// The same as UTF-8, for the log.
std::string SystemMessage(DWORD error);

}  // namespace qvr
