// The common controls library, loaded at run time rather than imported: it
// is not one of the known system DLLs that Windows always takes from the
// system, so a static import would be looked for in the program's own folder
// (a download folder) before WinMain could restrict the search. Loaded on
// first use, after the restriction, under the program's manifest (version 6
// from the side-by-side store).
#pragma once

#include "platform/win32/windows_api.h"

#include <commctrl.h>

namespace platform::win32::comctl {

bool InitCommonControls(DWORD classes);
BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace platform::win32::comctl
