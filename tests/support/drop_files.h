// The block the shell hands a window when files are dropped on it: a
// DROPFILES header followed by the paths, each zero-terminated, and one more
// zero. Wide, as the shell of the NT family builds it; the receiver's
// DragQueryFileA converts to its ANSI code page.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace test_support {

inline std::vector<unsigned char> DropFilesBlock(const std::vector<std::string>& ansi_paths) {
  std::wstring list;
  for (const std::string& path : ansi_paths) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                                      nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
    list += wide;
    list += L'\0';
  }
  list += L'\0';
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  std::vector<unsigned char> block(sizeof header + list.size() * sizeof(wchar_t));
  std::memcpy(block.data(), &header, sizeof header);
  std::memcpy(block.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
  return block;
}

}  // namespace test_support
