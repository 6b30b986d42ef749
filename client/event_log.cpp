#include "event_log.h"

#include <windows.h>

#include "client/contract.h"
#include "platform/win32/owned.h"
#include "paths.h"

namespace qvr {

using platform::win32::UniqueHandle;

void LogEvent(const char* event) {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  // wsprintfA writes at most 1024 characters; the event is cut well before.
  char line[1025];
  const int n = ::wsprintfA(line, "%04u-%02u-%02u %02u:%02u:%02u %.960s\r\n", t.wYear, t.wMonth,
                            t.wDay, t.wHour, t.wMinute, t.wSecond, event);
  if (n <= 0) return;
  const DWORD size = static_cast<DWORD>(n);
  // Append-only access makes every write land at the current end of file, so
  // lines from two processes never overwrite each other.
  UniqueHandle file(::CreateFileA(InOwnFolder(kEventLogFile).c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  ::WriteFile(file.Get(), line, size, &written, nullptr);
}

}  // namespace qvr
