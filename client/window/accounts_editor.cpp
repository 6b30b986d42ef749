/*
 * Shows a modal dialog listing the accounts, with add, edit and remove buttons, and carries out
 * each edit in this process. RunAccountsEditor hands an EditorState to the dialog, and EditorProc
 * keeps it in DWLP_USER. The placeholder control from the template is replaced by a real list view
 * at the same place. Once the dialog is shown, the edit it was started with runs. Every edit goes
 * through Run, which records whether anything changed and refills the list from the stored
 * accounts. The caller learns only whether something changed.
 */
#include "client/window/accounts_editor.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "client/window/account_list.h"
#include "client/window/client_resources.h"
#include "client/window/dpi.h"
#include "client/windows/event_log.h"
#include "client/windows/service_requests.h"
#include "client/windows/settings.h"

namespace qvr {
namespace {

// Posted to itself so that the first edit opens over the editor, shown.
constexpr UINT kBegin = WM_APP + 1;

struct EditorState {
  HINSTANCE instance = nullptr;
  AccountEdit first;
  HWND list = nullptr;
  // The account name of each row, in row order, so that a selected row index maps back to an
  // account.
  std::vector<std::string> names;
  bool changed = false;
};

// Returns null until WM_INITDIALOG has stored the pointer.
EditorState* StateOf(HWND dialog) {
  return reinterpret_cast<EditorState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
}

void Refill(HWND dialog, EditorState& state, const std::string& selected) {
  // The accounts are read afresh each time, so the list shows what is stored now.
  const std::vector<Settings> accounts = ReadAccounts();
  // Only service_running is set here. The other facts keep their defaults: no cycle running and a
  // last result of kDone.
  WindowFacts facts;
  facts.service_running = ServiceRunning();
  FillAccountList(state.list, accounts, facts, selected);
  state.names.clear();
  for (const Settings& s : accounts) state.names.push_back(s.account_name);
  // The first account stays while others exist.
  ::EnableWindow(::GetDlgItem(dialog, IDC_REMOVE_ACCOUNT), SelectedRow(state.list) > 0);
}

std::string Selected(const EditorState& state) {
  const int row = SelectedRow(state.list);
  // An empty name when no row is selected or the row lies beyond the known names.
  return row >= 0 && static_cast<std::size_t>(row) < state.names.size() ? state.names[static_cast<std::size_t>(row)]
                                                                         : std::string();
}

void Run(HWND dialog, EditorState& state, const AccountEdit& edit) {
  if (RunAccountEdit(state.instance, dialog, edit)) {
    // A removal is not logged here, because ConfirmAndRemove logs it itself.
    if (edit.kind != AccountEdit::Kind::kRemove) LogEvent("settings changed");
    state.changed = true;
  }
  // The selection is read before the refill. After a removal it is dropped, so the first row gets
  // selected. After any other edit, the previously selected account stays selected.
  Refill(dialog, state, edit.kind == AccountEdit::Kind::kRemove ? std::string() : Selected(state));
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  EditorState* state = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      // lparam carries the EditorState passed to DialogBoxParamW. It is stored so that later
      // messages can find it.
      state = reinterpret_cast<EditorState*>(lparam);
      ::SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      // The template's control only marks a place. Its rectangle is taken in dialog coordinates,
      // and the control is then destroyed so that the list view can take its id.
      HWND frame = ::GetDlgItem(dialog, IDC_ACCOUNT_LIST);
      RECT r{};
      ::GetWindowRect(frame, &r);
      ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      ::DestroyWindow(frame);
      state->list = CreateAccountList(dialog, IDC_ACCOUNT_LIST, state->instance);
      // If the list cannot be created, the dialog ends at once with `changed` still false.
      if (!state->list) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      ::SetWindowPos(state->list, ::GetDlgItem(dialog, IDC_ADD_ACCOUNT), r.left, r.top, r.right - r.left,
                     r.bottom - r.top, SWP_NOACTIVATE);
      ::SendMessageW(state->list, WM_SETFONT, ::SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
      SizeAccountColumns(state->list, WindowDpi(dialog), r.right - r.left);
      // Selects the start account by name. An empty name, as with kAdd or kFirst, selects the
      // first row.
      Refill(dialog, *state, state->first.name);
      ::PostMessageW(dialog, kBegin, 0, 0);
      return TRUE;
    }
    case kBegin:
      // kFirst opens nothing. Any other kind runs once, after the dialog has been shown, so the
      // edit appears over it.
      if (state->first.kind != AccountEdit::Kind::kFirst) Run(dialog, *state, state->first);
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
      // Only notifications from the list are handled here. Others fall through to return FALSE.
      if (header->idFrom != IDC_ACCOUNT_LIST) break;
      if (header->code == LVN_ITEMCHANGED) {
        ::EnableWindow(::GetDlgItem(dialog, IDC_REMOVE_ACCOUNT), SelectedRow(state->list) > 0);
      }
      // A double click edits the selected account, provided a row is selected.
      if (header->code == NM_DBLCLK && SelectedRow(state->list) >= 0) {
        Run(dialog, *state, {AccountEdit::Kind::kEdit, Selected(*state)});
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_ADD_ACCOUNT: Run(dialog, *state, {AccountEdit::Kind::kAdd, std::string()}); return TRUE;
        case IDC_SETTINGS_BUTTON:
          if (SelectedRow(state->list) >= 0) Run(dialog, *state, {AccountEdit::Kind::kEdit, Selected(*state)});
          return TRUE;
        case IDC_REMOVE_ACCOUNT:
          // Row 0 can never be removed here, which matches the button's enabling in Refill.
          if (SelectedRow(state->list) > 0) Run(dialog, *state, {AccountEdit::Kind::kRemove, Selected(*state)});
          return TRUE;
        case IDOK:
        // OK and Cancel both close the dialog. The return value goes unused, because the caller
        // reads `changed` instead.
        case IDCANCEL: ::EndDialog(dialog, IDCANCEL); return TRUE;
        default: break;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

bool RunAccountsEditor(HINSTANCE instance, const AccountEdit& first) {
  EditorState state;
  state.instance = instance;
  state.first = first;
  ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ACCOUNTS), nullptr, EditorProc,
                    reinterpret_cast<LPARAM>(&state));
  // Set by Run whenever an edit reports a change, including one made before the user closed the
  // dialog.
  return state.changed;
}

}  // namespace qvr
