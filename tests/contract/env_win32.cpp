/*
 * Backs the contract tests with the real Win32 platform. Every env shares one Win32Platform, which
 * it installs as Current(). Each Win32Env makes its scratch folder and HKCU key on first request
 * and deletes both when it is destroyed. Simulated input is posted to the widget's native window.
 */
#include "platform/win32/windows_api.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_platform.h"
#include "tests/contract/contract_env.h"
#include "tests/support/drop_files.h"

namespace contract {
namespace {

platform::win32::Win32Platform& RealPlatform() {
  static platform::win32::Win32Platform real;  // one per process, like the program
  return real;
}

// Deletes depth first and removes the folder itself last. Files have their attributes reset before
// deletion, so read-only files can go too. Failures are ignored.
void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      // The listing includes the folder itself and its parent; recursing into them would climb out
      // of the tree.
      if (name == "." || name == "..") continue;
      const std::string path = dir + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveDirectoryA(dir.c_str());
}

class Win32Env : public Env {
 public:
  Win32Env() {
    platform::SetCurrent(&RealPlatform());
    // The process id keeps concurrent test processes apart, and the counter keeps envs within one
    // process apart: process 4120's second env gets suffix 4120-2.
    static int counter = 0;
    suffix_ = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  }
  ~Win32Env() override {
    if (!dir_.empty()) RemoveTree(dir_);
    if (!key_.empty()) RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
  }
  platform::Platform& platform() override { return RealPlatform(); }
  std::string scratch_dir() override {
    if (dir_.empty()) {
      char temp[MAX_PATH];
      DWORD n = GetTempPathA(MAX_PATH, temp);
      // n is the length without the NUL. The path's trailing backslash is dropped so that the
      // scratch folder name has none.
      std::string base(temp, n);
      if (!base.empty() && base.back() == '\\') base.pop_back();
      dir_ = base + "\\qvr-contract-" + suffix_;
      CreateDirectoryA(dir_.c_str(), nullptr);
    }
    return dir_;
  }
  std::string scratch_key() override {
    if (key_.empty()) key_ = "Software\\QvrContractTest\\" + suffix_;
    return key_;
  }
  void ClickWidget(platform::WidgetId widget) override { Post(widget, BM_CLICK); }
  void RequestClose(platform::WidgetId form) override { Post(form, WM_CLOSE); }
  void DropFiles(platform::WidgetId widget, const std::vector<std::string>& paths) override {
    // The receiver releases the block (DragFinish), as after a real drop.
    const std::vector<unsigned char> block = test_support::DropFilesBlock(paths);
    // The memory is moveable because WM_DROPFILES hands the receiver a global memory handle.
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE, block.size());
    if (drop == nullptr) return;
    std::memcpy(GlobalLock(drop), block.data(), block.size());
    GlobalUnlock(drop);
    const platform::Handle h = RealPlatform().ui().NativeHandle(widget);
    // If the post fails, no receiver will release the block, so it is freed here.
    if (!PostMessageA(reinterpret_cast<HWND>(h), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
      GlobalFree(drop);
  }
  void PressKey(platform::WidgetId focus, int key, bool alt) override {
    HWND to = reinterpret_cast<HWND>(RealPlatform().ui().NativeHandle(focus));
    // Repeat count 1; with Alt, the context bit real input sets.
    const LPARAM context = alt ? (1 | (1L << 29)) : 1;
    if (!alt) {
      PostMessageA(to, WM_KEYDOWN, static_cast<WPARAM>(key), context);
    } else if (key >= 'A' && key <= 'Z') {
      // A mnemonic arrives as the lowercase letter: 'F' is sent as 'f'.
      PostMessageA(to, WM_SYSCHAR, static_cast<WPARAM>(key - 'A' + 'a'), context);
    } else {
      PostMessageA(to, WM_SYSKEYDOWN, static_cast<WPARAM>(key), context);
    }
  }

 private:
  // Posted, not sent: a click that opens a modal box must not block the test.
  static void Post(platform::WidgetId widget, UINT message) {
    const platform::Handle h = RealPlatform().ui().NativeHandle(widget);
    PostMessageA(reinterpret_cast<HWND>(h), message, 0, 0);
  }

  // dir_ and key_ stay empty until first asked for, so the destructor removes only what was
  // actually made.
  std::string suffix_, dir_, key_;
};

}  // namespace

std::unique_ptr<Env> MakeEnv() { return std::make_unique<Win32Env>(); }

void SeedProbeResource(Env&) {}  // built in: probe.rc

}  // namespace contract
