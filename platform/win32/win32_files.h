// Files and folders through the ANSI API of kernel32.
#pragma once

#include <string>

#include "platform/platform.h"

namespace platform::win32 {

class Win32Files : public FileSystem {
 public:
  bool DirectoryExists(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  Error CreateDirectory(std::string_view path) override;
  Error CreateProtectedDirectory(std::string_view path) override;  // win32_folder_access.cpp
  Error RemoveDirectory(std::string_view path) override;
  Error ListDirectory(std::string_view path, std::vector<std::string>& names) override;
  Error QueryAccess(std::string_view path, FolderAccess& access) override;  // the same
  Error SecureDirectory(std::string_view path) override;                    // the same
  Error DeleteFile(std::string_view path) override;
  Error WriteFile(std::string_view path, std::span<const std::uint8_t> bytes) override;
  Error WriteProtectedFile(std::string_view path, std::span<const std::uint8_t> bytes) override;
};

// Replaces `to` with `from` by renames where the system has no replacing
// move (the 9x family): the old file is moved aside, the new one takes its
// name, and the old one is removed, or put back when that failed. `from`
// stays in place on failure. Declared here so tests can drive it on systems
// that do have the replacing move.
// The access list CreateProtectedDirectory gives, in the system's own
// notation (for checks).
extern const char kProgramFilesAccess[];

[[nodiscard]] Error ReplaceByRenames(const std::string& from, const std::string& to);

}  // namespace platform::win32
