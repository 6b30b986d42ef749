/*
 * Tests behaviour that only the simulated file system offers: files held in use, a limited
 * free-space budget, folders that refuse writes, paths resolved against the current directory and
 * drive, Windows-only name limits, and the journal of calls. Each case gets a fresh fixture. The
 * fixture installs its SimPlatform as the current platform, seeds one client executable and clears
 * the journal, so journal checks see only the test's own calls. Calls under test go through the
 * generic FileSystem interface F(), while setup and inspection use the simulation's SimFiles
 * handle Sim().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"

namespace {

using platform::Error;
namespace err = platform::err;

// Copies each char of the text into a byte vector with no terminator, so Bytes("new") has three
// bytes.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class SimOnlyFiles : public ::testing::Test {
 protected:
  SimOnlyFiles() {
    // The simulation is installed before seeding so the seeded file lands in the platform that
    // every later call reaches. The destructor clears it again so later tests cannot reach this
    // fixture's platform.
    platform::SetCurrent(&sim_);
    Sim().SeedFile("C:\\Orvex\\QVR20.exe", "old client");
    // Clears the seed's own entries so each test's journal starts empty.
    sim_.journal().Clear();
  }
  ~SimOnlyFiles() override { platform::SetCurrent(nullptr); }
  platform::FileSystem& F() { return sim_.files(); }
  platform::sim::SimFiles& Sim() { return sim_.sim_files(); }
  platform::sim::SimPlatform sim_;
};

TEST_F(SimOnlyFiles, FileInUseIsReadableButNeitherDeletedNorReplaced) {
  // The path is in lower case with an upper-case extension, so marking the file in use only works
  // if matching ignores case.
  Sim().SetInUse("c:\\orvex\\qvr20.EXE", true);
  EXPECT_EQ(err::kAccessDenied, F().DeleteFile("C:\\Orvex\\QVR20.exe"));
  EXPECT_EQ(err::kAccessDenied, F().WriteFile("C:\\Orvex\\QVR20.exe", Bytes("new")));
  std::vector<std::uint8_t> data;
  // A held file can still be read, and it must give back its original ten bytes and stay listed.
  ASSERT_EQ(err::kSuccess, Sim().ReadFile("C:\\Orvex\\QVR20.exe", data));
  EXPECT_EQ(Bytes("old client"), data);
  EXPECT_EQ(std::vector<std::string>{"QVR20.exe"}, Sim().List("C:\\Orvex"));

  Sim().SetInUse("C:\\Orvex\\QVR20.exe", false);
  // Once the file is released, the same delete that was refused succeeds.
  EXPECT_EQ(err::kSuccess, F().DeleteFile("C:\\Orvex\\QVR20.exe"));
}

TEST_F(SimOnlyFiles, FullDiskKeepsTheOldFileAndFreesOnDelete) {
  // Five free bytes cannot hold the twelve-byte replacement, and the old ten-byte file must stay
  // whole and listed rather than be truncated or removed.
  Sim().SetFreeBytes(5);
  EXPECT_EQ(err::kDiskFull, F().WriteFile("C:\\Orvex\\QVR20.exe", Bytes("a new client")));
  EXPECT_EQ(Bytes("old client"), Sim().Contents("C:\\Orvex\\QVR20.exe"));
  EXPECT_EQ(std::vector<std::string>{"QVR20.exe"}, Sim().List("C:\\Orvex"));

  // Writing exactly five bytes uses up the budget, so even one more byte is refused until deleting
  // that file gives its space back.
  ASSERT_EQ(err::kSuccess, F().WriteFile("C:\\Orvex\\Readme.txt", Bytes("12345")));
  EXPECT_EQ(err::kDiskFull, F().WriteFile("C:\\Orvex\\More.txt", Bytes("1")));
  ASSERT_EQ(err::kSuccess, F().DeleteFile("C:\\Orvex\\Readme.txt"));
  EXPECT_EQ(err::kSuccess, F().WriteFile("C:\\Orvex\\More.txt", Bytes("1")));
}

TEST_F(SimOnlyFiles, FolderRefusingWritesStillReads) {
  // Each row's result is taken while the table is built, so all four calls run before any is
  // checked, and the trace names the row that fails.
  Sim().DenyWrites("C:\\Orvex");
  struct Row {
    const char* what;
    Error got;
  };
  const Row rows[] = {
      {"write new", F().WriteFile("C:\\Orvex\\Readme.txt", Bytes("x"))},
      {"replace", F().WriteFile("C:\\Orvex\\QVR20.exe", Bytes("x"))},
      {"delete", F().DeleteFile("C:\\Orvex\\QVR20.exe")},
      {"subfolder", F().CreateDirectory("C:\\Orvex\\Sub")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(err::kAccessDenied, row.got);
  }
  // Reading inside the refusing folder still works and shows the file unchanged, and a write
  // outside the folder shows the refusal does not spread to the rest of C:.
  EXPECT_EQ(Bytes("old client"), Sim().Contents("C:\\Orvex\\QVR20.exe"));
  EXPECT_EQ(err::kSuccess, F().WriteFile("C:\\Other.txt", Bytes("x")));
}

TEST_F(SimOnlyFiles, RelativePathsCountFromTheCurrentDirectoryAndDrive) {
  // Every row below depends on this starting directory, so it is asserted first.
  ASSERT_EQ("C:\\Setup", sim_.system().CurrentDirectory());
  struct Row {
    const char* given;
    const char* full;
  };
  // A bare name joins C:\Setup, a leading backslash keeps only the drive, ".." climbs one level,
  // and a drive with no backslash uses that drive's current folder. A trailing dot on a folder and
  // a trailing space on the name are dropped.
  const Row rows[] = {
      {"Readme.txt", "C:\\Setup\\Readme.txt"},
      {"\\Orvex\\Readme.txt", "C:\\Orvex\\Readme.txt"},
      {"..\\Orvex\\Readme.txt", "C:\\Orvex\\Readme.txt"},
      {"c:Readme2.txt", "C:\\Setup\\Readme2.txt"},
      {"C:\\Orvex.\\Readme3.txt ", "C:\\Orvex\\Readme3.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.given);
    // The journal is cleared for each row so it holds exactly one write, logged under the resolved
    // path rather than the path as given.
    sim_.journal().Clear();
    ASSERT_EQ(err::kSuccess, F().WriteFile(row.given, Bytes("r")));
    EXPECT_TRUE(F().FileExists(row.full));
    EXPECT_EQ(std::vector<std::string>{std::string("files.WriteFile ") + row.full},
              sim_.journal().entries());
  }
  EXPECT_EQ(err::kPathNotFound, F().WriteFile("D:\\x.txt", Bytes("r")));
}

// Windows' documented limits that Wine does not show (the contract has the
// ones both share): CreateDirectoryA keeps room for an 8.3 name (248
// characters), a single name has at most 255, and a device name with an
// extension is still the device (before Windows 11).
TEST_F(SimOnlyFiles, LimitsWineDoesNotShow) {
  // Each long path is padded to exactly the length in its row name. base is nine characters, so
  // the 248 row adds 239 'd's.
  const std::string base = "C:\\Orvex\\";
  struct Row {
    const char* what;
    Error got;
    Error expected;
  };
  // The same 249-character length succeeds for a file but fails for a folder, so the limit depends
  // on the call, not only on the path. CON counts as a device even with .txt, while COM0 is an
  // ordinary name.
  const Row rows[] = {
      {"folder path of 248", F().CreateDirectory(base + std::string(248 - base.size(), 'd')),
       err::kSuccess},
      {"folder path of 249", F().CreateDirectory(base + std::string(249 - base.size(), 'e')), 206},
      {"file path of 249", F().WriteFile(base + std::string(249 - base.size(), 'f'), Bytes("x")),
       err::kSuccess},
      {"a name of 256", F().WriteFile("C:\\" + std::string(256, 'n'), Bytes("x")), 123},
      {"CON with an extension", F().WriteFile(base + "con.txt", Bytes("x")), err::kAccessDenied},
      {"folder NUL", F().CreateDirectory(base + "NUL"), 267},
      {"COM0 is no device", F().WriteFile(base + "COM0", Bytes("x")), err::kSuccess},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.expected, row.got);
  }
}

// A failed call is still logged, with a "failed" prefix. Deleting and then rewriting the same name
// gives two separate entries, in call order.
TEST_F(SimOnlyFiles, JournalKeepsOrderAndMarksFailures) {
  ASSERT_EQ(err::kSuccess, F().DeleteFile("C:\\Orvex\\QVR20.exe"));
  ASSERT_EQ(err::kSuccess, F().WriteFile("C:\\Orvex\\QVR20.exe", Bytes("new")));
  EXPECT_EQ(err::kFileNotFound, F().DeleteFile("C:\\Orvex\\Events.log"));
  ASSERT_EQ(err::kSuccess, F().CreateDirectory("C:\\Orvex\\Sub"));
  ASSERT_EQ(err::kSuccess, Sim().RemoveDirectory("C:\\Orvex\\Sub"));
  const std::vector<std::string> expected = {
      "files.DeleteFile C:\\Orvex\\QVR20.exe",
      "files.WriteFile C:\\Orvex\\QVR20.exe",
      "failed files.DeleteFile C:\\Orvex\\Events.log",
      "files.CreateDirectory C:\\Orvex\\Sub",
      "files.RemoveDirectory C:\\Orvex\\Sub",
  };
  EXPECT_EQ(expected, sim_.journal().entries());
}

}  // namespace
