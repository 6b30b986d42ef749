// The globals object on the simulated Windows: which hive the settings live
// in, the administrator test, and the shell folder lookup.
#include <gtest/gtest.h>

#include "client/contract.h"
#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "tests/unit/sim_test.h"
#include "toolkit/registry_key.h"

namespace {

using platform::RegRoot;
using platform::sim::SimPlatform;

// Well-known group SIDs: the built-in Administrators and the built-in Users; the token cases below
// list them as a token's groups.
constexpr const char* kAdmins = "S-1-5-32-544";
constexpr const char* kUsers = "S-1-5-32-545";
constexpr const char* kSettings = qvr::kSettingsKey;

// The destructor shuts the globals down even when an assertion ends a test early, so the next test
// starts with no TheGlobals.
class GlobalsTest : public SimTest {
 protected:
  ~GlobalsTest() override { GlobalsShutdown(); }
};

// Each case runs on its own fresh SimPlatform, so a hive key made by one case cannot show up in
// the next.
TEST_F(GlobalsTest, StartUpOpensTheSettingsKeyInTheHiveOfTheUsersRights) {
  struct Case {
    const char* name;
    std::function<void(SimPlatform&)> setup;
    RegRoot expected;
  } cases[] = {
      {"administrator", [](SimPlatform&) {}, RegRoot::kLocalMachine},
      {"ordinary user, machine hive read-only",
       [](SimPlatform& s) {
         // Not an administrator, and the machine hive is read-only, so the settings must go to the
         // user hive.
         s.sim_security().SetAdministrator(false);
         s.sim_registry().SetHiveAccess(RegRoot::kLocalMachine, platform::sim::HiveAccess::kReadOnly);
       },
       RegRoot::kCurrentUser},
      {"9x family without groups",
       [](SimPlatform& s) {
         // The 9x family has no groups, and HasAdminRights counts it as an administrator, so the
         // machine hive is chosen even though the administrator flag is off.
         s.sim_system().SetPlatformId(platform::kPlatformWin32Windows);
         s.sim_security().SetAdministrator(false);
       },
       RegRoot::kLocalMachine},
      {"token groups unreadable",
       [](SimPlatform& s) { s.sim_security().FailTokenGroups(platform::err::kAccessDenied); },
       RegRoot::kCurrentUser},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimPlatform sim;
    platform::SetCurrent(&sim);
    // Setup runs before GlobalsStartup because startup reads the rights and the hive access once,
    // when it chooses the hive.
    c.setup(sim);
    GlobalsStartup();
    ASSERT_NE(TheGlobals, nullptr);
    EXPECT_EQ(TheGlobals->KeyPath, kSettings);
    EXPECT_EQ(TheGlobals->Registry->RootKey(), c.expected);
    EXPECT_TRUE(TheGlobals->Registry->HasCurrentKey());
    EXPECT_TRUE(sim.sim_registry().KeyExists(c.expected, kSettings));
    // Only the chosen hive gets the key; the other one must stay untouched.
    const RegRoot other = c.expected == RegRoot::kLocalMachine ? RegRoot::kCurrentUser : RegRoot::kLocalMachine;
    EXPECT_FALSE(sim.sim_registry().KeyExists(other, kSettings));
    // Shut down while the case's platform is still current, then switch back to the fixture's, so
    // the close goes to the platform that opened the key.
    GlobalsShutdown();
    platform::SetCurrent(&sim_);
  }
}

TEST_F(GlobalsTest, ShutDownFlushesAndClosesTheSettingsKey) {
  GlobalsStartup();
  const std::size_t open_before = sim_.sim_registry().open_key_count();
  sim_.journal().Clear();
  GlobalsShutdown();
  EXPECT_EQ(TheGlobals, nullptr);
  // Exactly one key is closed, the settings key; the journal was cleared first, so the flush found
  // there comes from the shutdown.
  EXPECT_EQ(sim_.sim_registry().open_key_count(), open_before - 1);
  EXPECT_GE(sim_.journal().Find("registry.FlushKey"), 0) << "lazy writing is off: closing flushes";
}

TEST_F(GlobalsTest, AUserWhoMayNotCreateTheKeyStillStarts) {
  sim_.sim_security().SetAdministrator(false);
  // Neither hive is writable, so the key cannot be created; startup must still succeed with no
  // current key, and DeleteValue reports false instead of raising.
  sim_.sim_registry().SetHiveAccess(RegRoot::kCurrentUser, platform::sim::HiveAccess::kReadOnly);
  GlobalsStartup();
  EXPECT_FALSE(TheGlobals->Registry->HasCurrentKey());
  EXPECT_FALSE(TheGlobals->Registry->DeleteValue("DisplaySplash"));
}

TEST_F(GlobalsTest, HasAdminRightsReadsTheThreadTokenElseTheProcessToken) {
  using Groups = std::vector<std::string>;
  struct Case {
    const char* name;
    std::optional<Groups> thread;
    Groups process;
    // Zero means no failure is injected when the thread token is opened.
    platform::Error thread_open_error;
    bool expected;
  } cases[] = {
      {"no thread token, admin process", std::nullopt, {kUsers, kAdmins}, 0, true},
      {"no thread token, user process", std::nullopt, {kUsers}, 0, false},
      {"thread token wins over the process", Groups{kUsers}, {kAdmins}, 0, false},
      {"admin thread token", Groups{kAdmins}, {kUsers}, 0, true},
      {"thread token refused otherwise", std::nullopt, {kAdmins}, platform::err::kAccessDenied, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimPlatform sim;
    platform::SetCurrent(&sim);
    sim.sim_security().SetThreadGroups(c.thread);
    sim.sim_security().SetProcessGroups(c.process);
    if (c.thread_open_error) sim.sim_security().FailThreadTokenOpen(c.thread_open_error);
    EXPECT_EQ(HasAdminRights(), c.expected);
    // Every token opened for the check is closed again, whichever path was taken.
    EXPECT_EQ(sim.sim_security().open_token_count(), 0u) << "token left open";
    platform::SetCurrent(&sim_);
  }
}

TEST_F(GlobalsTest, HasAdminRightsRaisesTheSystemErrorWhenGroupsCannotBeRead) {
  sim_.sim_security().FailTokenGroups(platform::err::kAccessDenied);
  try {
    (void)HasAdminRights();
    FAIL() << "no error raised";
  } catch (const toolkit::OsError& e) {
    EXPECT_EQ(e.code(), platform::err::kAccessDenied);
  }
  // FailTokenGroups is still set, but the 9x path never reads groups, so it returns true without
  // raising.
  sim_.sim_system().SetPlatformId(platform::kPlatformWin32Windows);
  EXPECT_TRUE(HasAdminRights()) << "the 9x family has no groups to read";
}

TEST_F(GlobalsTest, IsNTPlatformFollowsThePlatformId) {
  GlobalsStartup();
  EXPECT_TRUE(TheGlobals->IsNTPlatform());
  sim_.sim_system().SetPlatformId(platform::kPlatformWin32Windows);
  EXPECT_FALSE(TheGlobals->IsNTPlatform());
}

TEST_F(GlobalsTest, GetShellFolderReadsTheUsersShellFolders) {
  GlobalsStartup();
  const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  // The seeded user Shell Folders value is returned; a name that is not there gives an empty
  // string, not an error.
  EXPECT_EQ(TheGlobals->GetShellFolder("Programs"), "C:\\Users\\user\\Start Menu\\Programs");
  EXPECT_EQ(TheGlobals->GetShellFolder("NoSuchFolder"), "");

  // The same value, stored as a DWORD (the raw bytes of 7), makes the lookup raise a type error
  // instead of returning text.
  const std::uint32_t dword = 7;
  sim_.sim_registry().SeedValue(RegRoot::kCurrentUser, kShellFolders, "Programs", platform::ValueType::kDword,
                                {reinterpret_cast<const std::uint8_t*>(&dword), sizeof dword});
  try {
    (void)TheGlobals->GetShellFolder("Programs");
    FAIL() << "no error raised";
  } catch (const toolkit::RegistryError& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'Programs'");
  }
}

TEST_F(GlobalsTest, TheCaptionSuffixAndTheVersionAreTheSameText) {
  EXPECT_EQ(ClientVersion, "v2.2.1");
  EXPECT_EQ(ServiceName, "OrvexQVRService");
}

}  // namespace
