// Naming the client's program: where it lies in an install folder, and the
// command lines that start it. Every command line that names a program is
// built here, quoted: the service runs as the local system account, and an
// unquoted path with blanks would let Windows start C:\Program.exe for
// C:\Program Files\....
#pragma once

#include <string>
#include <string_view>

// `file` in `folder` (a path without trailing backslash, as the install
// folder is kept).
std::string PathInFolder(std::string_view folder, std::string_view file);
// The client's program in `folder`.
std::string ClientPathIn(std::string_view folder);
// "`program`" followed by a blank and `arguments`, or the quoted program
// alone when there are none.
std::string QuotedCommandLine(std::string_view program, std::string_view arguments = {});
