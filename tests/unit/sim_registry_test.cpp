/*
 * Checks registry behaviour that only the simulation adds: read-only hives, one-shot injected
 * failures on reading or setting a value, journal entries that name keys in their stored case, and
 * handles that outlive their key. Keys are opened through the generic Registry interface R(), with
 * predefined roots turned into handles, and state is seeded or inspected through SimRegistry
 * Sim(). UniqueRegKey owns each opened key. The journal test expects a CloseKey entry when the key
 * leaves scope and no key left open afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"
#include "tests/unit/sim_test.h"

namespace {

using platform::Error;
using platform::Handle;
using platform::RegRoot;
using platform::UniqueRegKey;
using platform::ValueType;
using platform::sim::HiveAccess;
namespace err = platform::err;
namespace access = platform::access;

// The predefined hives become handles once, so they can be passed wherever an open key handle is
// taken.
constexpr Handle kHklm = platform::ToHandle(RegRoot::kLocalMachine);
constexpr Handle kHkcu = platform::ToHandle(RegRoot::kCurrentUser);

class SimOnlyRegistry : public SimTest {
 protected:
  platform::Registry& R() { return sim_.registry(); }
  platform::sim::SimRegistry& Sim() { return sim_.sim_registry(); }
};

TEST_F(SimOnlyRegistry, ReadOnlyHiveRefusesFullAccessButNotReading) {
  // The hive is made read-only before seeding, yet the read-only rows below succeed on the seeded
  // key. So seeding is not bound by the hive setting.
  Sim().SetHiveAccess(RegRoot::kLocalMachine, HiveAccess::kReadOnly);
  Sim().SeedString(RegRoot::kLocalMachine, "SOFTWARE\\Brastow\\QVR", "TrayPassword", "x");
  struct Row {
    const char* path;
    std::uint32_t access;
    bool create;
    Error expected;
  };
  // Full access is refused whether or not the key exists. Creating a missing key is refused even
  // for read access. Only reading an existing key succeeds, with or without the create flag.
  const Row rows[] = {
      {"SOFTWARE\\Brastow\\QVR", access::kKeyAllAccess, false, err::kAccessDenied},
      {"SOFTWARE\\Brastow\\QVR", access::kKeyAllAccess, true, err::kAccessDenied},
      {"SOFTWARE\\Brastow\\New", access::kKeyAllAccess, true, err::kAccessDenied},
      {"SOFTWARE\\Brastow\\New", access::kKeyRead, true, err::kAccessDenied},
      {"SOFTWARE\\Brastow\\QVR", access::kKeyRead, false, err::kSuccess},
      {"SOFTWARE\\Brastow\\QVR", access::kKeyRead, true, err::kSuccess},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + (row.create ? " create " : " open ") +
                 std::to_string(row.access));
    UniqueRegKey key;
    EXPECT_EQ(row.expected, R().OpenKey(kHklm, row.path, row.access, row.create, key));
    // The key must hold a handle exactly when the open succeeds, so a refused open leaves it
    // empty.
    EXPECT_EQ(row.expected == err::kSuccess, static_cast<bool>(key));
  }
  // The refused creates must leave nothing behind.
  EXPECT_FALSE(Sim().KeyExists(RegRoot::kLocalMachine, "SOFTWARE\\Brastow\\New"));
  // Writes straight through the root are refused as well.
  EXPECT_EQ(err::kAccessDenied, R().SetStringValue(kHklm, "V", "x"));
  // The simulation's own tree delete is refused too.
  EXPECT_EQ(err::kAccessDenied, Sim().DeleteTree(kHklm, "SOFTWARE\\Brastow"));
  // The user's own hive is unaffected.
  UniqueRegKey own;
  EXPECT_EQ(err::kSuccess, R().OpenKey(kHkcu, "Software\\Brastow\\QVR", access::kKeyAllAccess,
                                       true, own));
}

TEST_F(SimOnlyRegistry, InjectedReadFailureHitsOnlyTheDataReadOnce) {
  Sim().SeedString(RegRoot::kLocalMachine, "K", "DisplayVersion", "v2.1.6");
  UniqueRegKey key;
  ASSERT_EQ(err::kSuccess, R().OpenKey(kHklm, "K", access::kKeyAllAccess, false, key));
  // One failure is armed for the next data read of this value, and the lowercase name shows
  // matching ignores case. Querying only the size is not a data read, so it still returns 7: the
  // six characters of "v2.1.6" plus the terminator.
  Sim().FailNextDataRead("displayversion", err::kInvalidData);

  ValueType type{};
  std::uint32_t size = 0;
  ASSERT_EQ(err::kSuccess, R().QueryValueInfo(key.Get(), "DisplayVersion", type, size));
  EXPECT_EQ(7u, size);
  // The buffer is preset to one byte so the test can see that the failed read leaves it untouched.
  // The next read, with the failure used up, returns all seven bytes.
  std::vector<std::uint8_t> data{42};
  EXPECT_EQ(err::kInvalidData, R().QueryValue(key.Get(), "DisplayVersion", type, data));
  EXPECT_EQ(std::vector<std::uint8_t>{42}, data);
  EXPECT_EQ(err::kSuccess, R().QueryValue(key.Get(), "DisplayVersion", type, data));
  EXPECT_EQ(7u, data.size());
}

TEST_F(SimOnlyRegistry, InjectedSetFailureKeepsTheOldValueAndIsJournalledAsFailed) {
  Sim().SeedString(RegRoot::kCurrentUser, "K", "V", "old");
  UniqueRegKey key;
  ASSERT_EQ(err::kSuccess, R().OpenKey(kHkcu, "K", access::kKeyAllAccess, false, key));
  Sim().FailNextSet("V");
  EXPECT_EQ(err::kAccessDenied, R().SetStringValue(key.Get(), "V", "new"));
  EXPECT_EQ("old", Sim().GetString(RegRoot::kCurrentUser, "K", "V"));
  // A search for the bare call name returns -1 even though the failed entry contains that text, so
  // Find does not match in the middle of an entry.
  EXPECT_EQ(-1, sim_.journal().Find("registry.SetStringValue"));
  EXPECT_NE(-1, sim_.journal().Find("failed registry.SetStringValue HKEY_CURRENT_USER\\K\\V"));
  EXPECT_EQ(err::kSuccess, R().SetStringValue(key.Get(), "V", "new"));
  EXPECT_EQ("new", Sim().GetString(RegRoot::kCurrentUser, "K", "V"));
}

TEST_F(SimOnlyRegistry, JournalNamesKeysAsStoredInOrder) {
  sim_.journal().Clear();
  {
    UniqueRegKey key;
    // The path is given in lower case, yet the journal below shows the existing keys in their
    // stored case. The new key X keeps the case it was given.
    ASSERT_EQ(err::kSuccess,
              R().OpenKey(kHklm, "software\\microsoft\\windows\\currentversion\\Uninstall\\X",
                          access::kKeyAllAccess, true, key));
    ASSERT_EQ(err::kSuccess, R().SetStringValue(key.Get(), "DisplayName", "Orvex"));
    const std::uint8_t one[] = {1, 0, 0, 0};
    ASSERT_EQ(err::kSuccess, R().SetValue(key.Get(), "N", ValueType::kDword, one));
    ASSERT_EQ(err::kSuccess, R().DeleteValue(key.Get(), "N"));
    ASSERT_EQ(err::kSuccess, R().FlushKey(key.Get()));
  }
  const std::string base = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  // The open is logged as CreateKey because create was requested. Value entries append the value
  // name to the key path, SetValue records type 4 and size 4, and CloseKey comes last, when the
  // scoped key is destroyed.
  const std::vector<std::string> expected = {
      "registry.CreateKey " + base + "\\Uninstall\\X",
      "registry.SetStringValue " + base + "\\Uninstall\\X\\DisplayName=Orvex",
      "registry.SetValue " + base + "\\Uninstall\\X\\N type=4 size=4",
      "registry.DeleteValue " + base + "\\Uninstall\\X\\N",
      "registry.FlushKey " + base + "\\Uninstall\\X",
      "registry.CloseKey " + base + "\\Uninstall\\X",
  };
  EXPECT_EQ(expected, sim_.journal().entries());
  // No key may stay open once the scoped handle is gone.
  EXPECT_EQ(0u, Sim().open_key_count());
}

TEST_F(SimOnlyRegistry, HandleToADeletedKeyFailsWithoutHarm) {
  UniqueRegKey key;
  ASSERT_EQ(err::kSuccess, R().OpenKey(kHkcu, "Gone\\Child", access::kKeyAllAccess, true, key));
  // The parent tree is deleted while the child's handle is still open. A write through that handle
  // must then fail and must not bring the key back.
  ASSERT_EQ(err::kSuccess, Sim().DeleteTree(kHkcu, "Gone"));
  EXPECT_NE(err::kSuccess, R().SetStringValue(key.Get(), "V", "x"));
  EXPECT_FALSE(Sim().KeyExists(RegRoot::kCurrentUser, "Gone"));
  // Release hands over the raw handle, so the explicit close succeeds and the handle is not closed
  // a second time.
  EXPECT_EQ(err::kSuccess, R().CloseKey(key.Release()));
}

}  // namespace
