#include "app/log_file.h"


LogFile::LogFile(const std::string& path)
    : file_(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {}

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
