// The replacement by renames that a file write falls back to where the
// system has no replacing move (the 9x family), driven here directly on a
// system that has one.
#include <algorithm>
#include <string>
#include <vector>

#include "client_support.h"
#include "platform/win32/win32_files.h"

namespace {

using client_test::FileNames;
using client_test::ReadAll;
using client_test::ScratchFolder;
using client_test::UniqueHandle;
using client_test::WriteAll;

// Each row starts with only the ".part" file, or with it and an old file whose content is longer.
// Afterwards only "QVR20.exe" may remain, holding exactly "new client", so no leftover bytes from
// the longer old file survive and no temporary or backup name is left either way.
TEST(ReplaceByRenames, PutsTheNewFileInPlaceOfTheOldOrBesideNothing) {
  struct Row {
    const char* name;
    bool old_exists;
  };
  for (const Row row : {Row{"over an old file", true}, Row{"where there was none", false}}) {
    SCOPED_TRACE(row.name);
    ScratchFolder dir;
    WriteAll(dir.File("QVR20.exe.part"), "new client");
    if (row.old_exists) WriteAll(dir.File("QVR20.exe"), "old client, longer");
    EXPECT_EQ(platform::err::kSuccess,
              platform::win32::ReplaceByRenames(dir.File("QVR20.exe.part"), dir.File("QVR20.exe")));
    EXPECT_EQ(ReadAll(dir.File("QVR20.exe")), "new client");
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"QVR20.exe"});
  }
}

TEST(ReplaceByRenames, AFileHeldOpenStaysAndTheNewOneIsLeftForTheCallerToRemove) {
  ScratchFolder dir;
  WriteAll(dir.File("QVR20.exe.part"), "new client");
  WriteAll(dir.File("QVR20.exe"), "old client");
  {
    // Share mode 0 opens the old file with no sharing, so other opens of it, including those a
    // rename or delete needs, fail while this handle lives.
    UniqueHandle held(::CreateFileA(dir.File("QVR20.exe").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    const platform::Error e =
        platform::win32::ReplaceByRenames(dir.File("QVR20.exe.part"), dir.File("QVR20.exe"));
    // Either error code is accepted here; the checks after the block are what require both files
    // to be left as they were.
    EXPECT_TRUE(e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED) << e;
  }
  // These checks run after the block has closed the handle, so ReadAll can open the old file
  // again.
  EXPECT_EQ(ReadAll(dir.File("QVR20.exe")), "old client");
  EXPECT_EQ(ReadAll(dir.File("QVR20.exe.part")), "new client");
  std::vector<std::string> names = FileNames(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"QVR20.exe", "QVR20.exe.part"}));
}

// A folder at the target name is refused with ERROR_ACCESS_DENIED. The folder must still exist
// afterwards, and the ".part" file must keep its content.
TEST(ReplaceByRenames, AFolderIsNeverReplaced) {
  ScratchFolder dir;
  WriteAll(dir.File("Readme.txt.part"), "readme");
  ASSERT_TRUE(::CreateDirectoryA(dir.File("Readme.txt").c_str(), nullptr));
  EXPECT_EQ(static_cast<platform::Error>(ERROR_ACCESS_DENIED),
            platform::win32::ReplaceByRenames(dir.File("Readme.txt.part"), dir.File("Readme.txt")));
  const DWORD attributes = ::GetFileAttributesA(dir.File("Readme.txt").c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(ReadAll(dir.File("Readme.txt.part")), "readme");
  ::RemoveDirectoryA(dir.File("Readme.txt").c_str());
}

}  // namespace
