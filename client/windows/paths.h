// Where the running client lives. Everything the client writes or removes
// is named relative to its own folder, never from outside input.
#pragma once

#include <string>

namespace qvr {

// Full path of the running executable: as the system has it, and as UTF-8
// (every path the client keeps is UTF-8; wide_text.h's WidePath turns it
// back for the wide calls).
std::wstring OwnExePathWide();
std::string OwnExePath();
// Folder of the running executable, without trailing backslash.
std::string OwnFolder();
// Folder + "\" + name.
std::string InOwnFolder(const char* name);

// Where a window without the right to write beside the program logs: a
// folder of the product's below the user's local application data, as the
// system names it (wide: a profile may be named beyond the ANSI code page).
// Empty when the system names none. With `create`, a missing local
// application data folder is made (the log is about to be written); the
// product's own folder is the caller's to make.
std::wstring UsersLogFolder(bool create);

}  // namespace qvr
