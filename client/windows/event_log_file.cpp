#include "client/windows/event_log_file.h"

#include "platform/win32/windows_api.h"

#include <cstdint>

#include "client/core/log_rotation.h"
#include "platform/win32/owned.h"

namespace qvr {

using platform::win32::UniqueHandle;

namespace {

// The window and the service may write at the same time, and another
// writer's rotation renames the file while it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file of its own: neither a reparse point nor a directory, and no other
// name of the same file anywhere (a hard link to a file elsewhere).
bool IsPlainFile(HANDLE file, std::uint64_t& size) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return false;
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      info.nNumberOfLinks != 1) {
    return false;
  }
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

// Removes the name the handle was opened by (the link itself, not what it
// points at) once the handle is closed.
bool RemoveOnClose(HANDLE file) {
  // Its one member (DeleteFile, a name <windows.h> takes as a macro).
  FILE_DISPOSITION_INFO dispose{TRUE};
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose) != FALSE;
}

// Opens the log for appending (creating it when missing) and gives its size.
// Append-only access makes every write land at the current end of file, so
// lines from two processes never overwrite each other. What is found under
// the name and is not a plain file is removed and the log made anew; a
// second such find (someone planting again) gives up.
UniqueHandle OpenLog(const wchar_t* path, std::uint64_t& size) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    UniqueHandle file(::CreateFileW(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | DELETE, kShareAll,
                                    nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return UniqueHandle();
    if (IsPlainFile(file.Get(), size)) return file;
    if (!RemoveOnClose(file.Get())) return UniqueHandle();
  }
  return UniqueHandle();
}

}  // namespace

void AppendToEventLog(const wchar_t* path, const wchar_t* old_path, std::string_view line) {
  std::uint64_t size = 0;
  UniqueHandle file = OpenLog(path, size);
  if (!file) return;
  if (StartsNewLog(size, line.size())) {
    // A rename moves the name, never what a planted old log points at. Two
    // writers that meet the bound at the same moment may both rename, and
    // the second then keeps a short log as the old one: only history is
    // lost. Where the full log cannot become the old one, the line is
    // dropped rather than the bound given up.
    file.Reset();
    if (!::MoveFileExW(path, old_path, MOVEFILE_REPLACE_EXISTING)) return;
    file = OpenLog(path, size);
    if (!file) return;
  }
  DWORD written = 0;
  ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

bool CanWriteEventLog(const wchar_t* path) {
  std::uint64_t size = 0;
  return static_cast<bool>(OpenLog(path, size));
}

}  // namespace qvr
