// The installer's switches, for administrators and package managers:
//   /S            no window; install with every page's defaults
//   /LOG=<file>   a plain-text log of the run (quoted when it has blanks:
//                 /LOG="C:\Logs\qvr setup.log" or "/LOG=C:\Logs\qvr setup.log")
//   /D=<folder>   the install folder; last on the line, the rest of the line
//                 is the folder, blanks included, unquoted (a launcher that
//                 quotes the whole argument, "/D=C:\Some Folder", is fine too)
// Switches are read without regard to case. Anything else is ignored, so a
// run without these switches is the wizard as it always was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wizard {

struct CommandLine {
  bool silent = false;
  std::optional<std::string> folder;
  std::optional<std::string> log_file;
};

// `arguments`: the command line after the program's name.
CommandLine ParseCommandLine(std::string_view arguments);

}  // namespace wizard
