// The shell's folder browser as the install folder page opens it: centred in
// the work area, the prompt above the tree, a new-folder button when asked.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/win32_platform.h"
#include "tests/support/process_dialog.h"

namespace {

// One platform lives for the whole program and is shared by every test here; SetUp makes it
// current and starts COM on it before each case.
platform::win32::Win32Platform& Real() {
  static platform::win32::Win32Platform real;
  return real;
}

// Filled in by the answering thread: frame is the browser's screen rectangle, and prompt_text is
// the text to look for among the browser's child windows.
struct Seen {
  bool found = false;
  RECT frame{};
  bool prompt = false;
  bool new_folder_button = false;
  std::string prompt_text;
};

// Called by EnumChildWindows once per child window; returning TRUE keeps the walk going, so every
// child is seen. A visible Button whose text contains "New Folder" counts as the new-folder
// button.
BOOL CALLBACK InspectChild(HWND child, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  char text[256] = {};
  char cls[32] = {};
  GetWindowTextA(child, text, sizeof text);
  GetClassNameA(child, cls, sizeof cls);
  const std::string t = text;
  if (t == seen->prompt_text) seen->prompt = true;
  if (std::string(cls) == "Button" && IsWindowVisible(child) &&
      t.find("New Folder") != std::string::npos)
    seen->new_folder_button = true;
  return TRUE;
}

// Looks at the browser of this process once it shows, then presses OK or
// Cancel.
Seen InspectAndAnswer(const std::string& prompt, bool accept = false) {
  Seen seen;
  seen.prompt_text = prompt;
  HWND dialog = test_support::WaitForProcessDialog(GetCurrentProcessId(), nullptr, 10000);
  if (dialog == nullptr) return seen;
  Sleep(300);  // the browser positions itself when it is initialised
  seen.found = true;
  GetWindowRect(dialog, &seen.frame);
  EnumChildWindows(dialog, InspectChild, reinterpret_cast<LPARAM>(&seen));
  // PostMessage leaves the click in the browser's queue without waiting, and BM_CLICK on OK or
  // Cancel closes the browser so BrowseForFolder returns on the test thread.
  PostMessageA(GetDlgItem(dialog, accept ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
  return seen;
}

class FolderBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrent(&Real());
    ASSERT_EQ(S_OK, Real().shell().InitializeCom());
  }
  void TearDown() override {
    Real().shell().UninitializeCom();
    platform::SetCurrent(nullptr);
  }
};

TEST_F(FolderBrowser, CentredWithThePromptAndTheNewFolderButtonAsAsked) {
  const std::string prompt = "Please select the directory you wish to install the Orvex QVR into.";
  for (bool new_folder : {true, false}) {
    SCOPED_TRACE(new_folder ? "with new-folder button" : "without");
    platform::FolderBrowseRequest request;
    request.prompt = prompt;
    request.start_folder = "C:\\windows";
    request.new_folder_button = new_folder;
    Seen seen;
    // BrowseForFolder is modal and blocks this thread, so a second thread plays the user and
    // answers within the 10-second wait.
    std::thread person([&] { seen = InspectAndAnswer(prompt); });
    std::string chosen = "unchanged";
    // Cancelled, the browse returns false and leaves the output string as it was.
    EXPECT_FALSE(Real().shell().BrowseForFolder(request, chosen));
    person.join();
    EXPECT_EQ("unchanged", chosen);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.prompt);
    EXPECT_EQ(new_folder, seen.new_folder_button);

    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // dx is the left margin minus the right one. For a work area of 0..1920 and a frame of
    // 660..1261, the margins are 660 and 659, so dx is 1; that is within the one pixel allowed for
    // an odd leftover width.
    const long dx = (seen.frame.left - work.left) - (work.right - seen.frame.right);
    const long dy = (seen.frame.top - work.top) - (work.bottom - seen.frame.bottom);
    EXPECT_LE(std::abs(dx), 1) << seen.frame.left << "," << seen.frame.right;
    EXPECT_LE(std::abs(dy), 1) << seen.frame.top << "," << seen.frame.bottom;
  }
}

TEST_F(FolderBrowser, VirtualFolderComesBackAsItsParsingName) {
  // "Computer" has no file-system path.
  const std::string computer = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
  platform::FolderBrowseRequest request;
  request.prompt = "Pick";
  request.start_folder = computer;
  // Pressing OK at once accepts the start folder, which has no file-system path.
  std::thread person([&] { (void)InspectAndAnswer(request.prompt, true); });
  std::string chosen;
  const bool accepted = Real().shell().BrowseForFolder(request, chosen);
  person.join();
  EXPECT_TRUE(accepted);
  // Windows spells the class identifier in capitals, Wine in small letters.
  EXPECT_EQ(0, lstrcmpiA(computer.c_str(), chosen.c_str())) << chosen;
}

}  // namespace
