// A DLL planted under the name of a DLL the installer loads: when anything
// loads it, it leaves "<its own path>.loaded" holding the path of the program
// that did. It exports nothing, so a program that took it would fail soon
// after; the test only looks for the mark.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char dll[MAX_PATH + 8] = {};
  char program[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(self, dll, MAX_PATH);
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  lstrcpyA(dll + n, ".loaded");
  HANDLE mark = CreateFileA(dll, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mark != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(mark, program, lstrlenA(program), &written, nullptr);
    WriteFile(mark, "\r\n", 2, &written, nullptr);
    CloseHandle(mark);
  }
  return TRUE;
}
