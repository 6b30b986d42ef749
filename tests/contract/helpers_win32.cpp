/*
 * Windows side of the contract helpers, built on real Win32 windows, threads and file handles. An
 * answering window's procedure reads its script through GWLP_USERDATA. A hung window lives on its
 * own thread, which never pumps messages. The browse and box answers each start a thread that
 * waits for a dialog of this process and posts a click or key to it. Their destructors join that
 * thread, so the caller must keep them until the dialog has returned.
 */
#include "platform/win32/windows_api.h"

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/owned.h"
#include "tests/contract/helpers.h"
#include "tests/support/process_dialog.h"

namespace contract {
namespace {

// ScriptedProc reads this through the window's user data. It lives inside the AnsweringWindow, so
// it outlives the window.
struct WindowScript {
  UINT close_message = 0;
  LRESULT answer = 0;
};

// Messages that arrive before the user data is set, during CreateWindowExA, go to the default
// procedure, as does every message below WM_USER. The answer is read before DestroyWindow, so the
// close message returns the same value as the others.
LRESULT CALLBACK ScriptedProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto* script = reinterpret_cast<const WindowScript*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (script != nullptr && message >= WM_USER) {
    const LRESULT answer = script->answer;
    if (message == script->close_message) DestroyWindow(hwnd);
    return answer;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Returns false when RegisterClassA fails, for example for a class name already registered in this
// module. Callers then skip unregistering.
bool Register(const std::string& class_name, WNDPROC proc) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = class_name.c_str();
  return RegisterClassA(&wc) != 0;
}

// A hidden top-level window: FindWindow sees it, the desktop does not.
HWND CreateTopLevel(const std::string& class_name, const std::string& caption) {
  return CreateWindowExA(0, class_name.c_str(), caption.c_str(), WS_OVERLAPPEDWINDOW, 0, 0,
                         100, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

class AnsweringWindow : public TestWindow {
 public:
  AnsweringWindow(const std::string& class_name, const std::string& caption,
                  std::uint32_t close_message, std::intptr_t answer)
      : class_name_(class_name) {
    script_.close_message = close_message;
    script_.answer = answer;
    registered_ = Register(class_name_, ScriptedProc);
    hwnd_ = CreateTopLevel(class_name_, caption);
    if (hwnd_ != nullptr) SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&script_));
  }
  ~AnsweringWindow() override {
    // IsWindow is checked because the window may already have destroyed itself on the close
    // message. The window goes before the class, since a class cannot be unregistered while
    // windows of it exist.
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    if (registered_) UnregisterClassA(class_name_.c_str(), GetModuleHandleA(nullptr));
  }
  platform::Handle handle() const override { return reinterpret_cast<platform::Handle>(hwnd_); }

 private:
  std::string class_name_;
  WindowScript script_;
  bool registered_ = false;
  HWND hwnd_ = nullptr;
};

// The window's thread makes it and then waits without taking messages, as a
// hung program does.
class HungWindow : public TestWindow {
 public:
  HungWindow(const std::string& class_name, const std::string& caption)
      : class_name_(class_name),
        ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // The window is created on this thread, so its owner is a thread that never retrieves
    // messages. hwnd_ is atomic because handle() reads it from the test thread.
    thread_ = std::thread([this, caption] {
      const bool registered = Register(class_name_, DefWindowProcA);
      HWND hwnd = CreateTopLevel(class_name_, caption);
      hwnd_ = reinterpret_cast<platform::Handle>(hwnd);
      SetEvent(ready_.Get());
      WaitForSingleObject(release_.Get(), INFINITE);
      // DestroyWindow has to run on the thread that created the window.
      if (hwnd != nullptr) DestroyWindow(hwnd);
      if (registered) UnregisterClassA(class_name_.c_str(), GetModuleHandleA(nullptr));
    });
    // Waits at most ten seconds. If the thread has not signalled by then, handle() can still read
    // 0.
    WaitForSingleObject(ready_.Get(), 10000);
  }
  ~HungWindow() override {
    // Releasing first lets the thread leave its infinite wait; without it, the join would never
    // return.
    SetEvent(release_.Get());
    thread_.join();
  }
  platform::Handle handle() const override { return hwnd_; }

 private:
  std::string class_name_;
  platform::win32::UniqueHandle ready_;
  platform::win32::UniqueHandle release_;
  std::atomic<platform::Handle> hwnd_{0};
  std::thread thread_;
};

// Waits for the browser of this process and presses OK or Cancel, as a person
// would (PostMessage: a sent click would block inside the dialog's loop).
class Win32BrowseAnswer : public BrowseAnswer {
 public:
  explicit Win32BrowseAnswer(bool accept) {
    thread_ = std::thread([accept] {
      HWND dialog = test_support::WaitForProcessDialog(GetCurrentProcessId(), nullptr, 10000);
      // A null result means no dialog turned up within the 10000 ms given. The thread then ends,
      // and the destructor's join returns.
      if (dialog == nullptr) return;
      Sleep(300);  // let the browser select its start folder
      HWND button = GetDlgItem(dialog, accept ? IDOK : IDCANCEL);
      PostMessageA(button, BM_CLICK, 0, 0);
    });
  }
  // The join makes the caller wait until the click is posted. Dropping the object before the
  // browser opens makes it wait out the whole ten-second search.
  ~Win32BrowseAnswer() override { thread_.join(); }

 private:
  std::thread thread_;
};

// Waits for the message box of this process and presses one of its buttons
// (BM_CLICK on it) or Esc at its focused button, as a person would.
class Win32BoxAnswer : public BoxAnswer {
 public:
  explicit Win32BoxAnswer(int button) {
    thread_ = std::thread([button] {
      HWND box = test_support::WaitForProcessDialog(GetCurrentProcessId(), nullptr, 10000);
      if (box == nullptr) return;
      if (button != kEscapeKey) {
        HWND pressed = GetDlgItem(box, button);
        EXPECT_NE(nullptr, pressed) << "the box has no button " << button;
        PostMessageA(pressed, BM_CLICK, 0, 0);
        return;
      }
      // Esc is posted as a key down and a key up to the first child of class Button that the box
      // has.
      HWND focus = FindWindowExA(box, nullptr, "Button", nullptr);
      PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
      PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    });
  }
  ~Win32BoxAnswer() override { thread_.join(); }

 private:
  std::thread thread_;
};

}  // namespace

std::unique_ptr<BoxAnswer> AnswerNextBox(Env&, int button) {
  return std::make_unique<Win32BoxAnswer>(button);
}

std::unique_ptr<TestWindow> MakeAnsweringWindow(Env&, const std::string& class_name,
                                                const std::string& caption,
                                                std::uint32_t close_message,
                                                std::intptr_t answer) {
  return std::make_unique<AnsweringWindow>(class_name, caption, close_message, answer);
}

std::unique_ptr<TestWindow> MakeHungWindow(Env&, const std::string& class_name,
                                           const std::string& caption) {
  return std::make_unique<HungWindow>(class_name, caption);
}

std::string HelperProgram(Env&) {
  char path[MAX_PATH] = {};
  // The result is the directory of the test executable plus the helper's file name, so the helper
  // must sit beside the test binary. If no backslash is found, npos + 1 wraps to 0 and only the
  // bare file name is returned.
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  dir.resize(dir.find_last_of('\\') + 1);
  return dir + "qvr_test_service.exe";
}

namespace {
// Sharing rules hold between handles as they do between processes, so a
// handle of this process stands in for the other program.
class Win32HeldFile : public HeldFile {
 public:
  // With share mode 0, every other open of the file fails while this handle is open, from this
  // process or any other. OPEN_EXISTING makes a missing file an error, which is reported with its
  // path and GetLastError.
  explicit Win32HeldFile(const std::string& path)
      : file_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_TRUE(file_) << path << " error " << GetLastError();
  }

 private:
  platform::win32::UniqueHandle file_;
};
}  // namespace

std::unique_ptr<HeldFile> HoldFile(Env&, const std::string& path) {
  return std::make_unique<Win32HeldFile>(path);
}

// The start folder is not used on Windows: OK accepts whatever the browser has selected.
std::unique_ptr<BrowseAnswer> AnswerNextBrowse(Env&, bool accept, const std::string&) {
  return std::make_unique<Win32BrowseAnswer>(accept);
}

}  // namespace contract
