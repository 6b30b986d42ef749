// The install itself, walked like a person would: the time from Next on the
// last page before Copy Files (Changes) until Finish is enabled, for a fresh
// install and for an upgrade over a running v2.1.6 client window (reported
// beyond the sequence's fixed 5-second pause), alternately in the same run;
// and the installer's peak working set from its start to the finished page.
//   walk_timer RUNS INSTALLER_EXE OLD_CLIENT_EXE
// Prints one line per run and RESULT lines. Changes the machine like the
// end-to-end tests do (default folder, uninstall entry, program group) and
// removes it all again.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/stats.h"
#include "client/contract.h"
#include "tests/e2e/automation.h"

namespace {

constexpr double kUpgradePauseMs = 5000;  // the sequence's fixed pause after the shutdown

void WriteUninstallValue(const char* name, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, qvr::kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// v2.1.6 installed and its window running; the process handle, or null.
HANDLE StartOldVersion(const std::string& old_client) {
  const std::string folder = e2e::DefaultInstallFolder();
  const std::string exe = folder + "\\" + qvr::kClientExe;
  CreateDirectoryA(folder.c_str(), nullptr);
  if (!CopyFileA(old_client.c_str(), exe.c_str(), FALSE)) return nullptr;
  WriteUninstallValue("DisplayVersion", "v2.1.6");
  WriteUninstallValue("DisplayIcon", exe);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + exe + "\"";
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  const std::string caption = std::string(qvr::kCaptionPrefix) + "v2.1.6";
  for (int i = 0; i < 300 && FindWindowA(qvr::kWindowClass, caption.c_str()) == nullptr; ++i)
    Sleep(50);
  return pi.hProcess;
}

struct Walk {
  double next_to_finish_ms = -1;
  double peak_working_set_mb = -1;
};

Walk WalkOnce(const std::string& installer, bool upgrade) {
  Walk result;
  e2e::Installer w(installer, "Installing Orvex QVR v2.2.1");
  if (!w.started()) return result;
  w.Click("Button1");    // Introduction -> Installer Setup
  w.Click("CheckBox2");  // start nothing at the end
  w.Click("CheckBox3");
  w.Click("Button1");  // -> Changes
  if (upgrade)
    if (HWND question = w.WaitDialog("Orvex QVR Installer", 5000))
      e2e::Installer::Press(question, IDYES);
  if (!w.WaitVisible("TabSheet4", true)) return result;
  const double started = bench::NowMs();
  PostMessageA(w.Control("Button1"), BM_CLICK, 0, 0);
  // Polled without touching the installer's window: any message sent to it
  // would wait for the install, which runs inside the click.
  HWND finish = w.Control("Button1");
  while (bench::NowMs() - started < 120000) {
    if (IsWindowEnabled(finish) && IsWindowVisible(w.Control("Label8"))) {
      result.next_to_finish_ms = bench::NowMs() - started;
      break;
    }
    Sleep(1);
  }
  if (!w.WaitInstallEnded(5000)) return Walk{};
  if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                   w.process_id())) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process, &counters, sizeof counters))
      result.peak_working_set_mb = static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0;
    CloseHandle(process);
  }
  w.Click("Button1");  // Finish
  w.WaitExit();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: walk_timer RUNS INSTALLER_EXE OLD_CLIENT_EXE\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<double> fresh, upgrade, peaks;
  for (int run = 0; run < runs; ++run) {
    for (int step = 0; step < 2; ++step) {
      const bool is_upgrade = (run + step) % 2 == 1;
      e2e::RemoveInstallation();
      HANDLE old_client = nullptr;
      if (is_upgrade && (old_client = StartOldVersion(argv[3])) == nullptr) {
        std::fprintf(stderr, "walk_timer: cannot start the v2.1.6 client\n");
        return 1;
      }
      const Walk walk = WalkOnce(argv[2], is_upgrade);
      if (old_client != nullptr) {
        WaitForSingleObject(old_client, 10000);
        CloseHandle(old_client);
      }
      if (walk.next_to_finish_ms < 0) {
        std::fprintf(stderr, "walk_timer: the %s install did not end on the finished page\n",
                     is_upgrade ? "upgrade" : "fresh");
        e2e::RemoveInstallation();
        return 1;
      }
      std::printf("run %d %s: Next to Finish %.1f ms, peak working set %.2f MB\n", run + 1,
                  is_upgrade ? "upgrade" : "fresh", walk.next_to_finish_ms,
                  walk.peak_working_set_mb);
      (is_upgrade ? upgrade : fresh).push_back(walk.next_to_finish_ms);
      if (walk.peak_working_set_mb > 0) peaks.push_back(walk.peak_working_set_mb);
    }
  }
  e2e::RemoveInstallation();
  bench::Result("fresh_ms", bench::Median(fresh));
  bench::Result("upgrade_beyond_pause_ms", bench::Median(upgrade) - kUpgradePauseMs);
  bench::Result("peak_working_set_mb", peaks.empty() ? -1 : bench::Median(peaks));
  return 0;
}
