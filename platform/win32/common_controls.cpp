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

Library g_library;
INIT_ONCE g_loaded = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK Load(PINIT_ONCE, PVOID, PVOID*) {
  HMODULE module = ::LoadLibraryA("comctl32.dll");
  if (module == nullptr) return TRUE;
  g_library.init = Find<decltype(g_library.init)>(module, "InitCommonControlsEx", 0);
  g_library.set_subclass = Find<decltype(g_library.set_subclass)>(module, "SetWindowSubclass", 410);
  g_library.remove_subclass = Find<decltype(g_library.remove_subclass)>(module, "RemoveWindowSubclass", 412);
  g_library.def_subclass = Find<decltype(g_library.def_subclass)>(module, "DefSubclassProc", 413);
  return TRUE;
}

// Loaded once and never unloaded: the controls' window classes live in it.
// The system's one-time initialisation rather than a guarded local static:
// the guard would bring the C++ library's threading support (and with it
// the unwinder) into the client, which is built without either.
const Library& Get() {
  ::InitOnceExecuteOnce(&g_loaded, Load, nullptr, nullptr);
  return g_library;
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
