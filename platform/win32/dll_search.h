// A setup program is typically run from a download folder, where anyone can
// drop a DLL; Windows looks for the DLLs a program loads in the program's own
// folder first. Called first thing in WinMain, this leaves only the system
// folder to look in for every DLL loaded from then on. The DLLs the program
// imports statically are loaded before WinMain runs: they must all be known
// system DLLs, which Windows never takes from the program's folder.
// Header only, so that the client can use it without the platform library.
#pragma once

#include <windows.h>

namespace platform::win32 {

// DLLs that system DLLs load on demand ("delay-loaded") when the program
// draws its window: Wine resolves such loads with the old search order, the
// program's folder first, whatever the restriction says. Loaded here by their
// full path in the system folder, so that a later load by name finds them
// already loaded. (uxtheme.dll takes msimg32.dll when a themed control is
// drawn.)
inline constexpr const char* kDelayLoadedBySystemDlls[] = {"msimg32.dll"};

inline void LoadFromSystemFolder(const char* name) {
  char path[MAX_PATH];
  const UINT n = GetSystemDirectoryA(path, MAX_PATH);
  if (n == 0 || n + 1 + lstrlenA(name) >= MAX_PATH) return;
  path[n] = '\\';
  lstrcpyA(path + n + 1, name);
  (void)LoadLibraryA(path);  // kept for the life of the process
}

inline void RestrictDllSearchToSystemFolder() {
  for (const char* name : kDelayLoadedBySystemDlls) LoadFromSystemFolder(name);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return;
  // Looked up at run time: Windows before 8 has it only with KB2533623.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  const auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (set_default != nullptr && set_default(kSearchSystem32)) return;
  // Older systems: at least the current folder is taken out of the search.
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);
  const auto set_directory = reinterpret_cast<SetDllDirectoryFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryA")));
  if (set_directory != nullptr) set_directory("");
}

}  // namespace platform::win32
