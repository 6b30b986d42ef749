// The file behind /LOG=<file>: created afresh (never through a link, see
// log_target.h), each line stamped with the local time and ended with CR
// LF, and written through at once, so that it says how far a run got even
// if the run is killed.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/owned.h"

class LogFile {
 public:
  // Not open when the file cannot be created or is refused; the run goes on
  // without it.
  explicit LogFile(const std::string& path);
  explicit LogFile(const std::wstring& path);
  bool IsOpen() const { return static_cast<bool>(file_); }
  void Write(std::string_view line);

 private:
  platform::win32::UniqueHandle file_;
};
