// First paint: the time from process start to a visible window, painted
// with everything on it, for a program and for its floor (bare_window.exe),
// started alternately in the same run.
//   paint_timer RUNS FLOOR_EXE FLOOR_CAPTION PROGRAM_EXE PROGRAM_CAPTION
// Prints one line per run and RESULT lines: the floor's and the program's
// median times and the median of the per-run ratios.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/stats.h"

namespace {

BOOL CALLBACK ChildPainted(HWND child, LPARAM all_painted) {
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(all_painted) = false;
    return FALSE;
  }
  return TRUE;
}

// Shown, and no part of it or of its visible children waits for WM_PAINT.
bool Painted(HWND window) {
  if (!IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE)) return false;
  bool all_painted = true;
  EnumChildWindows(window, ChildPainted, reinterpret_cast<LPARAM>(&all_painted));
  return all_painted;
}

double PeakWorkingSetMb(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return -1;
  return static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0;
}

// Milliseconds from CreateProcess to the painted window; negative when it
// did not come within 60 s. The program is ended afterwards; `peak_mb` is
// its peak working set up to then.
double TimeFirstPaint(const std::string& exe, const std::string& caption, double* peak_mb = nullptr) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + exe + "\"";
  const double started = bench::NowMs();
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    std::fprintf(stderr, "paint_timer: cannot start %s (%lu)\n", exe.c_str(), GetLastError());
    return -1;
  }
  double elapsed = -1;
  while (bench::NowMs() - started < 60000) {
    HWND window = FindWindowA(nullptr, caption.c_str());
    if (window != nullptr && Painted(window)) {
      elapsed = bench::NowMs() - started;
      break;
    }
    if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  if (peak_mb != nullptr) *peak_mb = PeakWorkingSetMb(pi.hProcess);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Let the window's teardown finish before the next start.
  for (int i = 0; i < 500 && FindWindowA(nullptr, caption.c_str()) != nullptr; ++i) Sleep(10);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: paint_timer RUNS FLOOR_EXE FLOOR_CAPTION PROGRAM_EXE PROGRAM_CAPTION\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<double> floors, programs, ratios, floor_peaks;
  // One unmeasured start of each warms the file cache and the Wine server.
  TimeFirstPaint(argv[2], argv[3]);
  TimeFirstPaint(argv[4], argv[5]);
  for (int run = 0; run < runs; ++run) {
    double floor_ms, program_ms, floor_peak_mb = -1;
    if (run % 2 == 0) {
      floor_ms = TimeFirstPaint(argv[2], argv[3], &floor_peak_mb);
      program_ms = TimeFirstPaint(argv[4], argv[5]);
    } else {
      program_ms = TimeFirstPaint(argv[4], argv[5]);
      floor_ms = TimeFirstPaint(argv[2], argv[3], &floor_peak_mb);
    }
    if (floor_peak_mb > 0) floor_peaks.push_back(floor_peak_mb);
    std::printf("run %d: floor %.1f ms, program %.1f ms\n", run + 1, floor_ms, program_ms);
    if (floor_ms <= 0 || program_ms <= 0) return 1;
    floors.push_back(floor_ms);
    programs.push_back(program_ms);
    ratios.push_back(program_ms / floor_ms);
  }
  bench::Result("floor_ms", bench::Median(floors));
  bench::Result("program_ms", bench::Median(programs));
  bench::Result("ratio", bench::Median(ratios));
  // The floor's peak working set: what any windowed program costs here.
  bench::Result("floor_peak_working_set_mb", floor_peaks.empty() ? -1 : bench::Median(floor_peaks));
  return 0;
}
