// Naming the client's program: where it lies in an install folder, and the
// command lines that start it, quoted as every command line that names a
// program is (common/command_line.h).
#pragma once

#include <string>
#include <string_view>

#include "common/command_line.h"

// `file` in `folder` (a path without trailing backslash, as the install
// folder is kept).
std::string PathInFolder(std::string_view folder, std::string_view file);
// The client's program in `folder`.
std::string ClientPathIn(std::string_view folder);
using common::QuotedCommandLine;
