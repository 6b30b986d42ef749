#include "platform/win32/ui_classes.h"

#include <commctrl.h>

#include "platform/win32/common_controls.h"

namespace platform::win32 {
namespace {

bool Register(const char* name, WNDPROC proc, HINSTANCE instance, bool painted = true) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  // A window that is never seen paints nothing, not even its background.
  wc.hbrBackground = painted ? reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1) : nullptr;
  wc.lpszClassName = name;
  // The icon of the program (resource 1, or MAINICON as the form toolkit
  // names it) shows in the task switcher; none is fine.
  wc.hIcon = ::LoadIconA(instance, "MAINICON");
  return ::RegisterClassExA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

bool RegisterUiClasses(WNDPROC proc) {
  static const bool registered = [proc] {
    (void)comctl::InitCommonControls(ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES);
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    return Register(kFormClass, proc, instance) && Register(kPageControlClass, proc, instance) &&
           Register(kPageClass, proc, instance);
  }();
  return registered;
}

bool RegisterApplicationClass(WNDPROC proc) {
  static const bool registered =
      Register(kApplicationClass, proc, ::GetModuleHandleA(nullptr), /*painted=*/false);
  return registered;
}

}  // namespace platform::win32
