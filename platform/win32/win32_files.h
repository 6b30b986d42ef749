// Files and folders through the ANSI API of kernel32.
#pragma once

#include "platform/platform.h"

namespace platform::win32 {

class Win32Files : public FileSystem {
 public:
  bool DirectoryExists(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  Error CreateDirectory(std::string_view path) override;
  Error RemoveDirectory(std::string_view path) override;
  Error DeleteFile(std::string_view path) override;
  Error WriteFile(std::string_view path, std::span<const std::uint8_t> bytes) override;
  Error ReadFile(std::string_view path, std::vector<std::uint8_t>& bytes) override;
};

}  // namespace platform::win32
