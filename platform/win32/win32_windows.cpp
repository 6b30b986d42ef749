/*
 * Finds top-level windows and sends them messages with a time limit, through the ANSI user32
 * calls. The platform's Handle is cast to and from HWND.
 */
#include "platform/win32/win32_windows.h"

#include "platform/win32/windows_api.h"

#include <string>

namespace platform::win32 {

Handle Win32Windows::FindTopLevel(std::string_view class_name, std::string_view caption) {
  // These are copied because a string_view need not end in a NUL, and the A call needs one.
  const std::string cls(class_name), text(caption);
  return reinterpret_cast<Handle>(FindWindowA(cls.c_str(), text.c_str()));
}

Error Win32Windows::SendMessageWait(Handle window, std::uint32_t message, std::uintptr_t wparam,
                                    std::intptr_t lparam, std::uint32_t timeout_ms,
                                    std::intptr_t& result) {
  DWORD_PTR answer = 0;
  // The error is cleared first, so a failure that sets no error still reads as zero, which is
  // reported as a timeout.
  SetLastError(ERROR_SUCCESS);
  if (SendMessageTimeoutA(reinterpret_cast<HWND>(window), message, wparam, lparam, SMTO_NORMAL,
                          timeout_ms, &answer) == 0) {
    // Some systems leave the last error at zero when the wait ran out.
    const DWORD e = GetLastError();
    return e == ERROR_SUCCESS ? err::kTimeout : static_cast<Error>(e);
  }
  // The result is written only on success. On failure the caller's value is left as it was.
  result = static_cast<std::intptr_t>(answer);
  return err::kSuccess;
}

}  // namespace platform::win32
