/*
 * Builds and fills a report-mode list view of accounts. CreateAccountList inserts the six columns
 * of kColumns at a placeholder width. SizeAccountColumns later splits a given width among them by
 * their shares. FillAccountList rebuilds every row from the settings and selects one, and
 * SelectedRow reads the selection back. Each cell's text comes from the account_texts functions
 * through RowText and is widened from UTF-8 before it is set.
 */
#include "client/window/account_list.h"

#include <commctrl.h>

#include "client/window/dpi.h"
#include "client/windows/wide_text.h"
#include "platform/win32/common_controls.h"

namespace qvr {
namespace {

struct Column {
  const wchar_t* title;
  // The six shares add up to 100, so together the columns fill the room given.
  int share;  // of the list's width, in hundredths
};
constexpr Column kColumns[] = {
    {L"Account", 15}, {L"Host names", 17}, {L"Address", 12},
    {L"Last result", 21}, {L"Next refresh", 14}, {L"What to do", 21},
};
constexpr int kColumnCount = static_cast<int>(sizeof kColumns / sizeof kColumns[0]);

std::string RowText(const Settings& s, const WindowFacts& facts, int column) {
  switch (column) {
    case 0: {
      // The provider's name alone: Custom's server is in the dialog.
      const dyndns::Provider* provider = ProviderOf(s);
      // A known provider shows its name in parentheses after the title. An unknown one shows the
      // stored provider string followed by "?".
      return AccountTitle(s) + " (" + (provider ? std::string(provider->name) : s.provider + "?") + ")";
    }
    case 1: return HostNamesText(s);
    case 2: return AddressText(s, false);
    case 3: return LastResultText(s);
    case 4: return NextRefreshText(s, false);
    case 5: return NoticeText(s, facts);
    // Any column number outside 0 to 5 gets empty text.
    default: return {};
  }
}

void SetCell(HWND list, int row, int column, const std::string& utf8) {
  std::wstring text = WidenUtf8(utf8);
  LVITEMW item{};
  item.iSubItem = column;
  // pszText points into `text`, which lives until the synchronous SendMessageW below has returned.
  item.pszText = text.data();
  ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

HWND CreateAccountList(HWND parent, int id, HINSTANCE instance) {
  // Nothing is created when the list view class cannot be registered, and the caller gets null.
  if (!platform::win32::comctl::InitCommonControls(ICC_LISTVIEW_CLASSES)) return nullptr;
  HWND list = ::CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0, 0, 0,
      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!list) return nullptr;
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP,
                 LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
  for (int i = 0; i < kColumnCount; ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(kColumns[i].title);
    // A placeholder width only, until SizeAccountColumns sets the real ones.
    column.cx = 60;
    column.iSubItem = i;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  return list;
}

void SizeAccountColumns(HWND list, UINT dpi, int width) {
  // Inside the border and clear of a vertical scroll bar.
  const int room = width - Scaled(4, dpi) - ::GetSystemMetrics(SM_CXVSCROLL);
  int used = 0;
  for (int i = 0; i < kColumnCount; ++i) {
    // The last column takes whatever the others left, so rounding losses land there. For example,
    // a room of 600 gives 90, 102, 72, 126 and 84, and the last column gets 600 - 474 = 126.
    const int cx = i + 1 == kColumnCount ? room - used : room * kColumns[i].share / 100;
    ::SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(cx, 0));
    used += cx;
  }
}

void FillAccountList(HWND list, const std::vector<Settings>& accounts, const WindowFacts& facts,
                     const std::string& selected) {
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // Row 0 is selected by default, or no row when there are no accounts. A row whose name matches
  // `selected` overrides that default, and with duplicate names the last matching row wins.
  int select = accounts.empty() ? -1 : 0;
  for (int row = 0; row < static_cast<int>(accounts.size()); ++row) {
    const Settings& s = accounts[static_cast<std::size_t>(row)];
    std::wstring first = WidenUtf8(RowText(s, facts, 0));
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = first.data();
    ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    for (int column = 1; column < kColumnCount; ++column) SetCell(list, row, column, RowText(s, facts, column));
    if (!selected.empty() && s.account_name == selected) select = row;
  }
  if (select >= 0) {
    LVITEMW state{};
    // The row is focused as well as selected, so the keyboard acts on it.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(select), reinterpret_cast<LPARAM>(&state));
  }
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

int SelectedRow(HWND list) {
  // Searching from -1 starts before row 0, so this returns the first selected row, or -1 when none
  // is selected.
  return static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

}  // namespace qvr
