#include "app/log_file.h"

#include "app/log_target.h"

namespace {

// The command line arrives in the system's code page.
std::wstring Widened(const std::string& path) {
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
  if (!file_) return;
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  // USER32's formatter: the C library's printf family would add tens of KB.
  char stamp[32];
  ::wsprintfA(stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond);
  std::string text = stamp;
  text.append(line);
  text.append("\r\n");
  DWORD written = 0;
  (void)::WriteFile(file_.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
