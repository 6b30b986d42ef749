// Operations that only tests use: reading back what the program wrote (a
// file's bytes, a folder's access list, a shell link's fields) and clearing
// away what it made (an empty folder, a registry tree). Nothing in the program calls them, so they are not
// part of platform::Platform and the shipped program carries none of them.
// One implementation over the real API (test_operations_win32.cpp) and one
// over the simulation (test_operations_sim.cpp), chosen by the build, so a
// contract test that uses them runs on both sides. The conventions are the
// platform's: every call returns its Win32 error or COM result, and
// out-parameters are untouched on failure.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace test_ops {

// ReadFile: the whole file, shared with readers and deleters.
[[nodiscard]] platform::Error ReadFile(platform::Platform& p, std::string_view path,
                                       std::vector<std::uint8_t>& bytes);

// RemoveDirectory: an empty folder (FileSystem::RemoveDirectory).
[[nodiscard]] platform::Error RemoveDirectory(platform::Platform& p, std::string_view path);

// The folder's access list as the system keeps it (allow entries only):
// FileSystem::QueryAccess, here for the tests written before it was.
[[nodiscard]] platform::Error QueryAccess(platform::Platform& p, std::string_view path,
                                          platform::FolderAccess& access);

// RegDeleteTree on parent+path: a key and everything below it; an empty path
// empties `parent` and keeps it.
[[nodiscard]] platform::Error DeleteTree(platform::Platform& p, platform::Handle parent,
                                         std::string_view path);

// What a shell link file holds, read through a fresh link object as the shell
// would (IPersistFile::Load, then IShellLinkA's getters; the path raw, with
// environment strings unexpanded).
struct LinkFields {
  std::string path, description, arguments, icon;
  int icon_index = 0;
  bool operator==(const LinkFields&) const = default;
};
// How a failed comparison shows the fields (GoogleTest finds it by name).
inline void PrintTo(const LinkFields& f, std::ostream* os) {
  *os << "{path \"" << f.path << "\", description \"" << f.description << "\", arguments \""
      << f.arguments << "\", icon \"" << f.icon << "\"," << f.icon_index << "}";
}
// The first failure of the load or a getter; COM must be initialised on the
// calling thread.
[[nodiscard]] platform::HResult ReadShellLink(platform::Platform& p, std::string_view file,
                                              LinkFields& fields);

}  // namespace test_ops
