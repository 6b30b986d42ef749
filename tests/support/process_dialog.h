// Finds a dialog box ("#32770": message boxes, the folder browser) that a
// process shows, the way a test driver looks for what a person would see.
#pragma once

#include <windows.h>

#include <string>

namespace test_support {

namespace detail {
struct DialogSearch {
  DWORD process = 0;
  const char* caption = nullptr;  // any caption when null
  HWND found = nullptr;
};

inline BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process != search->process || !IsWindowVisible(hwnd)) return TRUE;
  char cls[16] = {};
  if (GetClassNameA(hwnd, cls, sizeof cls) == 0 || std::string(cls) != "#32770") return TRUE;
  if (search->caption != nullptr) {
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    if (std::string(text) != search->caption) return TRUE;
  }
  search->found = hwnd;
  return FALSE;
}
}  // namespace detail

// The visible dialog of `process` with `caption` (any when null), polled
// every 50 ms for at most `timeout_ms`; nullptr when none showed.
inline HWND WaitForProcessDialog(DWORD process, const char* caption, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  do {
    detail::DialogSearch search{process, caption};
    EnumWindows(detail::MatchDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(50);
  } while (GetTickCount() - start < timeout_ms);
  return nullptr;
}

}  // namespace test_support
