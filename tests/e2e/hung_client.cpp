// Stands in for an old client that has hung: it shows the old client's
// window (class and caption as v2.1.6 had them) and then never handles a
// message again, until the test that started it ends it.
#include <windows.h>

#include "client/contract.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = qvr::kWindowClass;
  if (!RegisterClassA(&wc)) return 1;
  const char caption[] = "Orvex QVR v2.1.6";
  HWND window = CreateWindowA(qvr::kWindowClass, caption, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                              nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  Sleep(INFINITE);
  return 0;
}
