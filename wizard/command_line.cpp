#include "wizard/command_line.h"

#include "common/ascii_case.h"

namespace wizard {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// One argument: blanks inside double quotes belong to it, and the quotes
// themselves are dropped, so "/LOG=C:\a b.log" and /LOG="C:\a b.log" read
// the same. Backslashes are plain characters: folders end in them, and no
// switch here needs a quote inside its value.
std::string NextArgument(std::string_view& rest) {
  std::string argument;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (IsBlank(c) && !quoted) {
      break;
    } else {
      argument += c;
    }
  }
  rest.remove_prefix(i);
  return argument;
}

// The unquoted /D= value: the rest of the line. A folder that the launcher
// quoted after the "=" loses its quotes.
std::string RestAsFolder(std::string_view rest) {
  rest = TrimBlanks(rest);
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
    rest.remove_prefix(1);
    rest.remove_suffix(1);
  }
  return std::string(rest);
}

}  // namespace

CommandLine ParseCommandLine(std::string_view arguments) {
  CommandLine line;
  std::string_view rest = arguments;
  for (;;) {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    if (common::StartsWithIgnoringCase(rest, "/D=")) {
      line.folder = RestAsFolder(rest.substr(3));
      break;
    }
    const std::string argument = NextArgument(rest);
    if (common::EqualsIgnoringCase(argument, "/S")) {
      line.silent = true;
    } else if (common::StartsWithIgnoringCase(argument, "/D=")) {
      line.folder = std::string(TrimBlanks(std::string_view(argument).substr(3)));
    } else if (common::StartsWithIgnoringCase(argument, "/LOG=")) {
      line.log_file = argument.substr(5);
    }
  }
  return line;
}

}  // namespace wizard
