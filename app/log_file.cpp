/*
 * Writes the /LOG= file: a narrow path is widened from the system code page, the file is made
 * through CreateLogAfresh, and each line is stamped with local time and written at once.
 */
#include "app/log_file.h"

#include "app/log_target.h"
#include "common/log_line.h"
#include "platform/win32/local_time.h"

namespace {

// The command line arrives in the system's code page.
std::wstring Widened(const std::string& path) {
  // With no buffer the call returns the needed length; 0 on failure gives an empty path, which
  // CreateLogAfresh refuses.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (length > 0) {
    ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                          length);
  }
  return wide;
}

}  // namespace

LogFile::LogFile(const std::string& path) : LogFile(Widened(path)) {}

LogFile::LogFile(const std::wstring& path) : file_(CreateLogAfresh(path)) {}

void LogFile::Write(std::string_view line) {
  // A log that could not be made turns every write into nothing.
  if (!file_) return;
  const std::string text = common::LogLine(platform::win32::LocalClockTime(), line);
  DWORD written = 0;
  (void)::WriteFile(file_.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
