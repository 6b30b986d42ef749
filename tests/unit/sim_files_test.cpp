#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"

namespace {

using platform::Error;
namespace err = platform::err;

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class SimOnlyFiles : public ::testing::Test {
 protected:
  SimOnlyFiles() {
    platform::SetCurrent(&sim_);
    Sim().SeedFile("C:\\Orvex\\QVR20.exe", "old client");
    sim_.journal().Clear();
  }
  ~SimOnlyFiles() override { platform::SetCurrent(nullptr); }
  platform::FileSystem& F() { return sim_.files(); }
  platform::sim::SimFiles& Sim() { return sim_.sim_files(); }
  platform::sim::SimPlatform sim_;
};

TEST_F(SimOnlyFiles, FileInUseIsReadableButNeitherDeletedNorReplaced) {
  Sim().SetInUse("c:\\orvex\\qvr20.EXE", true);
  EXPECT_EQ(err::kAccessDenied, F().DeleteFile("C:\\Orvex\\QVR20.exe"));
  EXPECT_EQ(err::kAccessDenied, F().WriteFile("C:\\Orvex\\QVR20.exe", Bytes("new")));
  std::vector<std::uint8_t> data;
  ASSERT_EQ(err::kSuccess, Sim().ReadFile("C:\\Orvex\\QVR20.exe", data));
  EXPECT_EQ(Bytes("old client"), data);
  EXPECT_EQ(std::vector<std::string>{"QVR20.exe"}, Sim().List("C:\\Orvex"));

  Sim().SetInUse("C:\\Orvex\\QVR20.exe", false);
  EXPECT_EQ(err::kSuccess, F().DeleteFile("C:\\Orvex\\QVR20.exe"));
}

TEST_F(SimOnlyFiles, FullDiskKeepsTheOldFileAndFreesOnDelete) {
  Sim().SetFreeBytes(5);
  EXPECT_EQ(err::kDiskFull, F().WriteFile("C:\\Orvex\\QVR20.exe", Bytes("a new client")));
  EXPECT_EQ(Bytes("old client"), Sim().Contents("C:\\Orvex\\QVR20.exe"));
  EXPECT_EQ(std::vector<std::string>{"QVR20.exe"}, Sim().List("C:\\Orvex"));

  ASSERT_EQ(err::kSuccess, F().WriteFile("C:\\Orvex\\Readme.txt", Bytes("12345")));
  EXPECT_EQ(err::kDiskFull, F().WriteFile("C:\\Orvex\\More.txt", Bytes("1")));
  ASSERT_EQ(err::kSuccess, F().DeleteFile("C:\\Orvex\\Readme.txt"));
  EXPECT_EQ(err::kSuccess, F().WriteFile("C:\\Orvex\\More.txt", Bytes("1")));
}

TEST_F(SimOnlyFiles, FolderRefusingWritesStillReads) {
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
  EXPECT_EQ(Bytes("old client"), Sim().Contents("C:\\Orvex\\QVR20.exe"));
  EXPECT_EQ(err::kSuccess, F().WriteFile("C:\\Other.txt", Bytes("x")));
}

TEST_F(SimOnlyFiles, RelativePathsCountFromTheCurrentDirectoryAndDrive) {
  ASSERT_EQ("C:\\Setup", sim_.system().CurrentDirectory());
  struct Row {
    const char* given;
    const char* full;
  };
  const Row rows[] = {
      {"Readme.txt", "C:\\Setup\\Readme.txt"},
      {"\\Orvex\\Readme.txt", "C:\\Orvex\\Readme.txt"},
      {"..\\Orvex\\Readme.txt", "C:\\Orvex\\Readme.txt"},
      {"c:Readme2.txt", "C:\\Setup\\Readme2.txt"},
      {"C:\\Orvex.\\Readme3.txt ", "C:\\Orvex\\Readme3.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.given);
    sim_.journal().Clear();
    ASSERT_EQ(err::kSuccess, F().WriteFile(row.given, Bytes("r")));
    EXPECT_TRUE(F().FileExists(row.full));
    EXPECT_EQ(std::vector<std::string>{std::string("files.WriteFile ") + row.full},
              sim_.journal().entries());
  }
  EXPECT_EQ(err::kPathNotFound, F().WriteFile("D:\\x.txt", Bytes("r")));
}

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
