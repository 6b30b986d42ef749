#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/contract/contract_env.h"
#include "tests/contract/helpers.h"
#include "tests/support/test_operations.h"

namespace {

using platform::Error;
namespace err = platform::err;

constexpr Error kInvalidName = 123;     // ERROR_INVALID_NAME
constexpr Error kNameTooLong = 206;     // ERROR_FILENAME_EXCED_RANGE
constexpr Error kDirectoryError = 267;  // ERROR_DIRECTORY

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class FilesContract : public contract::ContractTest {
 protected:
  void SetUp() override {
    ContractTest::SetUp();
    dir_ = env().scratch_dir();
  }
  platform::FileSystem& F() { return P().files(); }
  // What only tests do: reading back, and removing a folder.
  Error Read(std::string_view path, std::vector<std::uint8_t>& bytes) {
    return test_ops::ReadFile(P(), path, bytes);
  }
  Error RemoveDirectory(std::string_view path) { return test_ops::RemoveDirectory(P(), path); }
  std::string In(std::string_view name) { return dir_ + "\\" + std::string(name); }
  // Proves that a folder is empty: only an empty folder can be removed.
  void ExpectOnlyThenRemove(const std::string& dir, const std::string& file) {
    if (!file.empty()) {
      EXPECT_EQ(err::kSuccess, F().DeleteFile(file));
    }
    EXPECT_EQ(err::kSuccess, RemoveDirectory(dir)) << "something was left in " << dir;
  }
  std::string dir_;
};

TEST_F(FilesContract, CreateDirectoryMakesOneLevelOnly) {
  EXPECT_EQ(err::kPathNotFound, F().CreateDirectory(In("A\\B")));
  EXPECT_FALSE(F().DirectoryExists(In("A")));

  ASSERT_EQ(err::kSuccess, F().CreateDirectory(In("A")));
  EXPECT_TRUE(F().DirectoryExists(In("A")));
  EXPECT_FALSE(F().FileExists(In("A")));
  EXPECT_EQ(err::kAlreadyExists, F().CreateDirectory(In("a")));
  EXPECT_EQ(err::kSuccess, F().CreateDirectory(In("A\\B")));

  // A file of that name blocks a folder too.
  ASSERT_EQ(err::kSuccess, F().WriteFile(In("F"), Bytes("x")));
  EXPECT_EQ(err::kAlreadyExists, F().CreateDirectory(In("F")));
}

// The install folder's own access: made like CreateDirectory, readable back,
// and no entry lets users, authenticated users or everyone change it.
TEST_F(FilesContract, AProtectedDirectoryIsMadeLikeAnyOtherButNotWritableByUsers) {
  EXPECT_EQ(err::kPathNotFound, F().CreateProtectedDirectory(In("P\\Q")));
  ASSERT_EQ(err::kSuccess, F().CreateProtectedDirectory(In("P")));
  EXPECT_TRUE(F().DirectoryExists(In("P")));
  EXPECT_EQ(err::kAlreadyExists, F().CreateProtectedDirectory(In("p")));

  platform::FolderAccess access;
  ASSERT_EQ(err::kSuccess, test_ops::QueryAccess(P(), In("P"), access));
  EXPECT_FALSE(access.entries.empty());
  for (const platform::AccessEntry& e : access.entries) {
    SCOPED_TRACE(e.sid);
    if (e.sid == "S-1-1-0" || e.sid == "S-1-5-11" || e.sid == "S-1-5-32-545") {
      EXPECT_EQ(e.mask & platform::access::kFileWriteRights, 0u);
    }
  }
  // The administrator who installs can still fill it and empty it again.
  ASSERT_EQ(err::kSuccess, F().WriteFile(In("P\\QVR20.exe"), Bytes("client")));
  ExpectOnlyThenRemove(In("P"), In("P\\QVR20.exe"));
  EXPECT_EQ(err::kFileNotFound, test_ops::QueryAccess(P(), In("P"), access));
}

// What the installer reads before it writes: a folder's owner and list, as
// the system keeps them. Wine makes the list up from the Unix mode and names
// the account that runs the program as every owner; Windows and the
// simulation name the Administrators group for what an elevated
// administrator makes. Either way the owner is the installing
// administrator, and no entry lets users change the folder.
TEST_F(FilesContract, AFolderTheProgramMakesIsOwnedByItsAdministratorAndReadBackAsItself) {
  platform::UniqueToken token;
  ASSERT_EQ(err::kSuccess, P().security().OpenProcessToken(token));
  std::string user;
  ASSERT_EQ(err::kSuccess, P().security().TokenUser(token.Get(), user));
  EXPECT_EQ(user.rfind("S-1-5-", 0), 0u) << user;

  ASSERT_EQ(err::kSuccess, F().CreateProtectedDirectory(In("P")));
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(In("Plain")));
  for (const char* name : {"P", "Plain"}) {
    SCOPED_TRACE(name);
    platform::FolderAccess access;
    ASSERT_EQ(err::kSuccess, F().QueryAccess(In(name), access));
    EXPECT_TRUE(access.owner == "S-1-5-32-544" || access.owner == user) << access.owner;
    EXPECT_FALSE(access.reparse_point);
    // A plain folder has what its parent passes on, whatever that is.
    if (name == std::string("Plain")) continue;
    for (const platform::AccessEntry& e : access.entries) {
      SCOPED_TRACE(e.sid);
      if (e.sid == "S-1-1-0" || e.sid == "S-1-5-11" || e.sid == "S-1-5-32-545") {
        EXPECT_EQ(e.mask & 0xD0046u, 0u) << "add, delete, delete what is in it, list or owner";
      }
    }
  }
  // A file reads back the same way.
  ASSERT_EQ(err::kSuccess, F().WriteFile(In("P\\QVR20.exe"), Bytes("client")));
  platform::FolderAccess file;
  ASSERT_EQ(err::kSuccess, F().QueryAccess(In("P\\QVR20.exe"), file));
  EXPECT_FALSE(file.reparse_point);
  EXPECT_EQ(err::kFileNotFound, F().QueryAccess(In("nope"), file));
  EXPECT_EQ(err::kPathNotFound, F().QueryAccess(In("nope\\x"), file));
  ExpectOnlyThenRemove(In("P"), In("P\\QVR20.exe"));
  EXPECT_EQ(err::kSuccess, RemoveDirectory(In("Plain")));
}

// Made safe in one call: afterwards no entry lets users change the folder
// or what is in it, and the administrator still can.
TEST_F(FilesContract, SecureDirectoryClosesAFolderToUsersAndKeepsItsFiles) {
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(In("S")));
  ASSERT_EQ(err::kSuccess, F().WriteFile(In("S\\Readme.txt"), Bytes("readme")));
  ASSERT_EQ(err::kSuccess, F().SecureDirectory(In("S")));
  platform::FolderAccess access;
  ASSERT_EQ(err::kSuccess, F().QueryAccess(In("S"), access));
  for (const platform::AccessEntry& e : access.entries) {
    SCOPED_TRACE(e.sid);
    if (e.sid == "S-1-1-0" || e.sid == "S-1-5-11" || e.sid == "S-1-5-32-545") {
      EXPECT_EQ(e.mask & platform::access::kFileWriteRights, 0u);
    }
  }
  std::vector<std::uint8_t> data;
  ASSERT_EQ(err::kSuccess, Read(In("S\\Readme.txt"), data));
  EXPECT_EQ(Bytes("readme"), data);
  ASSERT_EQ(err::kSuccess, F().WriteFile(In("S\\Readme.txt"), Bytes("new")));
  EXPECT_EQ(err::kFileNotFound, F().SecureDirectory(In("nope")));
  ExpectOnlyThenRemove(In("S"), In("S\\Readme.txt"));
}

// A file with the protected list of its own: written and replaced like any
// other, and no entry lets users change it.
TEST_F(FilesContract, AProtectedFileIsWrittenLikeAnyOtherButNotWritableByUsers) {
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(In("W")));
  const std::string file = In("W\\QVR20.exe");
  ASSERT_EQ(err::kSuccess, F().WriteProtectedFile(file, Bytes("first")));
  ASSERT_EQ(err::kSuccess, F().WriteProtectedFile(file, Bytes("second")));
  std::vector<std::uint8_t> data;
  ASSERT_EQ(err::kSuccess, Read(file, data));
  EXPECT_EQ(Bytes("second"), data);
  platform::FolderAccess access;
  ASSERT_EQ(err::kSuccess, F().QueryAccess(file, access));
  EXPECT_FALSE(access.entries.empty());
  for (const platform::AccessEntry& e : access.entries) {
    SCOPED_TRACE(e.sid);
    if (e.sid == "S-1-1-0" || e.sid == "S-1-5-11" || e.sid == "S-1-5-32-545") {
      EXPECT_EQ(e.mask & platform::access::kFileWriteRights, 0u);
    }
  }
  EXPECT_EQ(err::kPathNotFound, F().WriteProtectedFile(In("nope\\x"), Bytes("x")));
  ExpectOnlyThenRemove(In("W"), file);
}

TEST_F(FilesContract, ListDirectoryNamesWhatIsInAFolder) {
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(In("L")));
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(In("L\\Sub")));
  ASSERT_EQ(err::kSuccess, F().WriteFile(In("L\\QVR20.exe"), Bytes("x")));
  std::vector<std::string> names;
  ASSERT_EQ(err::kSuccess, F().ListDirectory(In("L"), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"QVR20.exe", "Sub"}));
  ASSERT_EQ(err::kSuccess, F().ListDirectory(In("L\\Sub\\"), names));
  EXPECT_TRUE(names.empty());
  names = {"kept"};
  EXPECT_NE(err::kSuccess, F().ListDirectory(In("nope"), names));
  EXPECT_EQ(names, std::vector<std::string>{"kept"}) << "out-parameter changed on failure";
  EXPECT_EQ(err::kSuccess, RemoveDirectory(In("L\\Sub")));
  ExpectOnlyThenRemove(In("L"), In("L\\QVR20.exe"));
}

TEST_F(FilesContract, WriteCreatesThenReplacesAndLeavesNothingBeside) {
  const std::string sub = In("W");
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(sub));
  const std::string file = sub + "\\QVR20.exe";
  ASSERT_EQ(err::kSuccess, F().WriteFile(file, Bytes("first, longer content")));
  ASSERT_EQ(err::kSuccess, F().WriteFile(file, Bytes("second")));
  EXPECT_TRUE(F().FileExists(file));
  EXPECT_FALSE(F().DirectoryExists(file));
  std::vector<std::uint8_t> data;
  ASSERT_EQ(err::kSuccess, Read(sub + "\\qvr20.EXE", data));
  EXPECT_EQ(Bytes("second"), data) << "replaced, not overwritten in place";

  ASSERT_EQ(err::kSuccess, F().WriteFile(file, {}));
  ASSERT_EQ(err::kSuccess, Read(file, data));
  EXPECT_TRUE(data.empty());
  ExpectOnlyThenRemove(sub, file);
}

TEST_F(FilesContract, FailedWritesLeaveNoTrace) {
  const std::string sub = In("W");
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(sub));
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(sub + "\\Folder"));

  EXPECT_EQ(err::kPathNotFound, F().WriteFile(sub + "\\Missing\\Readme.txt", Bytes("x")));
  EXPECT_FALSE(F().DirectoryExists(sub + "\\Missing"));
  // A folder is not replaced by a file.
  EXPECT_EQ(err::kAccessDenied, F().WriteFile(sub + "\\Folder", Bytes("x")));
  EXPECT_TRUE(F().DirectoryExists(sub + "\\Folder"));

  ASSERT_EQ(err::kSuccess, RemoveDirectory(sub + "\\Folder"));
  ExpectOnlyThenRemove(sub, "");
}

TEST_F(FilesContract, AFileHeldOpenIsNeitherReplacedNorDeleted) {
  const std::string sub = In("H");
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(sub));
  const std::string file = sub + "\\QVR20.exe";
  ASSERT_EQ(err::kSuccess, F().WriteFile(file, Bytes("old client")));
  {
    const auto held = contract::HoldFile(env(), file);
    const Error write = F().WriteFile(file, Bytes("new client"));
    EXPECT_TRUE(write == err::kAccessDenied || write == err::kSharingViolation) << write;
    const Error removal = F().DeleteFile(file);
    EXPECT_TRUE(removal == err::kAccessDenied || removal == err::kSharingViolation) << removal;
  }
  std::vector<std::uint8_t> data;
  ASSERT_EQ(err::kSuccess, Read(file, data));
  EXPECT_EQ(Bytes("old client"), data);
  ExpectOnlyThenRemove(sub, file);
}

TEST_F(FilesContract, ErrorsOfDeleteReadAndRemove) {
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(In("D")));
  ASSERT_EQ(err::kSuccess, F().WriteFile(In("D\\f.txt"), Bytes("x")));
  ASSERT_EQ(err::kSuccess, F().WriteFile(In("file.txt"), Bytes("x")));

  struct Row {
    const char* what;
    Error got;
    Error expected;
  };
  std::vector<std::uint8_t> data{7};
  const Row rows[] = {
      {"delete missing", F().DeleteFile(In("nope.txt")), err::kFileNotFound},
      {"delete in missing folder", F().DeleteFile(In("nope\\x.txt")), err::kPathNotFound},
      {"delete a folder", F().DeleteFile(In("D")), err::kAccessDenied},
      {"read missing", Read(In("nope.txt"), data), err::kFileNotFound},
      {"read in missing folder", Read(In("nope\\x.txt"), data), err::kPathNotFound},
      {"read a folder", Read(In("D"), data), err::kAccessDenied},
      {"remove non-empty", RemoveDirectory(In("D")), err::kDirNotEmpty},
      {"remove missing", RemoveDirectory(In("nope")), err::kFileNotFound},
      {"remove a file", RemoveDirectory(In("file.txt")), kDirectoryError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.expected, row.got);
  }
  EXPECT_EQ(std::vector<std::uint8_t>{7}, data) << "out-parameter changed on failure";
  EXPECT_TRUE(F().DirectoryExists(In("D")));
  EXPECT_TRUE(F().FileExists(In("file.txt")));

  EXPECT_EQ(err::kSuccess, F().DeleteFile(In("D\\F.TXT")));
  EXPECT_FALSE(F().FileExists(In("D\\f.txt")));
  EXPECT_EQ(err::kSuccess, RemoveDirectory(In("d")));
  EXPECT_FALSE(F().DirectoryExists(In("D")));
}

TEST_F(FilesContract, TrailingBackslashNamesAFolder) {
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(In("Orvex\\")));
  ASSERT_EQ(err::kSuccess, F().WriteFile(In("file.txt"), Bytes("x")));
  EXPECT_TRUE(F().DirectoryExists(In("Orvex")));
  EXPECT_TRUE(F().DirectoryExists(In("Orvex\\")));
  EXPECT_TRUE(F().DirectoryExists(dir_ + "\\"));
  EXPECT_FALSE(F().FileExists(In("file.txt\\")));
  EXPECT_FALSE(F().DirectoryExists(In("file.txt\\")));
  EXPECT_EQ(err::kAlreadyExists, F().CreateDirectory(In("Orvex\\")));
  EXPECT_EQ(kInvalidName, F().DeleteFile(In("file.txt\\")));
  std::vector<std::uint8_t> data;
  EXPECT_EQ(kInvalidName, Read(In("file.txt\\"), data));
  EXPECT_EQ(kInvalidName, RemoveDirectory(In("file.txt\\")));
  EXPECT_EQ(err::kPathNotFound, F().WriteFile(In("file.txt\\x"), Bytes("y")));
  EXPECT_TRUE(F().FileExists(In("file.txt")));
  EXPECT_EQ(err::kSuccess, RemoveDirectory(In("Orvex\\")));
  EXPECT_FALSE(F().DirectoryExists(In("Orvex")));
}

TEST_F(FilesContract, ForwardSlashesAndDotsAreResolved) {
  ASSERT_EQ(err::kSuccess, F().CreateDirectory(In("Sub")));
  ASSERT_EQ(err::kSuccess, F().WriteFile(dir_ + "/Sub/a.txt", Bytes("slash")));
  EXPECT_TRUE(F().FileExists(In("Sub\\a.txt")));
  EXPECT_TRUE(F().FileExists(In("Sub\\.\\..\\Sub\\a.txt")));
  std::vector<std::uint8_t> data;
  ASSERT_EQ(err::kSuccess, Read(In("SUB\\A.TXT"), data));
  EXPECT_EQ(Bytes("slash"), data);
}

// Names that no folder entry can have are refused before anything is
// touched, with the system's error, by every call alike.
TEST_F(FilesContract, NamesWindowsRefusesAreRefusedWithItsError) {
  // One character more than an ANSI call converts (MAX_PATH + 1 with the end).
  const std::string too_long(261 - dir_.size() - 1, 'x');
  struct Row {
    const char* what;
    std::string name;
    Error expected;
  };
  const Row rows[] = {
      {"quote", "a\"b", kInvalidName},
      {"less than", "a<b", kInvalidName},
      {"greater than", "a>b", kInvalidName},
      {"bar", "a|b", kInvalidName},
      {"star", "a*b", kInvalidName},
      {"question mark", "a?b", kInvalidName},
      {"control character", "a\x01b", kInvalidName},
      {"tab", "a\tb", kInvalidName},
      {"unit separator", "a\x1F" "b", kInvalidName},
      {"in a folder's name", "Or?vex\\Readme.txt", kInvalidName},
      {"a path longer than an ANSI call takes", too_long, kNameTooLong},
  };
  std::vector<std::uint8_t> data{7};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string path = In(row.name);
    EXPECT_EQ(row.expected, F().CreateDirectory(path));
    EXPECT_EQ(row.expected, F().CreateProtectedDirectory(path));
    EXPECT_EQ(row.expected, F().WriteFile(path, Bytes("x")));
    EXPECT_EQ(row.expected, F().DeleteFile(path));
    EXPECT_EQ(row.expected, Read(path, data));
    EXPECT_EQ(row.expected, RemoveDirectory(path));
    EXPECT_FALSE(F().DirectoryExists(path));
    EXPECT_FALSE(F().FileExists(path));
  }
  EXPECT_EQ(std::vector<std::uint8_t>{7}, data);
  ExpectOnlyThenRemove(dir_, "");
}

// A device name (CON, PRN, AUX, COM1, ...) names the device in every folder:
// no folder or file of that name can be made there, and the system reports
// the device as a file. The errors differ between Windows and Wine (Wine
// answers CON with ERROR_INVALID_HANDLE, COM1 with ERROR_ALREADY_EXISTS, a
// printer port with ERROR_FILE_NOT_FOUND), so only the refusal is shared.
// NUL is left out: Wine's CreateDirectory accepts it.
TEST_F(FilesContract, DeviceNamesAreNeverFoldersOrFiles) {
  for (const char* name : {"CON", "prn", "Aux", "COM1", "LPT1", "CONIN$"}) {
    SCOPED_TRACE(name);
    const std::string path = In(name);
    EXPECT_NE(err::kSuccess, F().CreateDirectory(path));
    EXPECT_FALSE(F().DirectoryExists(path));
    EXPECT_TRUE(F().FileExists(path)) << "the device itself";
    EXPECT_EQ(err::kPathNotFound, F().CreateDirectory(path + "\\Sub"));
    EXPECT_NE(err::kSuccess, F().WriteFile(path, Bytes("x")));
  }
  ExpectOnlyThenRemove(dir_, "");
}

}  // namespace
