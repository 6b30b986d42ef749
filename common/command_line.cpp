/*
 * Builds quoted command lines and scans argv for switches. Each operation is one template shared
 * by its narrow and wide overloads. Quoting follows the system's splitting rules for backslashes.
 * A switch lookup compares each argument whole, without regard to ASCII case, and skips argv[0]
 * and null entries.
 */
#include "common/command_line.h"

#include "common/ascii_case.h"

namespace common {
namespace {

template <class Char>
std::basic_string<Char> Quote(std::basic_string_view<Char> text) {
  std::basic_string<Char> quoted(1, Char('"'));
  std::size_t backslashes = 0;
  // For a\"b, the backslash is counted and copied, then the quote adds two more backslashes before
  // itself, which gives "a\\\"b".
  for (const Char c : text) {
    if (c == Char('\\')) {
      ++backslashes;
    } else {
      // Backslashes are literal unless a quote follows them.
      if (c == Char('"')) quoted.append(backslashes + 1, Char('\\'));
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, Char('\\'));
  quoted += Char('"');
  return quoted;
}

template <class Char>
std::basic_string<Char> ProgramLine(std::basic_string_view<Char> program,
                                    std::basic_string_view<Char> arguments) {
  std::basic_string<Char> line(1, Char('"'));
  line += program;
  line += Char('"');
  if (!arguments.empty()) {
    line += Char(' ');
    line += arguments;
  }
  return line;
}

template <class Char>
int IndexOf(int argc, const Char* const* argv, std::string_view name) {
  // The loop starts at 1 so that the program itself never matches, and the first match wins.
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && EqualsIgnoringCase(std::basic_string_view<Char>(argv[i]), name)) return i;
  }
  return -1;
}

template <class Char>
const Char* After(int argc, const Char* const* argv, std::string_view name) {
  const int at = IndexOf(argc, argv, name);
  // `at > 0` rules out the -1 for not found; `at + 1 < argc` makes a switch in the last place give
  // nullptr, for example with argc 3 and the name at index 2.
  return at > 0 && at + 1 < argc ? argv[at + 1] : nullptr;
}

}  // namespace

std::string QuotedArgument(std::string_view text) { return Quote(text); }
std::wstring QuotedArgument(std::wstring_view text) { return Quote(text); }

std::string QuotedCommandLine(std::string_view program, std::string_view arguments) {
  return ProgramLine(program, arguments);
}
std::wstring QuotedCommandLine(std::wstring_view program, std::wstring_view arguments) {
  return ProgramLine(program, arguments);
}

bool HasSwitch(int argc, const char* const* argv, std::string_view name) {
  // IndexOf never returns 0, so any value above 0 means the switch was found.
  return IndexOf(argc, argv, name) > 0;
}
bool HasSwitch(int argc, const wchar_t* const* argv, std::string_view name) {
  return IndexOf(argc, argv, name) > 0;
}

const char* ValueAfter(int argc, const char* const* argv, std::string_view name) {
  return After(argc, argv, name);
}
const wchar_t* ValueAfter(int argc, const wchar_t* const* argv, std::string_view name) {
  return After(argc, argv, name);
}

}  // namespace common
