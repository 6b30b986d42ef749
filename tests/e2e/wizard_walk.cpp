// Walks the installer by itself from the first page to the last and saves a
// screenshot of every page: the run command's mode for machines without a
// display. Usage: wizard_walk <folder for the screenshots> [installer]; the
// installer is the OrvexSetup.exe beside this program unless named.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/e2e/automation.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wizard_walk <screenshot folder> [installer]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string installer =
      argc > 2 ? std::string(argv[2]) : e2e::ProgramFolder() + "\\OrvexSetup.exe";
  e2e::Installer w(installer, "Installing Orvex QVR v2.2.1");
  if (!w.started()) {
    std::fprintf(stderr, "wizard_walk: the installer window did not appear\n");
    return 1;
  }
  const char* const pages[] = {"1-introduction", "2-installer-setup", "3-changes", "4-copy-files"};
  for (int i = 0; i < 4; ++i) {
    // The last page installs while it is being shown: the screenshot is of
    // the finished page.
    if (i == 3 && !w.WaitInstallEnded()) {
      std::fprintf(stderr, "wizard_walk: the install did not end on the finished page\n");
      return 1;
    }
    Sleep(300);
    const std::string shot = dir + "\\" + pages[i] + ".bmp";
    std::printf("%s %s\n", w.Screenshot(shot) ? "saved" : "FAILED", shot.c_str());
    if (i == 1) {
      // The walk installs into the prefix but starts nothing at the end.
      w.Click("CheckBox2");
      w.Click("CheckBox3");
    }
    if (i < 3) w.Click("Button1");
    // A folder left by an earlier run is confirmed like a person would.
    if (i == 1)
      if (HWND box = w.WaitDialog("Orvex QVR Installer", 500)) {
        e2e::Installer::Press(box, 6);
        w.Settle();
      }
  }
  w.Click("Button1");  // Finish
  const auto code = w.WaitExit();
  std::printf("installer ended with %ld\n", code ? static_cast<long>(*code) : -1L);
  return code == std::optional<DWORD>(0) ? 0 : 1;
}
