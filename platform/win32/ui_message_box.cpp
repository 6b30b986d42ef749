// Message boxes: the system's own box, with one addition. A system Yes/No box
// ignores Esc (Windows closes a box by Esc only when it has a Cancel button,
// or OK alone), while the toolkit's confirmation dialog answers Esc with No.
// For a box that asks for that, a hook on this thread, installed only around
// the one MessageBoxA call, subclasses the box when it is created and turns
// the command Esc sends it (WM_COMMAND IDCANCEL) into a press of No. The box
// keeps the system's look, texts, icon and default button.
#include "platform/win32/win32_ui.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "platform/win32/common_controls.h"

namespace platform::win32 {
namespace {

// The hook of the box being shown on this thread, until the box exists.
thread_local HHOOK t_escape_hook = nullptr;

constexpr UINT_PTR kEscapeSubclassId = 0x5156;  // "QV"

// Named CALLBACK functions, not lambdas: on x86 the system calls them as
// stdcall.
LRESULT CALLBACK EscapeAnswersNoProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
    // As if No had been clicked.
    wparam = MAKEWPARAM(IDNO, BN_CLICKED);
    lparam = reinterpret_cast<LPARAM>(::GetDlgItem(box, IDNO));
  } else if (message == WM_NCDESTROY) {
    comctl::RemoveWindowSubclass(box, &EscapeAnswersNoProc, kEscapeSubclassId);
  }
  return comctl::DefSubclassProc(box, message, wparam, lparam);
}

// The first dialog window this thread creates while the hook is in is the
// box: MessageBoxA creates it before its modal loop runs anything else.
LRESULT CALLBACK WatchForTheBox(int code, WPARAM wparam, LPARAM lparam) {
  const HHOOK hook = t_escape_hook;
  if (code == HCBT_CREATEWND) {
    HWND window = reinterpret_cast<HWND>(wparam);
    char name[16] = {};
    if (::GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, "#32770") == 0) {
      comctl::SetWindowSubclass(window, &EscapeAnswersNoProc, kEscapeSubclassId, 0);
      ::UnhookWindowsHookEx(hook);
      t_escape_hook = nullptr;
    }
  }
  return ::CallNextHookEx(hook, code, wparam, lparam);
}

// The hook for the length of one MessageBoxA call.
class EscapeAnswersNo {
 public:
  EscapeAnswersNo() {
    // One box at a time per thread: a box shown from inside another's modal
    // loop comes after the first box took the hook out.
    if (t_escape_hook == nullptr)
      t_escape_hook = ::SetWindowsHookExA(WH_CBT, &WatchForTheBox, nullptr,
                                          ::GetCurrentThreadId());
  }
  ~EscapeAnswersNo() {
    // Still in when the box could not be created.
    if (t_escape_hook != nullptr) {
      ::UnhookWindowsHookEx(t_escape_hook);
      t_escape_hook = nullptr;
    }
  }
  EscapeAnswersNo(const EscapeAnswersNo&) = delete;
  EscapeAnswersNo& operator=(const EscapeAnswersNo&) = delete;
};

}  // namespace

int Win32Ui::MessageBox(WidgetId owner, std::string_view text, std::string_view caption,
                        std::uint32_t flags) {
  // The loop is ending: a box now would only flash (or, where the modal loop
  // misses the quit, hang the shut-down).
  if (quit_requested_) return id::kNone;
  const std::string t(text), c(caption);
  const bool escape_answers_no =
      (flags & mb::kEscapeAnswersNo) != 0 && (flags & mb::kTypeMask) == mb::kYesNo;
  const UINT system_flags = flags & ~mb::kEscapeAnswersNo;
  if (!escape_answers_no) return ::MessageBoxA(WindowOf(owner), t.c_str(), c.c_str(), system_flags);
  EscapeAnswersNo hook;
  return ::MessageBoxA(WindowOf(owner), t.c_str(), c.c_str(), system_flags);
}

}  // namespace platform::win32
