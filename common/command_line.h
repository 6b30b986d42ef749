// Command lines: building one that names a program, and finding a switch on
// one. Every command line that names a program is built quoted: the service
// runs as the local system account, and an unquoted path with blanks would
// let Windows start C:\Program.exe for C:\Program Files\.... Narrow and
// wide alike: the installer writes narrow ones, the client starts itself
// with wide ones.
#pragma once

#include <string>
#include <string_view>

namespace common {

// One argument in double quotes, read back whole by the system's own
// splitting (CommandLineToArgvW, the C runtime): backslashes before a quote
// or the closing quote are doubled and a quote inside is escaped, so that
// a folder such as "C:\" does not swallow the closing quote.
std::string QuotedArgument(std::string_view text);
std::wstring QuotedArgument(std::wstring_view text);

// "`program`" followed by a blank and `arguments`, or the quoted program
// alone when there are none. A program's path is read up to the next quote,
// backslashes and all, so it is quoted as it stands.
std::string QuotedCommandLine(std::string_view program, std::string_view arguments = {});
std::wstring QuotedCommandLine(std::wstring_view program, std::wstring_view arguments = {});

// Scanning a program's arguments as the system split them (argv[0] is the
// program and never a switch). Switch names are ASCII and read without
// regard to case; an argument matches only whole.
bool HasSwitch(int argc, const char* const* argv, std::string_view name);
bool HasSwitch(int argc, const wchar_t* const* argv, std::string_view name);
// The argument after the first `name`, or nullptr when `name` is not there
// or is the last argument.
const char* ValueAfter(int argc, const char* const* argv, std::string_view name);
const wchar_t* ValueAfter(int argc, const wchar_t* const* argv, std::string_view name);

}  // namespace common
