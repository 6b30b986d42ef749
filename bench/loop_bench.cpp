// The service's update loop over many cycles: its working set and handle
// count after the 10th cycle and after the last, so that growth per cycle
// shows. The loop, the cycle, the transport and the watches are the client's
// own code, run as the service runs them (its context, its proxy source);
// this program only asks for the next cycle as soon as one ends, where the
// service would wait for its interval, an edit or a new address.
//   loop_bench CYCLES PORT ADDRESS_FILE
// PORT is the dyndns2 test server's on 127.0.0.1, ADDRESS_FILE the file its
// check-IP answer is read from: each cycle finds a new address, so each one
// checks, updates, and keeps its state and a log line. Uses the settings
// key of the prefix it runs in and removes what it wrote. Prints RESULT
// lines; figures, never a verdict.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/stats.h"
#include "client/contract.h"
#include "client/windows/paths.h"
#include "client/windows/secret_store.h"
#include "client/windows/update_loop.h"
#include "platform/win32/owned.h"

namespace {

constexpr UINT kCycleDone = WM_APP + 1;
constexpr const char* kWritten[] = {
    "Server",      "HostName", "UserName",       "Password",   "CheckIPUrl", "Interval",
    "LastAddress", "Blocked",  "BlockedFor",     "RetryAfter", "Failures",   "CurrentAddress",
    "LastResult",  "LastResultTime"};

void SetString(HKEY key, const char* name, const std::string& value) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
}

bool WriteFileText(const std::string& path, const std::string& text) {
  platform::win32::UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

struct Footprint {
  double working_set_kb = 0;
  double private_kb = 0;
  DWORD handles = 0;         // as the system counts them
  DWORD handles_probed = 0;  // the handle values that answer, counted one by one
};

// Wine's GetProcessHandleCount reports 0 whatever is open; a handle value
// that the system answers for is an open handle, so count those instead.
// Handle values are multiples of 4, handed out from the bottom up.
DWORD ProbeHandles() {
  DWORD open = 0;
  for (ULONG_PTR value = 4; value < 0x40000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
  }
  return open;
}

Footprint Measure() {
  Footprint f;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    f.working_set_kb = static_cast<double>(counters.WorkingSetSize) / 1024.0;
    f.private_kb = static_cast<double>(counters.PagefileUsage) / 1024.0;
  }
  GetProcessHandleCount(GetCurrentProcess(), &f.handles);
  f.handles_probed = ProbeHandles();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: loop_bench CYCLES PORT ADDRESS_FILE\n");
    return 2;
  }
  const int cycles = std::atoi(argv[1]);
  const std::string port = argv[2];
  const std::string address_file = argv[3];
  if (cycles < 10) return 2;

  HKEY raw = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, qvr::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &raw, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot write the settings key\n");
    return 1;
  }
  const platform::win32::UniqueHkey key(raw);
  for (const char* name : kWritten) RegDeleteValueA(key.Get(), name);
  RegDeleteKeyA(key.Get(), qvr::kSecretSubkey);  // where the first cycle moves the password
  SetString(key.Get(), "Server", "127.0.0.1:" + port);
  SetString(key.Get(), "CheckIPUrl", "http://127.0.0.1:" + port + "/checkip");
  SetString(key.Get(), "HostName", "home.example.org");
  SetString(key.Get(), "UserName", "bench");
  SetString(key.Get(), "Password", "bench password");
  const std::string log = qvr::InOwnFolder(qvr::kEventLogFile);
  DeleteFileA(log.c_str());

  // The loop reports each cycle to a window, as it does to the client's.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QvrLoopBench";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);

  const auto address = [](int cycle) { return "84.17." + std::to_string(cycle / 250 + 2) + "." +
                                              std::to_string(cycle % 250 + 1); };
  WriteFileText(address_file, address(0));
  qvr::UpdateLoop loop(qvr::CycleContext{false, true}, window, kCycleDone);
  if (!window || !loop.Start()) {
    std::fprintf(stderr, "cannot start the loop\n");
    return 1;
  }
  Footprint after10, after_last;
  std::vector<double> cycle_ms;
  int failed = 0;
  double started = bench::NowMs();
  MSG msg;
  for (int cycle = 1; cycle <= cycles && GetMessageA(&msg, nullptr, 0, 0) > 0;) {
    if (msg.message != kCycleDone) {
      DispatchMessageA(&msg);
      continue;
    }
    cycle_ms.push_back(bench::NowMs() - started);
    if (static_cast<qvr::CycleResult>(msg.wParam) != qvr::CycleResult::kDone) ++failed;
    if (cycle == 10) after10 = Measure();
    if (cycle == cycles) after_last = Measure();
    WriteFileText(address_file, address(cycle));
    ++cycle;
    started = bench::NowMs();
    loop.WakeNow();
  }
  loop.Stop(5000);
  DestroyWindow(window);
  for (const char* name : kWritten) RegDeleteValueA(key.Get(), name);
  RegDeleteKeyA(key.Get(), qvr::kSecretSubkey);  // where the first cycle moves the password
  DeleteFileA(log.c_str());

  std::printf("cycles %d, not done %d\n", static_cast<int>(cycle_ms.size()), failed);
  bench::Result("loop.cycles", static_cast<double>(cycle_ms.size()));
  bench::Result("loop.not_done", failed);
  bench::Result("loop.cycle_ms", bench::Median(cycle_ms));
  bench::Result("loop.ws10_kb", after10.working_set_kb);
  bench::Result("loop.ws_last_kb", after_last.working_set_kb);
  bench::Result("loop.private10_kb", after10.private_kb);
  bench::Result("loop.private_last_kb", after_last.private_kb);
  bench::Result("loop.handles10", after10.handles);
  bench::Result("loop.handles_last", after_last.handles);
  bench::Result("loop.handles_probed10", after10.handles_probed);
  bench::Result("loop.handles_probed_last", after_last.handles_probed);
  return failed == 0 && static_cast<int>(cycle_ms.size()) == cycles ? 0 : 1;
}
