// The small text jobs the installer and the client share: quoting a command
// line so that the system splits it back as it was meant, finding a switch
// on one, a path's folder, the logs' time stamps and comparing ASCII
// without case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ascii_case.h"
#include "common/command_line.h"
#include "common/log_line.h"
#include "common/path_text.h"

namespace {

// How CommandLineToArgvW and the C runtime read one argument back (2n
// backslashes and a quote: n backslashes and the quote delimits; 2n+1: n
// and a literal quote; other backslashes are literal).
std::wstring SplitBack(std::wstring_view quoted) {
  std::wstring argument;
  bool inside = false;
  std::size_t backslashes = 0;
  for (const wchar_t c : quoted) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      argument.append(backslashes / 2, L'\\');
      if (backslashes % 2 == 1) {
        argument += L'"';
      } else {
        inside = !inside;
      }
    } else {
      argument.append(backslashes, L'\\');
      if (!inside && c == L' ') return L"<split>";
      argument += c;
    }
    backslashes = 0;
  }
  argument.append(backslashes, L'\\');
  return inside ? L"<unclosed>" : argument;
}

TEST(CommonText, AQuotedArgumentIsReadBackWhole) {
  struct Row {
    const char* label;
    std::wstring_view text;
    std::wstring_view quoted;
  };
  const Row rows[] = {
      {"plain folder", L"C:\\Program Files\\Orvex", L"\"C:\\Program Files\\Orvex\""},
      {"a drive's root keeps its backslash", L"C:\\", L"\"C:\\\\\""},
      {"backslashes inside stay single", L"\\\\server\\share\\a b", L"\"\\\\server\\share\\a b\""},
      {"a quote inside is escaped", L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {"backslashes before a quote are doubled", L"a\\\"b", L"\"a\\\\\\\"b\""},
      {"empty", L"", L"\"\""},
      {"beyond the ANSI code page", L"C:\\Programme\\\x0414\x043E\x043C \x5BB6",
       L"\"C:\\Programme\\\x0414\x043E\x043C \x5BB6\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::wstring quoted = common::QuotedArgument(row.text);
    EXPECT_EQ(quoted, row.quoted);
    EXPECT_EQ(SplitBack(quoted), row.text);
  }
  // Narrow text is quoted by the same rule.
  EXPECT_EQ(common::QuotedArgument(std::string_view("D:\\")), "\"D:\\\\\"");
}

TEST(CommonText, ACommandLineQuotesItsProgramAsItStands) {
  EXPECT_EQ(common::QuotedCommandLine("C:\\Program Files\\Orvex\\QVR20.exe", "-service"),
            "\"C:\\Program Files\\Orvex\\QVR20.exe\" -service");
  EXPECT_EQ(common::QuotedCommandLine("C:\\Orvex\\QVR20.exe"), "\"C:\\Orvex\\QVR20.exe\"");
  EXPECT_EQ(common::QuotedCommandLine(std::wstring_view(L"C:\\T\\\x5BB6.exe"), L"-a -b"),
            L"\"C:\\T\\\x5BB6.exe\" -a -b");
}

TEST(CommonText, SwitchesAreFoundWholeWithoutRegardToCase) {
  const char* narrow[] = {"QVR20.exe", "-Uninstall-Copy", "-parent", "1234", "-folder",
                          "C:\\a b", "/s", "-verdict"};
  const wchar_t* wide[] = {L"-folder", L"QVR20.exe", L"-FOLDER", L"C:\\\x0414\x043E\x043C",
                           L"-\x0130nstall"};
  const int narrow_count = static_cast<int>(std::size(narrow));
  const int wide_count = static_cast<int>(std::size(wide));
  struct Row {
    const char* name;
    bool narrow_has;
    const char* narrow_value;  // nullptr: none
    bool wide_has;
    const wchar_t* wide_value;
  };
  const Row rows[] = {
      {"-uninstall-copy", true, "-parent", false, nullptr},
      {"-uninstall", false, nullptr, false, nullptr},  // never a prefix of an argument
      {"-parent", true, "1234", false, nullptr},
      {"/S", true, "-verdict", false, nullptr},
      // The last argument has nothing after it.
      {"-verdict", true, nullptr, false, nullptr},
      // The program's own name (the first argument) is never a switch.
      {"QVR20.exe", false, nullptr, true, L"-FOLDER"},
      {"-folder", true, "C:\\a b", true, L"C:\\\x0414\x043E\x043C"},
      // A wide letter beyond ASCII never folds into an ASCII one.
      {"-install", false, nullptr, false, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(common::HasSwitch(narrow_count, narrow, row.name), row.narrow_has);
    const char* narrow_value = common::ValueAfter(narrow_count, narrow, row.name);
    EXPECT_STREQ(narrow_value, row.narrow_value);
    EXPECT_EQ(common::HasSwitch(wide_count, wide, row.name), row.wide_has);
    const wchar_t* wide_value = common::ValueAfter(wide_count, wide, row.name);
    if (row.wide_value) {
      ASSERT_NE(wide_value, nullptr);
      EXPECT_EQ(std::wstring(wide_value), row.wide_value);
    } else {
      EXPECT_EQ(wide_value, nullptr);
    }
  }
}

TEST(CommonText, AsciiLettersFoldAndNothingElse) {
  struct Row {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Row rows[] = {
      {"Orvex", "oRVEX", true},
      {"/S", "/s", true},
      {"-service", "-servicE ", false},
      {"@[`{", "`{@[", false},  // the neighbours of the letters do not fold
      {"\xC4" "x", "\xE4" "x", false},  // Ä and ä in the ANSI code page: bytes, not letters
      {"\xC4", "\xC4", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + std::string(row.b));
    EXPECT_EQ(common::EqualsIgnoringCase(row.a, row.b), row.equal);
  }
  // A wide unit beyond ASCII is never the byte of the same number.
  EXPECT_FALSE(common::EqualsIgnoringCase(std::wstring_view(L"\x00E4"), "\xE4"));
  EXPECT_TRUE(common::StartsWithIgnoringCase("/LOG=C:\\x.log", "/log="));
  EXPECT_FALSE(common::StartsWithIgnoringCase("/LO", "/log="));
}

TEST(CommonText, APathsFolderIsWhatComesBeforeItsLastSeparator) {
  struct Row {
    const char* path;
    std::string_view separators;
    const char* folder;
  };
  const Row rows[] = {
      {"C:\\Program Files\\Orvex\\QVR20.exe", common::kPathSeparators, "C:\\Program Files\\Orvex"},
      {"C:/Tools/QVR20.exe", common::kPathSeparators, "C:/Tools"},
      {"C:\\QVR20.exe", common::kPathSeparators, "C:"},
      {"\\\\server\\share\\QVR20.exe", common::kPathSeparators, "\\\\server\\share"},
      {"QVR20.exe", common::kPathSeparators, ""},
      {"", common::kPathSeparators, ""},
      {"C:QVR20.exe", common::kPathSeparators, ""},
      // The installer's rule: a drive's colon ends a folder too.
      {"C:QVR20.exe", "\\:", "C"},
      {"D:\\Tools\\Orvex\\QVR20.exe", "\\:", "D:\\Tools\\Orvex"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(common::FolderOf(std::string_view(row.path), row.separators), row.folder);
  }
  EXPECT_EQ(common::FolderOf(std::wstring_view(L"C:\\\x0414\x043E\x043C \x5BB6\\QVR20.exe")),
            L"C:\\\x0414\x043E\x043C \x5BB6");
}

TEST(CommonText, LogLinesCarryTheLocalTimeToTheSecond) {
  struct Row {
    common::ClockTime time;
    const char* text;
    const char* minute;
  };
  const Row rows[] = {
      {{2026, 12, 14, 0, 31, 7}, "2026-12-14 00:31:07", "2026-12-14 00:31"},
      {{2027, 1, 2, 9, 5, 59}, "2027-01-02 09:05:59", "2027-01-02 09:05"},
      {{999, 10, 31, 23, 59, 0}, "0999-10-31 23:59:00", "0999-10-31 23:59"},
      // A number wider than its field is written whole, as printf's %02u does.
      {{12345, 1, 1, 0, 0, 100}, "12345-01-01 00:00:100", "12345-01-01 00:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(common::TimeText(row.time), row.text);
    EXPECT_EQ(common::MinuteText(row.time), row.minute);
  }
  EXPECT_EQ(common::LogLine({2026, 12, 14, 0, 31, 7}, "update home.example.org: good"),
            "2026-12-14 00:31:07 update home.example.org: good\r\n");
  EXPECT_EQ(common::LogLine({2026, 12, 14, 0, 31, 7}, ""), "2026-12-14 00:31:07 \r\n");
}

}  // namespace
