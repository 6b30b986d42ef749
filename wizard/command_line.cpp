#include "wizard/command_line.h"

namespace wizard {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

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
    if (StartsWithNoCase(rest, "/D=")) {
      line.folder = RestAsFolder(rest.substr(3));
      break;
    }
    const std::string argument = NextArgument(rest);
    if (argument == "/S" || argument == "/s") {
      line.silent = true;
    } else if (StartsWithNoCase(argument, "/D=")) {
      line.folder = std::string(TrimBlanks(std::string_view(argument).substr(3)));
    } else if (StartsWithNoCase(argument, "/LOG=")) {
      line.log_file = argument.substr(5);
    }
  }
  return line;
}

}  // namespace wizard
