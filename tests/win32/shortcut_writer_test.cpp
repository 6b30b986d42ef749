// CreateShortcut against the real shell link object under Wine; the files
// are read back with the shell's own interfaces.
#include <string>
#include <vector>

#include "client_support.h"
#include "globals/globals.h"
#include "platform/win32/win32_platform.h"
#include "shell_link_reader.h"

namespace {

using client_test::FileNames;
using client_test::ScratchFolder;
using link_test::LinkFields;
using link_test::ReadLink;

// One platform object serves every test in this file. It is created on first use and lives to the
// program's end, so SetCurrent can point at it again in each SetUp.
platform::win32::Win32Platform& Real() {
  static platform::win32::Win32Platform real;
  return real;
}

class ShortcutWriter : public ::testing::Test {
 protected:
  // COM is initialised before TGlobals is made, because CreateShortcut and ReadLink both create
  // shell link objects on this thread. A failed ASSERT returns from SetUp before com_ is set, so
  // TearDown only uninitialises COM that this SetUp initialised.
  void SetUp() override {
    platform::SetCurrent(&Real());
    ASSERT_EQ(S_OK, Real().shell().InitializeCom());
    com_ = true;
    globals_ = std::make_unique<TGlobals>();
  }
  // TGlobals goes first, while COM and the current platform are still in place. The platform is
  // then unset, so no test inherits it.
  void TearDown() override {
    globals_.reset();
    if (com_) Real().shell().UninitializeCom();
    platform::SetCurrent(nullptr);
  }

  TGlobals& G() { return *globals_; }

  bool com_ = false;
  std::unique_ptr<TGlobals> globals_;
};

TEST_F(ShortcutWriter, TheProgramGroupsThreeShortcuts) {
  ScratchFolder install, group;
  client_test::WriteAll(install.File(qvr::kClientExe), "MZ");
  client_test::WriteAll(install.File(qvr::kReadmeFile), "readme");
  const std::string exe = install.File(qvr::kClientExe);

  struct Row {
    const char* name;
    std::string target;
    const char* description;
    const char* arguments;
    const char* icon;
    int icon_index;
  };
  // The group name is given without ".lnk", which CreateShortcut adds, as the read path below
  // shows. The uninstall link passes a switch and takes icon 32 of shell32.dll; the other two have
  // no icon location.
  const Row rows[] = {
      {"Orvex QVR", exe, "Run Orvex QVR", "", "", 0},
      {"Readme", install.File(qvr::kReadmeFile), "View Orvex QVR Readme", "", "", 0},
      {"Uninstall Orvex QVR", exe, "Uninstall Orvex QVR", qvr::kUninstallSwitch, "shell32.dll", 32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(S_OK, G().CreateShortcut(row.target, group.File(row.name), row.description,
                                       row.arguments, row.icon, row.icon_index));
    const LinkFields f = ReadLink(group.File(std::string(row.name) + ".lnk"));
    EXPECT_EQ(row.target, f.path);
    EXPECT_EQ(row.description, f.description);
    EXPECT_EQ(row.arguments, f.arguments);
    EXPECT_EQ(row.icon, f.icon);
    EXPECT_EQ(row.icon_index, f.icon_index);
  }
}

TEST_F(ShortcutWriter, LnkIsAddedUnlessTheNameEndsInExactlyThat) {
  struct Row {
    const char* given;
    const char* written;
  };
  // The ending must be exactly ".lnk", matched case sensitively. "Readme.LNK" gains a second
  // extension, and ".lnk" inside the name does not count.
  const Row rows[] = {
      {"Readme", "Readme.lnk"},
      {"Readme.lnk", "Readme.lnk"},
      {"Readme.LNK", "Readme.LNK.lnk"},
      {"Readme.lnk.txt", "Readme.lnk.txt.lnk"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.given);
    ScratchFolder group;
    // The target is the folder itself; only the name of the written file is checked.
    EXPECT_EQ(S_OK, G().CreateShortcut(group.path(), group.File(row.given), "Readme", "", "", 0));
    EXPECT_EQ(std::vector<std::string>{row.written}, FileNames(group.path()));
  }
}

TEST_F(ShortcutWriter, LinkPathLongerThanTheBufferIsRefusedAndNothingWritten) {
  ScratchFolder group;
  const std::string base = group.path() + "\\";
  // Take a base of 40 characters: fits has 40 + 215 + 4 = 259 characters and too_long has 260, one
  // more than MAX_PATH (260) leaves room for beside the terminating zero.
  ASSERT_LT(base.size() + 10, 250u);
  // 259 characters and the zero fit into MAX_PATH; one more does not.
  const std::string fits = base + std::string(259 - base.size() - 4, 'a') + ".lnk";
  const std::string too_long = base + std::string(260 - base.size() - 4, 'b') + ".lnk";

  // The refusal comes before anything is saved, so the folder stays empty.
  EXPECT_EQ(platform::hr::kInsufficientBuffer,
            G().CreateShortcut(group.path(), too_long, "", "", "", 0));
  EXPECT_TRUE(FileNames(group.path()).empty());
  EXPECT_EQ(S_OK, G().CreateShortcut(group.path(), fits, "", "", "", 0));
  EXPECT_EQ(std::vector<std::string>{fits.substr(base.size())}, FileNames(group.path()));
}

// The folder "Missing" does not exist, so saving fails. The save's HRESULT comes back unchanged,
// and no file is left behind.
TEST_F(ShortcutWriter, SaveFailureIsTheResult) {
  ScratchFolder group;
  const HRESULT hr =
      G().CreateShortcut(group.path(), group.File("Missing\\Readme"), "Readme", "", "", 0);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), hr);
  EXPECT_TRUE(FileNames(group.path()).empty());
}

}  // namespace
