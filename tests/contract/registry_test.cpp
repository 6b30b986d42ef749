/*
 * Contract tests that pin down how platform::Registry behaves: opening and creating keys, the path
 * forms it accepts, how values are stored and read back, deleting values and trees, access rights,
 * and the handling of closed handles. Each test works inside a private scratch key under the
 * current-user root, which the fixture's Scratch opens with full access. Most tests write through
 * one handle and then check the result through a fresh OpenKey or QueryValueInfo call. The last
 * test reads a real value from the machine hive.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/contract/contract_env.h"
#include "tests/support/test_operations.h"

namespace {

using platform::Error;
using platform::Handle;
using platform::RegRoot;
using platform::UniqueRegKey;
using platform::ValueType;
namespace err = platform::err;
namespace access = platform::access;

// The current-user root turned into a Handle, so it can be passed as a parent exactly like an
// opened key.
constexpr Handle kHkcu = platform::ToHandle(RegRoot::kCurrentUser);
// Tests seed a key wrapper with this value and read it back through Release, which shows that a
// failed call left the out-parameter untouched.
constexpr Handle kUnset = 0x5EED;  // an out-value that no call may produce

// Copies the characters only and adds no terminator, so Bytes("abc") gives three bytes; a zero is
// counted only when the string is built with an explicit length, as in std::string("old\0", 4).
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class RegistryContract : public contract::ContractTest {
 protected:
  platform::Registry& R() { return P().registry(); }
  // The private scratch key, created and open with full access.
  UniqueRegKey Scratch() {
    UniqueRegKey key;
    // EXPECT is used here because ASSERT cannot return a value; on failure the empty key is
    // returned and callers check it, as in ASSERT_TRUE(scratch).
    EXPECT_EQ(err::kSuccess,
              R().OpenKey(kHkcu, env().scratch_key(), access::kKeyAllAccess, true, key));
    return key;
  }
};

// Opening without create fails on a missing path and leaves the out-key alone; creating builds
// every missing level of A\B in one call.
TEST_F(RegistryContract, CreateMakesMissingKeysAndOpenFindsThemOnly) {
  UniqueRegKey scratch = Scratch();
  ASSERT_TRUE(scratch);

  UniqueRegKey missing(kUnset, R());
  EXPECT_EQ(err::kFileNotFound,
            R().OpenKey(scratch.Get(), "A\\B", access::kKeyRead, false, missing));
  EXPECT_EQ(kUnset, missing.Release()) << "out-parameter changed on failure";

  UniqueRegKey created;
  ASSERT_EQ(err::kSuccess,
            R().OpenKey(scratch.Get(), "A\\B", access::kKeyAllAccess, true, created));
  // The Mark value lets the later opens prove they reached this very key.
  ASSERT_EQ(err::kSuccess, R().SetStringValue(created.Get(), "Mark", "1"));

  // Names are case-insensitive, and a path counts from the parent handle.
  UniqueRegKey again;
  ASSERT_EQ(err::kSuccess, R().OpenKey(scratch.Get(), "a\\b", access::kKeyRead, false, again));
  std::uint32_t size = 0;
  ValueType type{};
  // Value names are case-insensitive too: "MARK" finds the value stored as "Mark".
  EXPECT_EQ(err::kSuccess, R().QueryValueInfo(again.Get(), "MARK", type, size));

  UniqueRegKey from_root;
  // The same key, reached by its full path from the root rather than relative to scratch.
  EXPECT_EQ(err::kSuccess, R().OpenKey(kHkcu, env().scratch_key() + "\\A\\B", access::kKeyRead,
                                       false, from_root));
  // An existing key opened with create is the same key, not a new one.
  UniqueRegKey recreated;
  ASSERT_EQ(err::kSuccess,
            R().OpenKey(scratch.Get(), "A\\B", access::kKeyAllAccess, true, recreated));
  EXPECT_EQ(err::kSuccess, R().QueryValueInfo(recreated.Get(), "Mark", type, size));
}

// Each path form is tried with create off and on, so it must give the same result either way; the
// Here value proves the opened key is Sub.
TEST_F(RegistryContract, PathForms) {
  UniqueRegKey scratch = Scratch();
  UniqueRegKey sub;
  ASSERT_EQ(err::kSuccess, R().OpenKey(scratch.Get(), "Sub", access::kKeyAllAccess, true, sub));
  ASSERT_EQ(err::kSuccess, R().SetStringValue(sub.Get(), "Here", "yes"));
  const std::string full = env().scratch_key() + "\\Sub";

  struct Row {
    Handle parent;
    std::string path;
    Error expected;
  };
  const Row rows[] = {
      {scratch.Get(), "Sub\\", err::kSuccess},   // trailing backslash is tolerated
      {scratch.Get(), "\\Sub", err::kBadPathname},
      {kHkcu, "\\" + full, err::kBadPathname},   // a leading one is not made relative
      {kHkcu, full, err::kSuccess},
      {sub.Get(), "", err::kSuccess},            // the parent itself again
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    for (bool create : {false, true}) {
      SCOPED_TRACE(create ? "create" : "open");
      UniqueRegKey key;
      // ASSERT stops at the first row that differs, and the two SCOPED_TRACE lines name that row
      // and mode.
      ASSERT_EQ(row.expected, R().OpenKey(row.parent, row.path, access::kKeyAllAccess, create, key));
      // Failing rows produce no key, so there is nothing to query.
      if (row.expected != err::kSuccess) continue;
      std::uint32_t size = 0;
      ValueType type{};
      EXPECT_EQ(err::kSuccess, R().QueryValueInfo(key.Get(), "Here", type, size));
    }
  }
}

// A string value is stored with one zero byte after its text, so the empty string still takes one
// byte; the queries use other letter cases on purpose.
TEST_F(RegistryContract, StringValueCarriesItsTerminatingZero) {
  UniqueRegKey key = Scratch();
  for (std::string text : {std::string("C:\\Program Files\\Orvex"), std::string()}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(err::kSuccess, R().SetStringValue(key.Get(), "Text", text));
    ValueType type = ValueType::kNone;
    std::uint32_t size = 0;
    ASSERT_EQ(err::kSuccess, R().QueryValueInfo(key.Get(), "text", type, size));
    EXPECT_EQ(ValueType::kString, type);
    EXPECT_EQ(text.size() + 1, size);
    std::vector<std::uint8_t> data;
    ASSERT_EQ(err::kSuccess, R().QueryValue(key.Get(), "TEXT", type, data));
    std::vector<std::uint8_t> expected = Bytes(text);
    expected.push_back(0);
    EXPECT_EQ(expected, data);
  }
}

// SetValue stores the bytes exactly as given for every type, string types included, and
// QueryValueInfo reports their count.
TEST_F(RegistryContract, RawValuesRoundTripWithTheirType) {
  UniqueRegKey key = Scratch();
  struct Row {
    const char* name;
    ValueType type;
    std::vector<std::uint8_t> data;
  };
  const Row rows[] = {
      {"Dword", ValueType::kDword, {0x78, 0x56, 0x34, 0x12}},
      {"Binary", ValueType::kBinary, {0x00, 0xFF, 0x00}},
      {"EmptyBinary", ValueType::kBinary, {}},
      {"Expand", ValueType::kExpandString, Bytes(std::string("%WINDIR%\0", 9))},
      {"NoZero", ValueType::kString, Bytes("abc")},  // stored as given, nothing added
      {"MultiNoZero", ValueType::kMultiString, Bytes(std::string("a\0b", 3))},
      {"", ValueType::kString, Bytes(std::string("default\0", 8))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(err::kSuccess, R().SetValue(key.Get(), row.name, row.type, row.data));
    ValueType type = ValueType::kNone;
    // Size and data start out with junk (99 and {1,2,3}), so a call that failed to overwrite them,
    // or that appended, would show up.
    std::uint32_t size = 99;
    ASSERT_EQ(err::kSuccess, R().QueryValueInfo(key.Get(), row.name, type, size));
    EXPECT_EQ(row.type, type);
    EXPECT_EQ(row.data.size(), size);
    std::vector<std::uint8_t> data{1, 2, 3};
    ASSERT_EQ(err::kSuccess, R().QueryValue(key.Get(), row.name, type, data));
    EXPECT_EQ(row.data, data);
  }
}

// Every failing query must leave type, size and data as they were seeded.
TEST_F(RegistryContract, MissingValueLeavesOutParametersAlone) {
  UniqueRegKey key = Scratch();
  ValueType type = ValueType::kQword;
  std::uint32_t size = 77;
  std::vector<std::uint8_t> data{9};
  EXPECT_EQ(err::kFileNotFound, R().QueryValueInfo(key.Get(), "Absent", type, size));
  EXPECT_EQ(err::kFileNotFound, R().QueryValue(key.Get(), "Absent", type, data));
  // An empty name with no value set is missing too, not a special case.
  EXPECT_EQ(err::kFileNotFound, R().QueryValueInfo(key.Get(), "", type, size));
  EXPECT_EQ(ValueType::kQword, type);
  EXPECT_EQ(77u, size);
  EXPECT_EQ(std::vector<std::uint8_t>{9}, data);
}

// Deleting matches names regardless of case, a second delete of the same name reports not found,
// and other values stay.
TEST_F(RegistryContract, DeleteValueOnceThenNotFound) {
  UniqueRegKey key = Scratch();
  ASSERT_EQ(err::kSuccess, R().SetStringValue(key.Get(), "DisplaySplash", "1"));
  ASSERT_EQ(err::kSuccess, R().SetStringValue(key.Get(), "Keep", "1"));
  EXPECT_EQ(err::kSuccess, R().DeleteValue(key.Get(), "displaysplash"));
  EXPECT_EQ(err::kFileNotFound, R().DeleteValue(key.Get(), "DisplaySplash"));
  ValueType type{};
  std::uint32_t size = 0;
  EXPECT_EQ(err::kFileNotFound, R().QueryValueInfo(key.Get(), "DisplaySplash", type, size));
  EXPECT_EQ(err::kSuccess, R().QueryValueInfo(key.Get(), "Keep", type, size));
}

// Set and delete through a read-only handle are refused, and the stored bytes ("old" plus its
// zero) stay unchanged.
TEST_F(RegistryContract, ReadAccessHandleRefusesChanges) {
  UniqueRegKey scratch = Scratch();
  ASSERT_EQ(err::kSuccess, R().SetStringValue(scratch.Get(), "V", "old"));
  UniqueRegKey reader;
  ASSERT_EQ(err::kSuccess, R().OpenKey(kHkcu, env().scratch_key(), access::kKeyRead, false, reader));
  EXPECT_EQ(err::kAccessDenied, R().SetStringValue(reader.Get(), "V", "new"));
  EXPECT_EQ(err::kAccessDenied, R().DeleteValue(reader.Get(), "V"));
  ValueType type{};
  std::vector<std::uint8_t> data;
  ASSERT_EQ(err::kSuccess, R().QueryValue(reader.Get(), "V", type, data));
  EXPECT_EQ(Bytes(std::string("old\0", 4)), data);
}

TEST_F(RegistryContract, DeleteTreeRemovesEverythingBelow) {
  UniqueRegKey scratch = Scratch();
  {
    // The inner scope closes the deep handle before DeleteTree runs, so no handle below Tree stays
    // open during the deletion.
    UniqueRegKey deep;
    ASSERT_EQ(err::kSuccess,
              R().OpenKey(scratch.Get(), "Tree\\X\\Y", access::kKeyAllAccess, true, deep));
    ASSERT_EQ(err::kSuccess, R().SetStringValue(deep.Get(), "V", "1"));
  }
  UniqueRegKey sibling;
  ASSERT_EQ(err::kSuccess, R().OpenKey(scratch.Get(), "Other", access::kKeyAllAccess, true, sibling));

  // The lowercase "tree" still matches Tree; the sibling Other must survive.
  EXPECT_EQ(err::kSuccess, test_ops::DeleteTree(P(), scratch.Get(), "tree"));
  UniqueRegKey gone;
  EXPECT_EQ(err::kFileNotFound, R().OpenKey(scratch.Get(), "Tree", access::kKeyRead, false, gone));
  // Once the tree is gone, deleting it again reports not found.
  EXPECT_EQ(err::kFileNotFound, test_ops::DeleteTree(P(), scratch.Get(), "Tree"));
  UniqueRegKey kept;
  EXPECT_EQ(err::kSuccess, R().OpenKey(scratch.Get(), "Other", access::kKeyRead, false, kept));
}

// An empty path clears the subkeys and values of the handle's key, but the key itself can still be
// opened.
TEST_F(RegistryContract, DeleteTreeWithoutPathEmptiesTheKeyButKeepsIt) {
  UniqueRegKey scratch = Scratch();
  UniqueRegKey sub;
  ASSERT_EQ(err::kSuccess, R().OpenKey(scratch.Get(), "T\\Sub", access::kKeyAllAccess, true, sub));
  // Closes the T\Sub handle before the tree below scratch is cleared.
  sub.Reset();
  ASSERT_EQ(err::kSuccess, R().SetStringValue(scratch.Get(), "W", "1"));

  ASSERT_EQ(err::kSuccess, test_ops::DeleteTree(P(), scratch.Get(), ""));
  UniqueRegKey again;
  EXPECT_EQ(err::kSuccess,
            R().OpenKey(kHkcu, env().scratch_key(), access::kKeyRead, false, again));
  // Reuses sub as the out-parameter; the open must fail because T was removed.
  EXPECT_EQ(err::kFileNotFound, R().OpenKey(scratch.Get(), "T", access::kKeyRead, false, sub));
  ValueType type{};
  std::uint32_t size = 0;
  EXPECT_EQ(err::kFileNotFound, R().QueryValueInfo(scratch.Get(), "W", type, size));
}

// After Release the wrapper no longer owns h, so the explicit CloseKey is the only close; every
// later call on h must report an invalid handle.
TEST_F(RegistryContract, ClosedHandleIsInvalid) {
  UniqueRegKey scratch = Scratch();
  EXPECT_EQ(err::kSuccess, R().FlushKey(scratch.Get()));
  const Handle h = scratch.Release();
  ASSERT_EQ(err::kSuccess, R().CloseKey(h));
  EXPECT_EQ(err::kInvalidHandle, R().CloseKey(h));
  EXPECT_EQ(err::kInvalidHandle, R().SetStringValue(h, "V", "x"));
  ValueType type{};
  std::uint32_t size = 0;
  EXPECT_EQ(err::kInvalidHandle, R().QueryValueInfo(h, "V", type, size));
  // Seeded as in the first test, so a failed open on a closed parent can be shown to leave the
  // out-key alone.
  UniqueRegKey child(kUnset, R());
  EXPECT_EQ(err::kInvalidHandle, R().OpenKey(h, "Sub", access::kKeyAllAccess, true, child));
  EXPECT_EQ(kUnset, child.Release());
}

TEST_F(RegistryContract, MachineHiveHoldsTheProgramFilesFolder) {
  UniqueRegKey key;
  ASSERT_EQ(err::kSuccess,
            R().OpenKey(platform::ToHandle(RegRoot::kLocalMachine),
                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", access::kKeyRead, false, key));
  ValueType type{};
  std::vector<std::uint8_t> data;
  ASSERT_EQ(err::kSuccess, R().QueryValue(key.Get(), "ProgramFilesDir", type, data));
  EXPECT_EQ(ValueType::kString, type);
  const std::string text(data.begin(), data.end());
  // Only the shape of a drive path is checked: a value starting "X:\..." has ":\" at offsets 1 and
  // 2, whatever the drive letter.
  EXPECT_EQ(":\\", text.substr(1, 2)) << text;
}

}  // namespace
