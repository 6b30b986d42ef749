#include "client/window/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <map>
#include <string>
#include <vector>

#include "client/window/client_resources.h"
#include "client/client_version.h"
#include "client/contract.h"
#include "client/core/address.h"
#include "client/core/dyndns2.h"
#include "client/core/tray_state.h"
#include "client/core/update_status.h"
#include "client/window/account_actions.h"
#include "client/window/account_list.h"
#include "client/window/account_texts.h"
#include "client/window/dpi.h"
#include "client/window/tray_tip.h"
#include "platform/win32/local_time.h"
#include "client/windows/elevation.h"
#include "client/windows/event_log.h"
#include "platform/win32/ui_handles.h"
#include "client/windows/service_requests.h"
#include "client/windows/settings.h"
#include "client/windows/unix_time.h"
#include "client/window/settings_dialog.h"
#include "client/window/tray_icon.h"
#include "client/windows/update_cycle.h"
#include "client/windows/update_loop.h"
#include "client/windows/wide_text.h"

namespace qvr {
namespace {

using platform::win32::UniqueFont;
using platform::win32::UniqueIcon;
using platform::win32::UniqueMenu;

// Posted to ourselves so that the shutdown message returns to its sender
// before the window goes away.
constexpr UINT kCloseNow = WM_APP + 1;
// Posted by the update thread: a cycle starts, a cycle ended, or the
// service wrote its state (the lparam says which, update_loop.h).
constexpr UINT kCycleMessage = WM_APP + 2;
// The icon's mouse events.
constexpr UINT kTrayCallback = WM_APP + 3;
// The elevated settings dialog's process has ended.
constexpr UINT kSettingsEnded = WM_APP + 4;
// The elevated Update now has ended; its exit code is the wparam.
constexpr UINT kUpdateNowEnded = WM_APP + 5;
// Newer than the headers this is built with.
constexpr UINT kDpiChanged = 0x02E0;
#ifndef BCM_SETSHIELD
#define BCM_SETSHIELD 0x160C
#endif

// The layout at 96 DPI; every size is scaled to the window's DPI.
constexpr int kMargin = 10;
constexpr int kLineHeight = 20;
constexpr int kWidth = 480;
constexpr int kLines = 8;
// The last result (row 4) may take two lines: it names the host names.
constexpr int kResultRow = 4;
constexpr int kContentLines = kLines + 1;
constexpr int kFirstLabel = 1000;
// With several accounts only these rows stay: the program and whether it
// may change the settings, and the tray password; the list says the rest.
constexpr int kTitleRow = 0;
constexpr int kTrayPasswordRow = 6;
constexpr int kListWidth = 700;
constexpr int kListHeight = 150;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;
constexpr int kFontPoints = 8;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

struct Button {
  int id;
  const char* text;       // with one account
  const char* list_text;  // with the list; null: the same
  bool left;              // at the left edge rather than the right
  bool in_single, in_list;
};
// In this order from the left, on either side.
constexpr Button kButtons[] = {
    {IDC_ADD_ACCOUNT, "&Add account...", nullptr, true, true, true},
    {IDC_SETTINGS_BUTTON, "&Settings...", "&Edit...", true, false, true},
    {IDC_REMOVE_ACCOUNT, "&Remove", nullptr, true, false, true},
    {IDC_UPDATE_NOW, "&Update now", nullptr, false, true, true},
    {IDC_OPEN_LOG, "Open &log", nullptr, false, true, true},
    {IDC_SETTINGS_BUTTON, "&Settings...", nullptr, false, true, false},
};

int RowTop(int row) { return kMargin + (row + (row > kResultRow ? 1 : 0)) * kLineHeight; }
int ClientWidth(bool list) { return list ? kListWidth : kWidth; }
int ButtonTop(bool list) {
  return list ? kMargin + kLineHeight + kListHeight + 4 + kLineHeight + 4
              : kMargin + kContentLines * kLineHeight + 4;
}
int ClientHeight(bool list) { return ButtonTop(list) + kButtonHeight + kMargin; }

// What the window's thread keeps; no other thread touches it.
struct WindowState {
  HINSTANCE instance = nullptr;
  UpdateLoop* loop = nullptr;
  TrayIcon* tray = nullptr;
  UINT taskbar_created = 0;
  UINT dpi = kBaseDpi;
  UniqueFont font;
  UniqueIcon icons[4];  // by TrayState
  CycleResult last_cycle = CycleResult::kDone;
  bool cycle_running = false;
  bool settings_elsewhere = false;  // the elevated dialog or editor is open
  StopLifter lifter;
  // Several accounts: the list, and the accounts in its rows.
  bool list_mode = false;
  HWND list = nullptr;
  std::vector<std::string> row_names;
  // The stops the user was told about (account, code and settings), so
  // that each stop is told once.
  std::map<std::string, std::string> told_stops;
};
WindowState* window_state = nullptr;

WindowFacts FactsNow() {
  WindowFacts facts;
  facts.cycle_running = window_state->cycle_running;
  facts.last_cycle = window_state->last_cycle;
  facts.service_running = ServiceRunning();
  return facts;
}

std::string OrIfEmpty(const std::string& text, const char* otherwise) {
  return text.empty() ? std::string(otherwise) : text;
}

void TellStops(const std::vector<Settings>& accounts) {
  std::vector<const Settings*> newly;
  std::map<std::string, std::string> stops;
  for (const Settings& s : accounts) {
    if (!IsStopped(s)) continue;
    const std::string stop = s.state.blocked_code + "/" + std::to_string(s.fingerprint);
    stops[s.account_name] = stop;
    const auto told = window_state->told_stops.find(s.account_name);
    if (told == window_state->told_stops.end() || told->second != stop) newly.push_back(&s);
  }
  if (newly.empty()) {
    window_state->told_stops = std::move(stops);
    return;
  }
  std::string title = std::string(kProductName) + ": updates stopped";
  std::string text;
  if (accounts.size() == 1) {
    const Settings& s = *newly.front();
    text = "The server answered " + s.state.blocked_code + ": " + dyndns::Explain(s.state.blocked_code) +
           ". Fix it, then choose Update now, or change the settings.";
  } else if (newly.size() == 1) {
    const Settings& s = *newly.front();
    title += " for " + s.account_name;
    text = "The server answered " + s.state.blocked_code + " for the account " + s.account_name + ": " +
           dyndns::Explain(s.state.blocked_code) + ". Fix it, then choose Update now, or edit the account.";
  } else {
    std::string names;
    for (const Settings* s : newly) names += (names.empty() ? "" : ", ") + s->account_name;
    title += " for " + std::to_string(newly.size()) + " accounts";
    text = "The server refused the accounts " + names +
           ". Fix them, then choose Update now, or edit the accounts.";
  }
  if (window_state->tray->Notify(title, text, true)) window_state->told_stops = std::move(stops);
}

void ShowTray(const std::vector<Settings>& accounts, const WindowFacts& facts) {
  if (!window_state->tray || accounts.empty()) return;
  std::vector<TrayState> states;
  for (const Settings& s : accounts) states.push_back(AccountTrayState(s, facts));
  const TrayState worst = WorstTrayState(states);
  std::string tip;
  if (accounts.size() == 1) {
    // The tip is short (127 characters): what the state is, for which
    // names, at which address, and what happened last.
    const Settings& s = accounts.front();
    tip = std::string(kProductName) + ": " + StateWord(worst) + "\n" + OrIfEmpty(s.host_name, "(no host name)") +
          "\n" + OrIfEmpty(s.current_address, "address not known yet") + "\n" +
          OrIfEmpty(s.last_result, "no result yet");
  } else {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      const Settings& s = accounts[i];
      lines.push_back(s.account_name + ": " + StateWord(states[i]) +
                      (s.current_address.empty() ? std::string() : ", " + s.current_address));
    }
    tip = FitTrayTip(std::string(kProductName) + ": " + StateWord(worst), lines);
  }
  window_state->tray->Show(window_state->icons[static_cast<int>(worst)].Get(), tip);
  TellStops(accounts);
}

// The account the list's selection names; the first where none is
// selected or the list is not shown.
std::string SelectedAccount() {
  if (!window_state->list_mode || window_state->row_names.empty()) return std::string();
  const int row = SelectedRow(window_state->list);
  return row >= 0 && static_cast<std::size_t>(row) < window_state->row_names.size()
             ? window_state->row_names[static_cast<std::size_t>(row)]
             : window_state->row_names.front();
}

void UpdateRemoveButton(HWND window) {
  // The first account stays while others exist: earlier versions and the
  // installer keep their settings where it lives.
  const int row = window_state->list_mode ? SelectedRow(window_state->list) : -1;
  ::EnableWindow(::GetDlgItem(window, IDC_REMOVE_ACCOUNT), row > 0);
}

void Layout(HWND window);

// Shows the list from two accounts on, the single account's lines below
// two; the window's size follows.
void SetMode(HWND window, bool list) {
  if (list == window_state->list_mode) return;
  window_state->list_mode = list;
  for (int row = 0; row < kLines; ++row) {
    const bool shown = !list || row == kTitleRow || row == kTrayPasswordRow;
    ::ShowWindow(::GetDlgItem(window, kFirstLabel + row), shown ? SW_SHOWNA : SW_HIDE);
  }
  if (window_state->list) ::ShowWindow(window_state->list, list ? SW_SHOWNA : SW_HIDE);
  RECT frame{0, 0, Scaled(ClientWidth(list), window_state->dpi), Scaled(ClientHeight(list), window_state->dpi)};
  OuterRectForDpi(frame, kStyle, 0, window_state->dpi);
  ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Layout(window);
}

void ShowState(HWND window) {
  std::vector<Settings> accounts = ReadAccounts();
  if (accounts.empty()) accounts.push_back(ReadSettings());
  const WindowFacts facts = FactsNow();
  const Settings& s = accounts.front();
  SetMode(window, accounts.size() > 1 && window_state->list != nullptr);
  const std::string lines[kLines] = {
      std::string(kProductName) + " " + kClientVersion +
          (s.choice.writable ? "" : "  (the computer's settings, read-only)"),
      "Provider: " + ProviderText(s),
      "Host name: " + HostNamesText(s),
      "Address: " + AddressText(s, true),
      "Last result: " + LastResultText(s),
      NextRefreshText(s, true),
      std::string("Tray password: ") + (s.tray_password_set ? "set" : "not set"),
      NoticeText(s, facts),
  };
  for (int row = 0; row < kLines; ++row) {
    // UTF-8 (a host name as the user typed it): set as wide text.
    ::SetDlgItemTextW(window, kFirstLabel + row, WidenUtf8(lines[row]).c_str());
  }
  if (window_state->list_mode) {
    const std::string selected = SelectedAccount();
    FillAccountList(window_state->list, accounts, facts, selected);
    window_state->row_names.clear();
    for (const Settings& a : accounts) window_state->row_names.push_back(a.account_name);
  }
  UpdateRemoveButton(window);
  // The shield says before the click that Windows will ask for rights.
  for (int id : {IDC_SETTINGS_BUTTON, IDC_ADD_ACCOUNT, IDC_REMOVE_ACCOUNT}) {
    ::SendDlgItemMessageA(window, id, BCM_SETSHIELD, 0, s.choice.ElevateToEdit());
  }
  ShowTray(accounts, facts);
}

HWND AddControl(HWND parent, const char* kind, DWORD style, int id) {
  return ::CreateWindowExA(0, kind, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), window_state->instance, nullptr);
}

// Places the controls for the window's DPI and mode, with a font of that
// size.
void Layout(HWND window) {
  const UINT dpi = window_state->dpi;
  const bool list = window_state->list_mode;
  const auto s = [dpi](int pixels) { return Scaled(pixels, dpi); };
  LOGFONTA face{};
  face.lfHeight = -::MulDiv(kFontPoints, static_cast<int>(dpi), 72);
  face.lfCharSet = DEFAULT_CHARSET;
  face.lfQuality = CLEARTYPE_QUALITY;
  lstrcpynA(face.lfFaceName, "MS Shell Dlg 2", LF_FACESIZE);
  UniqueFont font(::CreateFontIndirectA(&face));
  HFONT use = font ? font.Get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  const int width = ClientWidth(list);
  for (int row = 0; row < kLines; ++row) {
    HWND label = ::GetDlgItem(window, kFirstLabel + row);
    const int lines = row == kResultRow ? 2 : 1;
    int top = RowTop(row);
    if (list) top = row == kTitleRow ? kMargin : kMargin + kLineHeight + kListHeight + 4;
    ::MoveWindow(label, s(kMargin), s(top), s(width - 2 * kMargin), s(lines * kLineHeight - 2), FALSE);
    ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(use), FALSE);
  }
  if (window_state->list) {
    ::MoveWindow(window_state->list, s(kMargin), s(kMargin + kLineHeight), s(width - 2 * kMargin),
                 s(kListHeight), FALSE);
    ::SendMessageA(window_state->list, WM_SETFONT, reinterpret_cast<WPARAM>(use), FALSE);
    SizeAccountColumns(window_state->list, dpi, s(width - 2 * kMargin));
  }
  int right_count = 0;
  for (const Button& b : kButtons) right_count += !b.left && (list ? b.in_list : b.in_single);
  int left = kMargin;
  int right = width - kMargin - right_count * kButtonWidth - (right_count - 1) * kButtonGap;
  for (const Button& b : kButtons) {
    if (!(list ? b.in_list : b.in_single)) continue;
    HWND button = ::GetDlgItem(window, b.id);
    int& x = b.left ? left : right;
    ::MoveWindow(button, s(x), s(ButtonTop(list)), s(kButtonWidth), s(kButtonHeight), FALSE);
    ::SetWindowTextA(button, list && b.list_text ? b.list_text : b.text);
    ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(use), FALSE);
    x += kButtonWidth + kButtonGap;
  }
  ::ShowWindow(::GetDlgItem(window, IDC_REMOVE_ACCOUNT), list ? SW_SHOWNA : SW_HIDE);
  // The old font goes only once no control uses it.
  window_state->font = std::move(font);
  ::InvalidateRect(window, nullptr, TRUE);
}

void OpenLog(HWND window) {
  const std::string path = EventLogPath();
  const std::wstring product = WidenUtf8(kProductName);
  if (::GetFileAttributesW(WidePath(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    ::MessageBoxW(window, WidenUtf8("Nothing has been logged yet (" + path + ").").c_str(), product.c_str(),
                  MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The log is ours, named from our own folder or the user's profile. The
  // shell is given the path as the user knows it, without the long-path
  // prefix an editor might not take.
  const auto opened = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(window, L"open", WidenUtf8(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (opened <= 32) {
    ::MessageBoxW(window, WidenUtf8("The log could not be opened: " + path).c_str(), product.c_str(),
                  MB_OK | MB_ICONWARNING);
  }
}

void ServiceNotRunning(HWND window) {
  ::MessageBoxA(window,
                "The service that updates the computer's settings is not running, so no update "
                "can be made now. Start the service, or restart the computer.",
                kProductName, MB_OK | MB_ICONWARNING);
}

void UpdateNow(HWND window) {
  std::vector<Settings> accounts = ReadAccounts();
  if (accounts.empty()) accounts.push_back(ReadSettings());
  const Settings& s = accounts.front();  // where they live is the same for all
  bool any_stopped = false;
  for (const Settings& a : accounts) any_stopped = any_stopped || IsStopped(a);
  const bool here = s.choice.cycles == CycleOwner::kThisProcess ||
                    (s.choice.cycles == CycleOwner::kUnlessServiceRuns && !ServiceRunning());
  if (here) {
    // The providers expect a stop to be lifted by hand once the account is
    // fixed; the cycle still sends only what is due, account by account.
    window_state->lifter.Lift();
    LogEvent("update now");
    window_state->cycle_running = true;
    ShowTray(accounts, FactsNow());
    if (window_state->loop) window_state->loop->WakeNow();
    return;
  }
  // The machine's accounts, updated by the service. Lifting their stops is
  // a change of them: done here where this window may make it, else by this
  // program started elevated (Windows asks once for all of them), which
  // then asks the service itself. Declined, the service still runs a
  // cycle, which keeps the stops.
  if (any_stopped) {
    if (s.choice.writable) {
      window_state->lifter.Lift();
    } else if (StartElevated(window, kUpdateNowSwitch, kUpdateNowEnded)) {
      return;
    }
  }
  if (AskServiceToUpdateNow()) {
    LogEvent("update now (asked of the service)");
    return;
  }
  ServiceNotRunning(window);
}

// Adds, edits or removes an account: here where this window may change the
// settings, else in one elevated process for the whole edit (the dialog,
// or from two accounts on the editor, where further edits ask no more).
void EditAccounts(HWND window, const AccountEdit& edit) {
  const Settings s = ReadSettings();
  if (s.choice.ElevateToEdit()) {
    if (window_state->settings_elsewhere) return;  // its dialog is open already
    window_state->settings_elsewhere =
        StartElevated(window, ElevatedEditArguments(edit).c_str(), kSettingsEnded);
    return;
  }
  if (RunAccountEdit(window_state->instance, window, edit)) {
    if (edit.kind != AccountEdit::Kind::kRemove) LogEvent("settings changed");
    ShowState(window);
    if (window_state->loop) window_state->loop->WakeNow();
  }
}

void EditSelected(HWND window) {
  if (!window_state->list_mode) {
    EditAccounts(window, {AccountEdit::Kind::kFirst, std::string()});
    return;
  }
  EditAccounts(window, {AccountEdit::Kind::kEdit, SelectedAccount()});
}

void RemoveSelected(HWND window) {
  if (!window_state->list_mode || SelectedRow(window_state->list) <= 0) return;
  EditAccounts(window, {AccountEdit::Kind::kRemove, SelectedAccount()});
}

void ShowMenu(HWND window) {
  UniqueMenu menu(::CreatePopupMenu());
  if (!menu) return;
  ::AppendMenuA(menu.Get(), MF_STRING, IDC_UPDATE_NOW, "&Update now");
  ::AppendMenuA(menu.Get(), MF_STRING, IDC_SETTINGS_BUTTON, "&Settings...");
  ::AppendMenuA(menu.Get(), MF_STRING, IDC_ADD_ACCOUNT, "&Add account...");
  ::AppendMenuA(menu.Get(), MF_STRING, IDC_OPEN_LOG, "Open &log");
  ::AppendMenuA(menu.Get(), MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(menu.Get(), MF_STRING, IDC_EXIT, "E&xit");
  POINT at{};
  ::GetCursorPos(&at);
  // Without the foreground the menu would not close on a click elsewhere.
  ::SetForegroundWindow(window);
  ::TrackPopupMenu(menu.Get(), TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  ::PostMessageA(window, WM_NULL, 0, 0);
}

void Restore(HWND window) {
  ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(window);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window_state && window_state->taskbar_created != 0 && message == window_state->taskbar_created) {
    if (window_state->tray) window_state->tray->Readd();
    return 0;
  }
  switch (message) {
    case WM_CREATE:
      for (int row = 0; row < kLines; ++row) {
        AddControl(window, "STATIC", SS_NOPREFIX | (row == kResultRow ? 0 : SS_ENDELLIPSIS),
                   kFirstLabel + row);
      }
      window_state->list = CreateAccountList(window, IDC_ACCOUNT_LIST, window_state->instance);
      if (window_state->list) ::ShowWindow(window_state->list, SW_HIDE);
      for (const Button& b : kButtons) {
        if (::GetDlgItem(window, b.id) == nullptr) {
          ::SetWindowTextA(AddControl(window, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, b.id), b.text);
        }
      }
      window_state->dpi = WindowDpi(window);
      Layout(window);
      return 0;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom != IDC_ACCOUNT_LIST) break;
      if (header->code == LVN_ITEMCHANGED) UpdateRemoveButton(window);
      if (header->code == NM_DBLCLK && SelectedRow(window_state->list) >= 0) EditSelected(window);
      if (header->code == LVN_KEYDOWN &&
          reinterpret_cast<const NMLVKEYDOWN*>(lparam)->wVKey == VK_DELETE) {
        RemoveSelected(window);
      }
      return 0;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) break;  // a menu's command is 0 as well
      switch (LOWORD(wparam)) {
        case IDC_SETTINGS_BUTTON: EditSelected(window); return 0;
        case IDC_ADD_ACCOUNT: EditAccounts(window, {AccountEdit::Kind::kAdd, std::string()}); return 0;
        case IDC_REMOVE_ACCOUNT: RemoveSelected(window); return 0;
        case IDC_UPDATE_NOW: UpdateNow(window); return 0;
        case IDC_OPEN_LOG: OpenLog(window); return 0;
        case IDC_EXIT: ::DestroyWindow(window); return 0;
        default: break;
      }
      break;
    case kTrayCallback:
      switch (LOWORD(lparam)) {
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU: ShowMenu(window); return 0;
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK: Restore(window); return 0;
        default: return 0;
      }
    case kCycleMessage:
      if (lparam == kStateWritten) {
        // Only what is shown changes.
      } else if (lparam == kCycleStarting) {
        window_state->cycle_running = true;
      } else {
        window_state->cycle_running = false;
        window_state->last_cycle = static_cast<CycleResult>(wparam);
      }
      ShowState(window);
      return 0;
    case kSettingsEnded:
      window_state->settings_elsewhere = false;
      ShowState(window);
      return 0;
    case kUpdateNowEnded:
      if (wparam != 0) ServiceNotRunning(window);
      ShowState(window);
      return 0;
    case kDpiChanged: {
      window_state->dpi = HIWORD(wparam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      Layout(window);
      return 0;
    }
    case WM_CLOSE:
      // Closing hides the window to its icon, where the updates go on; Exit
      // in the icon's menu ends the program. Without an icon there would be
      // no way back, so then closing ends it.
      if (window_state->tray && window_state->tray->shown()) {
        ::ShowWindow(window, SW_HIDE);
        return 0;
      }
      break;
    case kShutdownMessage:
      if (wparam != 0 || lparam != 0) break;
      LogEvent("shutdown requested");
      ::PostMessageA(window, kCloseNow, 0, 0);
      return 0;
    case kCloseNow:
      ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (window_state->tray) window_state->tray->Remove();
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

void LoadTrayIcons(HINSTANCE instance) {
  const int cx = ::GetSystemMetrics(SM_CXSMICON);
  const int cy = ::GetSystemMetrics(SM_CYSMICON);
  constexpr int kIds[] = {IDI_TRAY_UPDATED, IDI_TRAY_WORKING, IDI_TRAY_STOPPED, IDI_TRAY_TROUBLE};
  for (int i = 0; i < 4; ++i) {
    window_state->icons[i].Reset(static_cast<HICON>(
        ::LoadImageA(instance, MAKEINTRESOURCEA(kIds[i]), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
  }
}

}  // namespace

int RunInteractive(HINSTANCE instance) {
  WindowState state;
  state.instance = instance;
  window_state = &state;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconA(instance, "MAINICON");
  wc.hIconSm = static_cast<HICON>(
      ::LoadImageA(instance, "MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                   ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
  wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  if (!::RegisterClassExA(&wc)) return 1;
  LoadTrayIcons(instance);
  state.taskbar_created = ::RegisterWindowMessageA("TaskbarCreated");

  const Settings s = ReadSettings();
  const std::string caption = std::string(kCaptionPrefix) + kClientVersion;
  HWND window = ::CreateWindowExA(0, kWindowClass, caption.c_str(), kStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  // Sized once the window knows its monitor's DPI.
  RECT frame{0, 0, Scaled(ClientWidth(false), state.dpi), Scaled(ClientHeight(false), state.dpi)};
  OuterRectForDpi(frame, kStyle, 0, state.dpi);
  ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  LogEvent("started");
  TrayIcon tray(window, kTrayCallback);
  state.tray = &tray;
  ShowState(window);
  if (s.display_splash) {
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
  } else {
    ::ShowWindow(window, SW_SHOWMINNOACTIVE);
  }

  UpdateLoop loop(CycleContext{true, false}, window, kCycleMessage);
  if (loop.Start()) state.loop = &loop;

  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageA(window, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  state.loop = nullptr;
  loop.Stop(2000);
  state.tray = nullptr;
  LogEvent("stopped");
  window_state = nullptr;
  return 0;
}

}  // namespace qvr
