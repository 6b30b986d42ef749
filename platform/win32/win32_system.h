// Version, clock, code page conversion and the program's own location.
#pragma once

#include "platform/platform.h"

namespace platform::win32 {

class Win32System : public SystemInfo {
 public:
  Error PlatformId(std::uint32_t& id) override;
  void Sleep(std::uint32_t ms) override;
  std::uint64_t TickCount() override;
  Error AnsiToWide(std::string_view ansi, char16_t* buffer, std::size_t capacity,
                   std::size_t& written) override;
  std::string ModulePath() override;
  std::string CurrentDirectory() override;
};

}  // namespace platform::win32
