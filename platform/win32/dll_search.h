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

inline void RestrictDllSearchToSystemFolder() {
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
