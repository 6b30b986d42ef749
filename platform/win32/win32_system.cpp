/*
 * Implements SystemInfo on kernel32: the platform id, sleeping, a 64-bit millisecond tick count,
 * ANSI to UTF-16 conversion into a caller's buffer, and the executable's path and current
 * directory. Both of those last buffers grow until the result fits.
 */
#include "platform/win32/win32_system.h"

#include "platform/win32/windows_api.h"

#include <string>

namespace platform::win32 {

Error Win32System::PlatformId(std::uint32_t& id) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  static_assert(sizeof(OSVERSIONINFOA) == 148);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) return GetLastError();
#pragma GCC diagnostic pop
  id = info.dwPlatformId;
  return err::kSuccess;
}

void Win32System::Sleep(std::uint32_t ms) { ::Sleep(ms); }

std::uint64_t Win32System::TickCount() { return GetTickCount64(); }

// capacity and written count char16_t units including the terminator. For example, "abc" with
// capacity 10 writes 3 units plus u'\0' and sets written to 4.
Error Win32System::AnsiToWide(std::string_view ansi, char16_t* buffer, std::size_t capacity,
                              std::size_t& written) {
  if (capacity == 0) return err::kInsufficientBuffer;
  int n = 0;
  // An empty input is an invalid parameter to the API; it converts to "".
  if (!ansi.empty()) {
    // Both counts go to the API as int, and one unit is kept back for the terminator.
    if (ansi.size() > 0x7FFFFFFF || capacity - 1 > 0x7FFFFFFF) return err::kInvalidParameter;
    if (capacity == 1) return err::kInsufficientBuffer;
    n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                            reinterpret_cast<wchar_t*>(buffer), static_cast<int>(capacity - 1));
    if (n == 0) return GetLastError();
  }
  buffer[n] = u'\0';
  written = static_cast<std::size_t>(n) + 1;
  return err::kSuccess;
}

std::string Win32System::ModulePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut short, so the buffer doubles: 260,
    // 520, 1040 and on. A result of 0 gives "".
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // truncated
  }
}

std::string Win32System::CurrentDirectory() {
  std::string dir;
  DWORD need = GetCurrentDirectoryA(0, nullptr);
  while (need != 0) {
    dir.resize(need);
    const DWORD n = GetCurrentDirectoryA(need, dir.data());
    if (n == 0) return {};
    // The first call reports the size with its terminator, and the second reports the length
    // without it. A larger second answer means the directory changed in between, so that size is
    // tried again.
    if (n < need) {
      dir.resize(n);
      return dir;
    }
    need = n;  // it changed in between
  }
  return {};
}

}  // namespace platform::win32
