#include "platform/win32/common_controls.h"

namespace platform::win32::comctl {
namespace {

struct Library {
  decltype(&::InitCommonControlsEx) init = nullptr;
  decltype(&::SetWindowSubclass) set_subclass = nullptr;
  decltype(&::RemoveWindowSubclass) remove_subclass = nullptr;
  decltype(&::DefSubclassProc) def_subclass = nullptr;
};

template <class Fn>
Fn Find(HMODULE module, const char* name, WORD ordinal) {
  FARPROC proc = ::GetProcAddress(module, name);
  // Version 5.80 exports the subclass calls by number only.
  if (proc == nullptr && ordinal != 0) proc = ::GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

// Loaded once and never unloaded: the controls' window classes live in it.
const Library& Get() {
  static const Library library = [] {
    Library l;
    HMODULE module = ::LoadLibraryA("comctl32.dll");
    if (module == nullptr) return l;
    l.init = Find<decltype(l.init)>(module, "InitCommonControlsEx", 0);
    l.set_subclass = Find<decltype(l.set_subclass)>(module, "SetWindowSubclass", 410);
    l.remove_subclass = Find<decltype(l.remove_subclass)>(module, "RemoveWindowSubclass", 412);
    l.def_subclass = Find<decltype(l.def_subclass)>(module, "DefSubclassProc", 413);
    return l;
  }();
  return library;
}

}  // namespace

bool InitCommonControls(DWORD classes) {
  INITCOMMONCONTROLSEX icc{sizeof icc, classes};
  return Get().init != nullptr && Get().init(&icc);
}

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
  return Get().set_subclass != nullptr && Get().set_subclass(window, proc, id, data);
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
  return Get().remove_subclass != nullptr && Get().remove_subclass(window, proc, id);
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Without the library no window is subclassed: the class's own procedure
  // is the default.
  if (Get().def_subclass == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
  return Get().def_subclass(window, message, wparam, lparam);
}

}  // namespace platform::win32::comctl
