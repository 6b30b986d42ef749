// Walks the installer by itself from the first page to the last and saves a
// screenshot of every page: the run command's mode for machines without a
// display. Then, when the v2.1.6 client is at hand, starts it as an old
// version that still runs and installs over it, for a screenshot of the
// Copy Files page while the old version is shut down.
// Usage: wizard_walk <folder for the screenshots> [installer]; the installer
// is the OrvexSetup.exe beside this program unless named, the old client
// ..\client-v2.1.6\QVR20.exe from this program's folder.
#include <windows.h>

#include <cstdio>
#include <string>

#include "client/contract.h"
#include "tests/e2e/automation.h"

namespace {

const char kCaption[] = "Installing Orvex QVR v2.2.1";

void WriteUninstallValue(const char* name, const std::string& value) {
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, qvr::kUninstallKey, name, REG_SZ, value.c_str(),
                  static_cast<DWORD>(value.size() + 1));
}

void Shot(const e2e::Installer& w, const std::string& dir, const char* name) {
  const std::string shot = dir + "\\" + name + ".bmp";
  std::printf("%s %s\n", w.Screenshot(shot) ? "saved" : "FAILED", shot.c_str());
}

// Next from the Installer Setup page: a folder left by an earlier install
// is confirmed like a person would.
void NextConfirmingTheFolder(const e2e::Installer& w) {
  w.Click("Button1");
  if (HWND box = w.WaitDialog("Orvex QVR Installer", 500)) e2e::Installer::Press(box, IDYES);
}

bool Finish(e2e::Installer& w) {
  w.Click("Button1");
  const auto code = w.WaitExit();
  std::printf("installer ended with %ld\n", code ? static_cast<long>(*code) : -1L);
  return code == std::optional<DWORD>(0);
}

bool WalkFresh(const std::string& installer, const std::string& dir) {
  e2e::Installer w(installer, kCaption);
  if (!w.started()) {
    std::fprintf(stderr, "wizard_walk: the installer window did not appear\n");
    return false;
  }
  const char* const pages[] = {"1-introduction", "2-installer-setup", "3-changes", "4-copy-files"};
  const char* const sheets[] = {"TabSheet1", "TabSheet2", "TabSheet4", "TabSheet3"};
  for (int i = 0; i < 4; ++i) {
    // (The last page becomes the visible one only once its install ends.)
    if (i < 3 && !w.WaitVisible(sheets[i], true)) {
      std::fprintf(stderr, "wizard_walk: the page %s did not show\n", pages[i]);
      return false;
    }
    // The last page installs while it is being shown: the screenshot is of
    // the finished page.
    if (i == 3 && !w.WaitInstallEnded()) {
      std::fprintf(stderr, "wizard_walk: the install did not end on the finished page\n");
      return false;
    }
    Sleep(300);
    Shot(w, dir, pages[i]);
    if (i == 1) {
      // The walk installs into the prefix but starts nothing at the end.
      w.Click("CheckBox2");
      w.Click("CheckBox3");
      NextConfirmingTheFolder(w);
    } else if (i < 3) {
      w.Click("Button1");
    }
  }
  return Finish(w);
}

// The old client as its installer left it (over the walk's own install),
// its window running.
HANDLE StartOldVersion(const std::string& old_client) {
  const std::string caption = std::string(qvr::kCaptionPrefix) + "v2.1.6";
  const std::string folder = e2e::DefaultInstallFolder();
  const std::string exe = folder + "\\" + qvr::kClientExe;
  if (!CopyFileA(old_client.c_str(), exe.c_str(), FALSE)) return nullptr;
  WriteUninstallValue("DisplayVersion", "v2.1.6");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + exe + "\"";
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  for (int i = 0; i < 300 && FindWindowA(qvr::kWindowClass, caption.c_str()) == nullptr; ++i)
    Sleep(50);
  return pi.hProcess;
}

bool WalkUpgrade(const std::string& installer, const std::string& old_client,
                 const std::string& dir) {
  HANDLE old = StartOldVersion(old_client);
  if (old == nullptr) {
    std::fprintf(stderr, "wizard_walk: cannot start the v2.1.6 client\n");
    return false;
  }
  e2e::Installer w(installer, kCaption);
  bool ok = w.started();
  if (ok) {
    w.Click("Button1");
    w.Click("CheckBox2");
    w.Click("CheckBox3");
    NextConfirmingTheFolder(w);
    w.Click("Button1");  // Changes -> Copy Files
    // The shutdown line is bold until its check mark shows; the installer
    // then sleeps 5 seconds with the page as it was last painted.
    bool shutting_down = false;
    for (int i = 0; i < 400 && !shutting_down; ++i) {
      shutting_down = w.Visible("Label9") && !w.Visible("Label10");
      if (!shutting_down) Sleep(25);
    }
    Sleep(1000);
    if (shutting_down && !w.Visible("Label10")) {
      Shot(w, dir, "5-upgrade-shutting-down");
    } else {
      std::fprintf(stderr, "wizard_walk: the shutdown of the old version was not seen\n");
      ok = false;
    }
    ok = w.WaitInstallEnded() && Finish(w) && ok;
  }
  WaitForSingleObject(old, 10000);
  TerminateProcess(old, 0);
  CloseHandle(old);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wizard_walk <screenshot folder> [installer]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string installer =
      argc > 2 ? std::string(argv[2]) : e2e::ProgramFolder() + "\\OrvexSetup.exe";
  if (!WalkFresh(installer, dir)) return 1;
  const std::string old_client = e2e::ProgramFolder() + "\\..\\client-v2.1.6\\QVR20.exe";
  if (GetFileAttributesA(old_client.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("no v2.1.6 client at %s: no upgrade walk\n", old_client.c_str());
    return 0;
  }
  return WalkUpgrade(installer, old_client, dir) ? 0 : 1;
}
