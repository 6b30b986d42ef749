#include "client/windows/elevation.h"

#include <shellapi.h>

#include <string>

#include "client/windows/paths.h"
#include "client/windows/wide_text.h"
#include "platform/win32/owned.h"

namespace qvr {
namespace {

using platform::win32::UniqueHandle;

struct Waiter {
  UniqueHandle process;
  HWND window;
  UINT ended;
};

// Waits on its own thread, so that the window stays responsive while the
// dialog is open in the other process.
DWORD WINAPI WaitForEnd(LPVOID param) {
  Waiter* waiter = static_cast<Waiter*>(param);
  ::WaitForSingleObject(waiter->process.Get(), INFINITE);
  DWORD exit_code = 1;
  if (!::GetExitCodeProcess(waiter->process.Get(), &exit_code)) exit_code = 1;
  ::PostMessageA(waiter->window, waiter->ended, exit_code, 0);
  delete waiter;
  return 0;
}

}  // namespace

bool StartElevated(HWND window, const char* switch_name, UINT ended) {
  // The program's own full path, never a name looked up elsewhere.
  const std::wstring exe = OwnExePathWide();
  if (exe.empty()) return false;
  const std::wstring parameters = WidenUtf8(switch_name);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = window;
  info.lpVerb = L"runas";
  info.lpFile = exe.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info)) return false;
  UniqueHandle process(info.hProcess);
  if (!process) return false;
  auto* waiter = new Waiter{std::move(process), window, ended};
  UniqueHandle thread(::CreateThread(nullptr, 0, WaitForEnd, waiter, 0, nullptr));
  if (!thread) {
    // The process runs all the same; the window learns of what it changed
    // from the settings key's watch.
    delete waiter;
  }
  return true;
}

}  // namespace qvr
