// The install folder's access on the real API. The list is checked through
// the system's own reading of it; the folder is read back as the system
// keeps it. Wine keeps no access lists on files: it turns the list into the
// Unix mode of the folder and makes one up from that mode when asked, so
// under Wine the read-back shows what the mode kept (nobody but the owner
// and the system), and on Windows the list itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_support.h"  // <windows.h> first: <sddl.h> needs it
#include <sddl.h>

#include "platform/win32/owned.h"
#include "platform/win32/win32_platform.h"
#include "tests/support/test_operations.h"

namespace {

using platform::AccessEntry;
using platform::win32::UniqueLocal;

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(FolderAccess, TheListIsProtectedAndGivesUsersOnlyReadAndExecute) {
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
      platform::win32::kProgramFilesAccess, SDDL_REVISION_1, descriptor.Put(), nullptr))
      << GetLastError();
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.Get(), &control, &revision));
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  UniqueLocal<char*> text;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(
      descriptor.Get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, text.Put(), nullptr));
  // The system's own spelling: local system and administrators full
  // control, users read and execute (0x1200a9), all passed on below.
  EXPECT_STREQ(text.Get(), "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
}

TEST(FolderAccess, AProtectedFolderReadsBackWithoutAccessForOthers) {
  client_test::ScratchFolder dir;
  platform::win32::Win32Platform real;
  platform::FileSystem& files = real.files();
  const std::string protected_dir = dir.File("Orvex");
  const std::string plain_dir = dir.File("Plain");
  ASSERT_EQ(0u, files.CreateProtectedDirectory(protected_dir));
  ASSERT_EQ(0u, files.CreateDirectory(plain_dir));
  platform::FolderAccess made, plain;
  ASSERT_EQ(0u, test_ops::QueryAccess(real, protected_dir, made));
  ASSERT_EQ(0u, test_ops::QueryAccess(real, plain_dir, plain));

  const auto has = [](const platform::FolderAccess& a, const char* sid) {
    for (const AccessEntry& e : a.entries)
      if (e.sid == sid) return true;
    return false;
  };
  if (UnderWine()) {
    // Wine made the folder's mode owner and group only: the made-up list
    // has no entry for everyone, which a plain folder has.
    EXPECT_TRUE(has(plain, "S-1-1-0"));
    EXPECT_FALSE(has(made, "S-1-1-0"));
    EXPECT_TRUE(has(made, "S-1-5-18"));
  } else {
    EXPECT_TRUE(made.protected_from_parent);
    EXPECT_EQ(made.entries,
              (std::vector<AccessEntry>{{"S-1-5-18", 0x1F01FF, platform::ace::kPassedOn},
                                        {"S-1-5-32-544", 0x1F01FF, platform::ace::kPassedOn},
                                        {"S-1-5-32-545", 0x1200A9, platform::ace::kPassedOn}}));
  }
  EXPECT_TRUE(RemoveDirectoryA(protected_dir.c_str()));
  EXPECT_TRUE(RemoveDirectoryA(plain_dir.c_str()));
}

// What the installer's check rests on under Wine (measured with Wine 8):
// the owner of every file reads as the account that runs the program, and
// the list is made up from the Unix mode, so a folder others may write
// (/tmp, mode 1777) reads as one everyone may add to and delete in.
TEST(FolderAccess, UnderWineOwnersAreTheRunningAccountAndListsComeFromTheMode) {
  if (!UnderWine()) GTEST_SKIP() << "Windows keeps real owners and lists";
  platform::win32::Win32Platform real;
  platform::UniqueToken token;
  ASSERT_EQ(0u, real.security().OpenProcessToken(token));
  std::string user;
  ASSERT_EQ(0u, real.security().TokenUser(token.Get(), user));
  platform::FolderAccess tmp;
  ASSERT_EQ(0u, real.files().QueryAccess("Z:\\tmp", tmp));
  EXPECT_EQ(tmp.owner, user);
  bool everyone_changes = false;
  for (const AccessEntry& e : tmp.entries)
    if (e.sid == "S-1-1-0" && (e.mask & 0x10042) == 0x10042) everyone_changes = true;
  EXPECT_TRUE(everyone_changes);
}

}  // namespace
