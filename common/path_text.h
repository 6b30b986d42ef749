// A path's folder: the part before its last separator. Narrow (UTF-8 or
// ANSI) and wide paths alike; the separators are the caller's, since the
// installer keeps the rule its earlier versions had, where a drive's colon
// ends a folder too ("C:QVR20.exe" is in "C").
#pragma once

#include <string_view>

namespace common {

// Windows takes either slash between names.
inline constexpr std::string_view kPathSeparators = "\\/";

namespace detail {

template <class Char>
std::basic_string_view<Char> FolderOf(std::basic_string_view<Char> path,
                                      std::string_view separators) {
  for (std::size_t i = path.size(); i > 0; --i) {
    const Char c = path[i - 1];
    for (const char separator : separators) {
      if (c == static_cast<Char>(separator)) return path.substr(0, i - 1);
    }
  }
  return {};
}

}  // namespace detail

// Without the separator itself; empty for a bare name. "C:\QVR20.exe" is in
// "C:", the drive as the install folder is kept, without a backslash.
inline std::string_view FolderOf(std::string_view path,
                                 std::string_view separators = kPathSeparators) {
  return detail::FolderOf(path, separators);
}
inline std::wstring_view FolderOf(std::wstring_view path,
                                  std::string_view separators = kPathSeparators) {
  return detail::FolderOf(path, separators);
}

}  // namespace common
