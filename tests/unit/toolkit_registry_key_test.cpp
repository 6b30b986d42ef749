/*
 * Exercises toolkit::RegistryKey against the simulated Windows. The fixture installs a SimPlatform
 * as the current platform before each test and removes it afterwards. Each test seeds or inspects
 * that simulation's registry directly, then checks what a key opens, reads, writes and releases.
 * The tests build their keys only after the fixture has installed the simulation. They cover root
 * changes, relative and absolute paths, creation on open, read-only hives, flushing on close,
 * value types in ReadString, injected failures and the text of OsError.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_platform.h"
#include "toolkit/registry_key.h"

namespace {

using platform::RegRoot;
using platform::ValueType;
using platform::sim::HiveAccess;
using toolkit::RegistryError;
using toolkit::RegistryKey;

// Copies every character byte for byte, zeros included, so a literal built with the s suffix keeps
// its terminator; "ab\0"s gives {'a', 'b', 0}.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class RegistryKeyTest : public ::testing::Test {
 protected:
  // Set before any test body runs, so every RegistryKey a test constructs works on this fixture's
  // simulated registry.
  RegistryKeyTest() { platform::SetCurrent(&sim_); }
  // Clears the current platform before sim_ is destroyed, which happens only after this destructor
  // body ends, so no pointer to a dead simulation is left behind.
  ~RegistryKeyTest() override { platform::SetCurrent(nullptr); }

  platform::sim::SimRegistry& reg() { return sim_.sim_registry(); }
  // Where a write through `key` lands, as a test sees it.
  std::optional<std::string> Probe(RegistryKey& key, RegRoot root, std::string_view path) {
    // Writes a marker and reads it back at an explicit root and path, so a test learns which key
    // the object really has open, not just what CurrentPath claims; the Probe value stays in that
    // key.
    key.WriteString("Probe", "here");
    return reg().GetString(root, path, "Probe");
  }

  platform::sim::SimPlatform sim_;
};

TEST_F(RegistryKeyTest, RootDefaultsToCurrentUserAndAChangeClosesTheKey) {
  RegistryKey key;
  EXPECT_EQ(key.RootKey(), RegRoot::kCurrentUser);
  EXPECT_TRUE(key.LazyWrite());
  ASSERT_TRUE(key.OpenKey("Software\\A", true));

  key.SetRootKey(RegRoot::kCurrentUser);  // the same root keeps the key
  EXPECT_TRUE(key.HasCurrentKey());

  // A root different from the current one drops the open key; zero open handles below shows it was
  // released, not merely forgotten.
  key.SetRootKey(RegRoot::kLocalMachine);
  EXPECT_EQ(key.RootKey(), RegRoot::kLocalMachine);
  EXPECT_FALSE(key.HasCurrentKey());
  EXPECT_EQ(key.CurrentPath(), "");
  EXPECT_EQ(reg().open_key_count(), 0u);
}

TEST_F(RegistryKeyTest, PathsCountFromTheOpenKeyUnlessTheyStartWithABackslash) {
  // Both keys are seeded so the opens below can pass false for create and succeed only if the path
  // resolves to an existing key.
  reg().SeedKey(RegRoot::kCurrentUser, "Software\\A\\B");
  reg().SeedKey(RegRoot::kCurrentUser, "Software\\C");
  RegistryKey key;

  ASSERT_TRUE(key.OpenKey("Software\\A", false));  // no key open: from the root
  EXPECT_EQ(key.CurrentPath(), "Software\\A");

  ASSERT_TRUE(key.OpenKey("B", false));  // relative to Software\A
  EXPECT_EQ(key.CurrentPath(), "Software\\A\\B");
  EXPECT_EQ(Probe(key, RegRoot::kCurrentUser, "Software\\A\\B"), "here");

  ASSERT_TRUE(key.OpenKey("\\Software\\C", false));  // from the root again
  EXPECT_EQ(key.CurrentPath(), "Software\\C");
  EXPECT_EQ(Probe(key, RegRoot::kCurrentUser, "Software\\C"), "here");

  // A relative name that exists only at the root does not open below C.
  EXPECT_FALSE(key.OpenKey("Software", false));
  EXPECT_EQ(reg().open_key_count(), 1u);  // every replaced key was released
}

TEST_F(RegistryKeyTest, OpenCreatesOnlyWhenAsked) {
  RegistryKey key;
  // With create false a missing key fails and nothing is created; only the call passing true makes
  // it.
  EXPECT_FALSE(key.OpenKey("Software\\New", false));
  EXPECT_FALSE(reg().KeyExists(RegRoot::kCurrentUser, "Software\\New"));
  EXPECT_TRUE(key.OpenKey("Software\\New", true));
  EXPECT_TRUE(reg().KeyExists(RegRoot::kCurrentUser, "Software\\New"));
}

TEST_F(RegistryKeyTest, FailedOpenLeavesThePreviousKeyInUse) {
  RegistryKey key;
  ASSERT_TRUE(key.OpenKey("Software\\A", true));
  // The leading backslash makes this path absolute, so it fails on Software\Missing at the root
  // and must leave Software\A open and writable.
  EXPECT_FALSE(key.OpenKey("\\Software\\Missing", false));
  EXPECT_TRUE(key.HasCurrentKey());
  EXPECT_EQ(key.CurrentPath(), "Software\\A");
  EXPECT_EQ(Probe(key, RegRoot::kCurrentUser, "Software\\A"), "here");
}

TEST_F(RegistryKeyTest, AKeyTheUserMayOnlyReadDoesNotOpen) {
  reg().SeedString(RegRoot::kLocalMachine, "SOFTWARE\\X", "V", "value");
  // The value exists, but the hive is read-only for this user, so both opens fail, even the one
  // asking to create, and reads return empty because no key is open.
  reg().SetHiveAccess(RegRoot::kLocalMachine, HiveAccess::kReadOnly);
  RegistryKey key;
  key.SetRootKey(RegRoot::kLocalMachine);
  EXPECT_FALSE(key.OpenKey("SOFTWARE\\X", false));
  EXPECT_FALSE(key.OpenKey("SOFTWARE\\X", true));
  EXPECT_FALSE(key.HasCurrentKey());
  EXPECT_EQ(key.ReadString("V"), "");
}

TEST_F(RegistryKeyTest, CloseFlushesOnlyWithLazyWriteOffAndAlwaysReleases) {
  struct Row {
    const char* name;
    bool lazy;
    std::function<void(RegistryKey*&)> close;  // may delete the object
    // Whether a FlushKey of Software\A must appear in the journal.
    bool flushed;
  };
  // In the last row, opening another key counts as closing Software\A, so A is flushed when the
  // key is not lazy, before CloseKey closes the other key.
  const std::vector<Row> rows = {
      {"lazy, CloseKey", true, [](RegistryKey*& k) { k->CloseKey(); }, false},
      {"not lazy, CloseKey", false, [](RegistryKey*& k) { k->CloseKey(); }, true},
      {"not lazy, destruction", false, [](RegistryKey*& k) { delete k; k = nullptr; }, true},
      {"not lazy, other key opened", false,
       [](RegistryKey*& k) { ASSERT_TRUE(k->OpenKey("\\Software\\Other", true)); k->CloseKey(); },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row so that a flush recorded by an earlier row cannot satisfy this one.
    sim_.journal().Clear();
    // On the heap so the destruction row can delete it inside its lambda; that row nulls the
    // pointer, and the check and the delete below rely on that, since deleting null does nothing.
    auto* key = new RegistryKey;
    key->SetLazyWrite(row.lazy);
    ASSERT_TRUE(key->OpenKey("Software\\A", true));
    row.close(key);
    // Find gives a non-negative position when the entry is present, so the comparison yields the
    // bool the row expects.
    EXPECT_EQ(sim_.journal().Find("registry.FlushKey HKEY_CURRENT_USER\\Software\\A") >= 0,
              row.flushed);
    // Every way of closing must release the handle, lazy or not.
    EXPECT_EQ(reg().open_key_count(), 0u);
    if (key) {
      EXPECT_FALSE(key->HasCurrentKey());
    }
    delete key;
  }
}

TEST_F(RegistryKeyTest, ReadStringCases) {
  struct Row {
    const char* name;
    std::optional<ValueType> type;  // none: value missing
    std::string data;
    std::string expected;
    std::string error;  // non-empty: RegistryError with this text
  };
  using std::string_literals::operator""s;
  // The s suffix keeps embedded zeros. ReadString returns text up to the first zero, or all of it
  // when there is none. REG_EXPAND_SZ stays unexpanded. Other types that have data raise. A
  // missing value and a DWORD with no bytes both read as empty.
  const std::vector<Row> rows = {
      {"missing", std::nullopt, "", "", ""},
      {"empty data", ValueType::kString, "", "", ""},
      {"REG_SZ", ValueType::kString, "C:\\Apps\0"s, "C:\\Apps", ""},
      {"REG_SZ without zero", ValueType::kString, "abc", "abc", ""},
      {"REG_EXPAND_SZ stays unexpanded", ValueType::kExpandString, "%ProgramFiles%\\X\0"s,
       "%ProgramFiles%\\X", ""},
      {"cut at the first zero", ValueType::kString, "ab\0cd\0"s, "ab", ""},
      {"DWORD", ValueType::kDword, "\x01\0\0\0"s, "", "Invalid data type for 'Val'"},
      {"binary", ValueType::kBinary, "xy", "", "Invalid data type for 'Val'"},
      {"multi-string", ValueType::kMultiString, "a\0\0"s, "", "Invalid data type for 'Val'"},
      {"DWORD without data", ValueType::kDword, "", "", ""},
  };
  RegistryKey key;
  ASSERT_TRUE(key.OpenKey("Software\\R", true));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    (void)key.DeleteValue("Val");
    // The previous row's value was deleted just above, so a row without a type reads a truly
    // missing value.
    if (row.type) reg().SeedValue(RegRoot::kCurrentUser, "Software\\R", "Val", *row.type,
                                  Bytes(row.data));
    if (row.error.empty()) {
      EXPECT_EQ(key.ReadString("Val"), row.expected);
    } else {
      // ADD_FAILURE runs only if ReadString returns; any other exception type escapes and fails
      // the test.
      try {
        (void)key.ReadString("Val");
        ADD_FAILURE() << "no error raised";
      } catch (const RegistryError& e) {
        EXPECT_EQ(std::string(e.what()), row.error);
      }
    }
  }
}

TEST_F(RegistryKeyTest, ReadFailingAfterTheSizeWasKnownRaises) {
  reg().SeedString(RegRoot::kCurrentUser, "Software\\R", "Version", "v2");
  RegistryKey key;
  ASSERT_TRUE(key.OpenKey("Software\\R", false));
  // Only the next data read of Version fails, so ReadString must raise instead of returning
  // partial or empty text.
  reg().FailNextDataRead("Version");
  try {
    (void)key.ReadString("Version");
    ADD_FAILURE() << "no error raised";
  } catch (const RegistryError& e) {
    EXPECT_STREQ(e.what(), "Failed to get data for 'Version'");
  }
  EXPECT_EQ(key.ReadString("Version"), "v2");  // the failure was the system's, once
}

TEST_F(RegistryKeyTest, WithoutAnOpenKeyReadsAreEmptyAndWritesRaise) {
  // A value exists at the root path itself, yet with no key open nothing falls back to it.
  reg().SeedString(RegRoot::kCurrentUser, "", "Val", "root value");
  RegistryKey key;
  EXPECT_EQ(key.ReadString("Val"), "");
  EXPECT_FALSE(key.ValueExists("Val"));
  EXPECT_FALSE(key.DeleteValue("Val"));
  // Of these four calls, only the write raises; the others just report absence.
  EXPECT_THROW(key.WriteString("Val", "x"), RegistryError);
}

TEST_F(RegistryKeyTest, WriteStoresAPlainStringWithItsZeroAndReportsRefusal) {
  RegistryKey key;
  ASSERT_TRUE(key.OpenKey("Software\\W", true));
  key.WriteString("Name", "value");
  auto stored = reg().GetValue(RegRoot::kCurrentUser, "Software\\W", "Name");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, ValueType::kString);
  using std::string_literals::operator""s;
  // The zero terminator is stored too, six bytes for "value".
  EXPECT_EQ(stored->data, Bytes("value\0"s));

  // The next set of Name fails; the error names the value, and the old data stays unchanged.
  reg().FailNextSet("Name");
  try {
    key.WriteString("Name", "other");
    ADD_FAILURE() << "no error raised";
  } catch (const RegistryError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'Name'");
  }
  EXPECT_EQ(reg().GetString(RegRoot::kCurrentUser, "Software\\W", "Name"), "value");
}

TEST_F(RegistryKeyTest, ValueExistsAndDeleteValue) {
  reg().SeedValue(RegRoot::kCurrentUser, "Software\\V", "Empty", ValueType::kString, {});
  // The explicit length 4 keeps the zero bytes that a plain C string would cut off.
  reg().SeedValue(RegRoot::kCurrentUser, "Software\\V", "Number", ValueType::kDword,
                  Bytes(std::string("\x05\0\0\0", 4)));
  RegistryKey key;
  ASSERT_TRUE(key.OpenKey("Software\\V", false));
  EXPECT_TRUE(key.ValueExists("Empty"));   // no data is still a value
  EXPECT_TRUE(key.ValueExists("Number"));  // any type
  EXPECT_FALSE(key.ValueExists("Missing"));

  EXPECT_TRUE(key.DeleteValue("Number"));
  EXPECT_FALSE(key.ValueExists("Number"));
  EXPECT_FALSE(key.DeleteValue("Number"));  // already gone: false, no error
}

TEST(OsErrorTest, MessageNamesTheCodeAndTheSystemText) {
  // The message is a fixed prefix, the code, CRLF, then the system's text; code 99999 gets no
  // text, so the message ends with the line break.
  EXPECT_STREQ(toolkit::OsError(5).what(), "System Error.  Code: 5.\r\nAccess is denied");
  EXPECT_EQ(toolkit::OsError(1008).code(), 1008u);
  EXPECT_STREQ(toolkit::OsError(99999).what(), "System Error.  Code: 99999.\r\n");
}

}  // namespace
