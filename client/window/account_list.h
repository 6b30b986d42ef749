// The accounts as a list view in report mode, one row per account, with
// the columns a user scans to see which account needs them: the account
// and its provider, its names, its address, its last result, its next
// refresh and what to do. Used by the window and by the elevated editor.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "client/core/settings_values.h"
#include "client/window/account_texts.h"

namespace qvr {

// Makes the list (columns included) as a child of `parent`; null when the
// common controls cannot be loaded.
HWND CreateAccountList(HWND parent, int id, HINSTANCE instance);
// The columns' widths for the list's DPI, filling `width` pixels.
void SizeAccountColumns(HWND list, UINT dpi, int width);
// One row per account, in the order given; the row named `selected` is
// selected (the first when there is none of that name).
void FillAccountList(HWND list, const std::vector<Settings>& accounts, const WindowFacts& facts,
                     const std::string& selected);
// The selected row's index, or -1.
int SelectedRow(HWND list);

}  // namespace qvr
