/*
 * Checks system queries. The platform must report the NT family, and Sleep must last at least
 * about its argument. ANSI to UTF-16 conversion must follow the code page the test expects and
 * count the terminating zero. The module path and the current directory must be absolute and
 * exist.
 */
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/contract/contract_env.h"

namespace {

namespace err = platform::err;

class SystemContract : public contract::ContractTest {
 protected:
  platform::SystemInfo& S() { return P().system(); }
};

// Drive-letter form only: C:\x passes, while a UNC path or a bare C: does not.
bool IsAbsolute(const std::string& path) {
  return path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

TEST_F(SystemContract, NtFamily) {
  std::uint32_t id = 0;
  ASSERT_EQ(err::kSuccess, S().PlatformId(id));
  EXPECT_EQ(platform::kPlatformWin32Nt, id);
}

TEST_F(SystemContract, SleepPassesAtLeastThatLong) {
  const std::uint64_t before = S().TickCount();
  S().Sleep(100);
  const std::uint64_t after = S().TickCount();
  // The tick has a resolution of up to one timer interval (about 16 ms).
  EXPECT_GE(after - before, 100u - 16u);
}

TEST_F(SystemContract, AnsiToWideUsesTheWesternCodePageAndAddsTheZero) {
  struct Row {
    std::string ansi;
    std::u16string wide;
  };
  const Row rows[] = {
      {"C:\\Orvex\\QVR20.exe", u"C:\\Orvex\\QVR20.exe"},
      {"", u""},
      {"caf\xE9 \x80 \x93x\x94", u"caf\u00E9 \u20AC \u201Cx\u201D"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ansi);
    // Exactly room for the text plus its zero; the empty row, for example, gets 1 unit and must
    // report written as 1.
    std::vector<char16_t> buffer(row.wide.size() + 1, u'#');
    std::size_t written = 0;
    ASSERT_EQ(err::kSuccess, S().AnsiToWide(row.ansi, buffer.data(), buffer.size(), written));
    EXPECT_EQ(row.wide.size() + 1, written);
    EXPECT_EQ(row.wide, std::u16string(buffer.data()));

    // One character short: refused, and `written` untouched.
    std::vector<char16_t> small(row.wide.size(), u'#');
    written = 12345;
    EXPECT_EQ(err::kInsufficientBuffer,
              S().AnsiToWide(row.ansi, small.data(), small.size(), written));
    EXPECT_EQ(12345u, written);
  }
}

TEST_F(SystemContract, OwnPathAndCurrentDirectoryExist) {
  const std::string module = S().ModulePath();
  ASSERT_TRUE(IsAbsolute(module)) << module;
  // Names shorter than four characters compare against an empty string, so they fail instead of
  // reading out of range.
  EXPECT_EQ(".exe", module.size() >= 4 ? std::string(module.end() - 4, module.end()) : "")
      << module;
  EXPECT_TRUE(P().files().FileExists(module)) << module;

  const std::string dir = S().CurrentDirectory();
  ASSERT_TRUE(IsAbsolute(dir)) << dir;
  EXPECT_TRUE(P().files().DirectoryExists(dir)) << dir;
}

}  // namespace
