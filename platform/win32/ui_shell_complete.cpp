#include "platform/win32/ui_shell_complete.h"

namespace platform::win32 {
namespace {

constexpr DWORD kFileSystemDirectories = 0x00000020;  // SHACF_FILESYS_DIRS

using ShAutoCompleteFn = HRESULT(WINAPI*)(HWND, DWORD);

ShAutoCompleteFn Resolve() {
  // Looked up at run time so the program imports nothing beyond the core
  // system libraries. The library is never unloaded on purpose: the
  // auto-complete object it attaches lives on inside the edit after this
  // call, and unloading its code under it would crash the edit later.
  static const ShAutoCompleteFn fn = [] {
    HMODULE shlwapi = ::LoadLibraryA("shlwapi.dll");
    return shlwapi ? reinterpret_cast<ShAutoCompleteFn>(
                         reinterpret_cast<void*>(::GetProcAddress(shlwapi, "SHAutoComplete")))
                   : nullptr;
  }();
  return fn;
}

}  // namespace

void EnableFolderSuggestions(HWND edit) {
  if (ShAutoCompleteFn fn = Resolve()) fn(edit, kFileSystemDirectories);
}

}  // namespace platform::win32
