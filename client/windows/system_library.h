// System DLLs that are not on the KnownDLLs list (winhttp, crypt32) are never
// imported by name: a DLL of that name planted beside the client would be
// loaded instead. They are loaded at run time from the system folder only.
#pragma once

#include "platform/win32/windows_api.h"

#include "platform/unique_handle.h"

namespace qvr {

struct ModuleTraits {
  static HMODULE Invalid() { return nullptr; }
  static bool IsValid(HMODULE m) { return m != nullptr; }
  static void Close(HMODULE m) { ::FreeLibrary(m); }
};
using UniqueModule = platform::Unique<HMODULE, ModuleTraits>;

// Loads `name` (e.g. "winhttp.dll") from the system folder; empty when it
// cannot be loaded from there.
UniqueModule LoadSystemLibrary(const char* name);

// The address of an export, cast to the function type it has.
template <class F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace qvr
