// The write that Win32Files' WriteFile and WriteProtectedFile share.
#pragma once

#include <span>
#include <string>

#include "platform/types.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {

// Writes a new file beside `target` (with `attributes`' security when not
// null) and moves it over the target.
[[nodiscard]] Error WriteBesideAndReplace(const std::string& target,
                                          std::span<const std::uint8_t> bytes,
                                          SECURITY_ATTRIBUTES* attributes);

}  // namespace platform::win32
