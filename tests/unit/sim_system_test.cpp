/*
 * Tests of behaviour that only the simulated platform has: the platform id it reports, a virtual
 * clock that Sleep moves and journals, ANSI-to-wide conversion of code page bytes, and the machine
 * state the simulator starts with. Each test reads through the generic interfaces such as system()
 * and files(), and scripts or inspects through the sim_ accessors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"
#include "tests/unit/sim_test.h"

namespace {

namespace err = platform::err;

class SimOnlySystem : public SimTest {
 protected:
};

TEST_F(SimOnlySystem, NineXFamily) {
  sim_.sim_system().SetPlatformId(platform::kPlatformWin32Windows);
  std::uint32_t id = 0;
  ASSERT_EQ(err::kSuccess, sim_.system().PlatformId(id));
  EXPECT_EQ(platform::kPlatformWin32Windows, id);
}

TEST_F(SimOnlySystem, SleepMovesOnlyTheVirtualClockAndIsJournalled) {
  auto& s = sim_.system();
  const std::uint64_t start = s.TickCount();
  s.Sleep(5000);
  s.Sleep(10);
  sim_.sim_system().Advance(7);  // another process's time, not a sleep
  // The two sleeps and Advance put 5000 + 10 + 7 = 5017 on the clock, while slept_ms counts only
  // the 5010 the program slept and the journal holds only the two sleeps.
  EXPECT_EQ(start + 5017, s.TickCount());
  EXPECT_EQ(5010u, sim_.sim_system().slept_ms());
  EXPECT_EQ((std::vector<std::string>{"system.Sleep 5000", "system.Sleep 10"}),
            sim_.journal().entries());
}

TEST_F(SimOnlySystem, CodePageBytesWithoutACharacterKeepTheirValue) {
  const std::string ansi = "\x81\x8D\x8F\x90\x9D\x9F\xFF";
  char16_t buffer[8];
  std::size_t written = 0;
  // Seven bytes go into an eight-unit buffer, which leaves room for the terminator that
  // std::u16string(buffer) stops at.
  ASSERT_EQ(err::kSuccess, sim_.system().AnsiToWide(ansi, buffer, 8, written));
  EXPECT_EQ(u"\u0081\u008D\u008F\u0090\u009D\u0178\u00FF", std::u16string(buffer));
}

TEST_F(SimOnlySystem, SeededMachine) {
  // Nothing has been called yet, so an entry here could only come from setting up the machine.
  EXPECT_TRUE(sim_.journal().entries().empty()) << "seeding is not program activity";
  auto& reg = sim_.sim_registry();
  EXPECT_EQ("C:\\Program Files",
            reg.GetString(platform::RegRoot::kLocalMachine,
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"));
  const auto programs = reg.GetString(
      platform::RegRoot::kCurrentUser,
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs");
  ASSERT_TRUE(programs);
  EXPECT_TRUE(sim_.files().DirectoryExists(*programs));
  EXPECT_TRUE(sim_.files().DirectoryExists("C:\\Windows"));
  EXPECT_EQ("C:\\Setup\\OrvexSetup.exe", sim_.system().ModulePath());
  EXPECT_EQ(platform::err::kAccessDenied, sim_.files().DeleteFile(sim_.system().ModulePath()));
  EXPECT_TRUE(sim_.sim_security().IsAdministrator());
}

}  // namespace
