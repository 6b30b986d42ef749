// Starting a program for the user at the desktop, on the real API: an
// elevated process hands it to the desktop's shell, which starts it (Wine 8
// has the whole chain of automation objects, and its shell is explorer.exe,
// itself elevated, as every Wine process is: that the program then runs
// unelevated only Windows can show). What the shell cannot start is started
// here instead, once.
#include "platform/win32/win32_desktop_shell.h"
#include "platform/win32/win32_shell.h"
#include "tests/win32/client_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using client_test::FromBuild;
using client_test::ReadAll;
using client_test::ScratchFolder;
using platform::DesktopUserStart;
using platform::StartRoute;

// Waits until `path` has a line, then a little longer, so that a second
// start would have written its own.
std::string LinesOnceWritten(const std::string& path) {
  for (int i = 0; i < 100 && ReadAll(path).empty(); ++i) ::Sleep(100);
  ::Sleep(1000);
  return ReadAll(path);
}

TEST(DesktopUserStartWin32, AnElevatedProcessHasTheDesktopsShellStartTheProgramOnce) {
  ScratchFolder folder;  // its name has a blank
  const std::string program = folder.File("recorder.exe");
  ASSERT_TRUE(::CopyFileA(FromBuild(QVR_TEST_PARENT_RECORDER_EXE).c_str(), program.c_str(), FALSE));
  // As the installer does; Wine runs every process elevated.
  ASSERT_TRUE(platform::win32::ProcessIsElevated());

  DesktopUserStart request;
  request.kind = DesktopUserStart::Kind::kProgram;
  request.file = program;
  platform::win32::Win32Shell shell;
  const auto result = shell.StartForDesktopUser(request);

  EXPECT_EQ(result.route, StartRoute::kDesktopShell);
  EXPECT_EQ(result.shell_result, platform::hr::kOk);
  EXPECT_EQ(result.error, platform::err::kSuccess);
  const std::string started = LinesOnceWritten(folder.File("started.txt"));
  ASSERT_EQ(std::count(started.begin(), started.end(), '\n'), 1) << started;
  const std::size_t blank = started.find(' ');
  const std::string parent_id = started.substr(0, blank);
  const std::string parent_image = started.substr(blank + 1, started.find('\n') - blank - 1);
  EXPECT_NE(parent_id, std::to_string(::GetCurrentProcessId())) << "started by this process";
  EXPECT_EQ(::lstrcmpiA(parent_image.c_str(), "explorer.exe"), 0) << parent_image;
}

// Wine's shell answers S_FALSE for a file it cannot start (and shows no box);
// started here instead, it fails the same way, once.
TEST(DesktopUserStartWin32, WhatTheDesktopsShellCannotStartIsStartedHereInstead) {
  ScratchFolder folder;
  DesktopUserStart request;
  request.kind = DesktopUserStart::Kind::kProgram;
  request.file = folder.File("missing.exe");
  platform::win32::Win32Shell shell;
  const auto result = shell.StartForDesktopUser(request);
  EXPECT_EQ(result.route, StartRoute::kShellRefused);
  EXPECT_EQ(result.shell_result, platform::hr::kFalse);
  EXPECT_EQ(result.error, static_cast<platform::Error>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
