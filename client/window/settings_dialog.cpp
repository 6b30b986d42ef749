#include "client/window/settings_dialog.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "client/core/accounts.h"
#include "client/core/address.h"
#include "client/core/host_ascii.h"
#include "client/core/plain_text.h"
#include "client/core/provider_fields.h"
#include "client/core/providers.h"
#include "client/core/schedule.h"
#include "client/core/secret.h"
#include "client/core/settings_values.h"
#include "client/core/wipe.h"
#include "client/window/account_actions.h"
#include "client/window/accounts_editor.h"
#include "client/window/client_resources.h"
#include "client/window/preset_layout.h"
#include "client/windows/event_log.h"
#include "client/windows/idn.h"
#include "client/windows/settings.h"
#include "client/windows/system_message.h"
#include "client/windows/wide_text.h"

namespace qvr {
namespace {

constexpr int kMaxField = 1024;
// The name row's height in dialog units: what the controls below move.
constexpr int kNameRowUnits = 18;
constexpr char kCaption[] = "Orvex QVR Settings";

// The field's text as UTF-8. The dialog is a Unicode window, so text beyond
// the ANSI code page arrives as typed; the wide copy is wiped, as the field
// may be the password's.
void FieldText(HWND dialog, int id, std::string& utf8) {
  std::wstring text(kMaxField + 1, L'\0');
  const UINT n = ::GetDlgItemTextW(dialog, id, text.data(), kMaxField + 1);
  NarrowUtf8(std::wstring_view(text.data(), n), utf8);
  WipeText(text);
}

std::string FieldText(HWND dialog, int id) {
  std::string text;
  FieldText(dialog, id, text);
  return text;
}

void SetFieldText(HWND dialog, int id, const std::string& utf8) {
  ::SetDlgItemTextW(dialog, id, WidenUtf8(utf8).c_str());
}

void Refuse(HWND dialog, int id, const char* why) {
  ::MessageBoxA(dialog, why, kCaption, MB_OK | MB_ICONWARNING);
  ::SetFocus(::GetDlgItem(dialog, id));
}

void RefuseText(HWND dialog, int id, const std::string& why) {
  ::MessageBoxW(dialog, WidenUtf8(why).c_str(), WidenUtf8(kCaption).c_str(),
                MB_OK | MB_ICONWARNING);
  ::SetFocus(::GetDlgItem(dialog, id));
}

// What the dialog keeps between its messages: what was stored when it
// opened (whether a stored secret may stay depends on the provider it was
// stored for), and its layout.
struct DialogState {
  std::string account;  // empty: the first
  bool new_account = false;
  // The name row is shown: a new account's name is typed there, a named
  // one's shown where there are several.
  bool name_row = false;
  const dyndns::Provider* stored_provider = nullptr;
  bool password_stored = false;
  bool second_secret_stored = false;
  PresetLayout layout;
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
}


const dyndns::Provider& SelectedProvider(HWND dialog) {
  const LRESULT index = ::SendDlgItemMessageA(dialog, IDC_PROVIDER, CB_GETCURSEL, 0, 0);
  const auto providers = dyndns::Providers();
  if (index < 0 || static_cast<std::size_t>(index) >= providers.size()) return providers.back();
  return providers[static_cast<std::size_t>(index)];
}

const ProviderFields& FieldsOf(const dyndns::Provider& provider) {
  const ProviderFields* fields = FieldsFor(provider);
  return fields ? *fields : AllProviderFields().front();
}

// Shows the chosen preset's fields. The server field belongs to Custom; a
// preset of the same protocol shows the server it names, and the user-name
// hint what it expects there.
void ShowProvider(HWND dialog) {
  const dyndns::Provider& provider = SelectedProvider(dialog);
  const ProviderFields& fields = FieldsOf(provider);
  if (const DialogState* state = StateOf(dialog)) state->layout.Show(dialog, fields);

  const bool custom = provider.host.empty();
  ::EnableWindow(::GetDlgItem(dialog, IDC_SERVER), custom);
  const std::string server_hint =
      custom ? std::string("host name, or host:port")
             : "updates go to " + std::string(provider.host);
  ::SetDlgItemTextA(dialog, IDC_SERVERHINT, server_hint.c_str());
  const std::string_view user_hint =
      fields.user_name.hint.empty() ? provider.user_hint : fields.user_name.hint;
  ::SetDlgItemTextW(dialog, IDC_USERHINT, WidenUtf8(user_hint).c_str());
}

// The names in their ASCII form; false after telling the user which one
// has none.
bool AsciiNames(HWND dialog, int id, const char* what, const std::vector<std::string>& names,
                std::vector<std::string>& ascii) {
  std::string refused;
  if (dyndns::AsciiHostNames(names, IdnToAsciiName, ascii, refused)) return true;
  RefuseText(dialog, id,
             std::string("The ") + what + " \"" + refused +
                 "\" has no international (IDNA) form that could be sent. Check its spelling.");
  return false;
}

int ControlOf(FieldProblem problem) {
  switch (problem) {
    case FieldProblem::kZone: return IDC_ZONE;
    case FieldProblem::kHostNames: return IDC_HOSTNAME;
    case FieldProblem::kUserName: return IDC_USERNAME;
    case FieldProblem::kPassword: return IDC_PASSWORD;
    case FieldProblem::kSecondSecret: return IDC_SECRET2;
    case FieldProblem::kNone: break;
  }
  return IDC_PROVIDER;
}

// The preset's own fields: read where shown (a hidden one saves empty),
// checked as its provider needs them. False after telling the user.
bool CollectPresetFields(HWND dialog, const dyndns::Provider& provider, EditedSettings& out) {
  const ProviderFields& fields = FieldsOf(provider);
  if (fields.server.shown()) out.server = FieldText(dialog, IDC_SERVER);
  if (fields.user_name.shown()) out.user_name = FieldText(dialog, IDC_USERNAME);
  if (fields.zone.shown()) out.zone = FieldText(dialog, IDC_ZONE);
  dyndns::Url url;
  if (provider.host.empty() && !out.server.empty() && !dyndns::ParseServer(out.server, url)) {
    Refuse(dialog, IDC_SERVER, "The server is a host name, optionally followed by :port.");
    return false;
  }
  FieldValues values;
  const std::string zone(dyndns::Trim(out.zone));
  std::vector<std::string> ascii_zone;
  if (!zone.empty() && !AsciiNames(dialog, IDC_ZONE, "zone", {zone}, ascii_zone)) return false;
  out.zone = zone;
  if (!ascii_zone.empty()) values.ascii_zone = ascii_zone.front();
  if (!AsciiNames(dialog, IDC_HOSTNAME, "host name", dyndns::HostNames(out.host_name),
                  values.ascii_host_names)) {
    return false;
  }
  values.user_name = std::string(dyndns::Trim(out.user_name));
  FieldText(dialog, IDC_PASSWORD, out.password.mutable_text());
  if (fields.second_secret.shown()) {
    FieldText(dialog, IDC_SECRET2, out.second_secret.mutable_text());
  }
  values.password_typed = !out.password.empty();
  values.password_valid = IsPlausibleToken(out.password.text());
  values.second_secret_typed = !out.second_secret.empty();
  values.second_secret_valid = IsPlausibleToken(out.second_secret.text());
  const DialogState* state = StateOf(dialog);
  values.password_stored = state && state->password_stored;
  values.second_secret_stored = state && state->second_secret_stored;
  values.secrets_carry_over = state && SecretsCarryOver(state->stored_provider, provider);
  values.ipv6 = out.ipv6;
  const FieldVerdict verdict = CheckFields(fields, values);
  if (verdict.problem != FieldProblem::kNone) {
    RefuseText(dialog, ControlOf(verdict.problem), verdict.message);
    return false;
  }
  out.forget_second_secret = ForgetsSecondSecret(fields, values);
  return true;
}

// The new account's name: plain, and no other account's in any case.
bool CollectName(HWND dialog, const DialogState& state, EditedSettings& out) {
  out.new_account = state.new_account;
  if (!state.new_account) {
    out.account_name = state.account;
    return true;
  }
  out.account_name = std::string(dyndns::Trim(FieldText(dialog, IDC_ACCOUNTNAME)));
  if (!IsPlainAccountName(out.account_name)) {
    Refuse(dialog, IDC_ACCOUNTNAME,
           "The account's name is up to 64 letters, digits and signs such as - _ . without \\, "
           "not starting with - or /, and not \"Secret\".");
    return false;
  }
  for (const Settings& other : ReadAccounts()) {
    if (SameAccountName(other.account_name, out.account_name)) {
      RefuseText(dialog, IDC_ACCOUNTNAME,
                 "There is an account named \"" + other.account_name + "\" already: choose another name.");
      return false;
    }
  }
  return true;
}

// Reads and checks the fields; false after telling the user what is wrong.
bool Collect(HWND dialog, EditedSettings& out) {
  if (const DialogState* state = StateOf(dialog); state && !CollectName(dialog, *state, out)) return false;
  const dyndns::Provider& provider = SelectedProvider(dialog);
  out.provider = std::string(provider.name);
  out.host_name = FieldText(dialog, IDC_HOSTNAME);
  out.check_ip_url = FieldText(dialog, IDC_CHECKIPURL);
  out.proxy = FieldText(dialog, IDC_PROXY);
  out.ipv4 = ::IsDlgButtonChecked(dialog, IDC_IPV4) == BST_CHECKED;
  out.ipv6 = ::IsDlgButtonChecked(dialog, IDC_IPV6) == BST_CHECKED;
  out.ipv6_check_url = FieldText(dialog, IDC_IPV6CHECKURL);
  if (!CollectPresetFields(dialog, provider, out)) return false;
  if (!IsUsableCheckUrls(out.check_ip_url)) {
    Refuse(dialog, IDC_CHECKIPURL,
           "The check-IP URL is one or more addresses starting with https:// or http://, "
           "separated by blanks.");
    return false;
  }
  if (!out.ipv4 && !out.ipv6) {
    Refuse(dialog, IDC_IPV4, "Choose at least one address to update: IPv4, IPv6 or both.");
    return false;
  }
  if (!IsUsableIPv6CheckUrls(out.ipv6_check_url)) {
    Refuse(dialog, IDC_IPV6CHECKURL,
           "The IPv6 check URL is empty or one or more addresses starting with https:// or "
           "http://, separated by blanks.");
    return false;
  }
  if (!IsUsableProxy(out.proxy)) {
    Refuse(dialog, IDC_PROXY, "The proxy is a host name, optionally followed by :port.");
    return false;
  }
  BOOL ok = FALSE;
  const UINT interval = ::GetDlgItemInt(dialog, IDC_INTERVAL, &ok, FALSE);
  if (!ok || !IsAcceptedInterval(interval)) {
    Refuse(dialog, IDC_INTERVAL, "The interval is a number of minutes, at least 5.");
    return false;
  }
  out.interval = interval;
  const UINT refresh = ::GetDlgItemInt(dialog, IDC_REFRESHDAYS, &ok, FALSE);
  if (!ok || !IsAcceptedRefreshDays(refresh)) {
    Refuse(dialog, IDC_REFRESHDAYS, "The refresh is a number of days from 0 (never) to 365.");
    return false;
  }
  out.refresh_days = refresh;
  return true;
}

// The account the dialog opens on: the named one, or for a new account
// the defaults with the values every account shares.
Settings AccountToShow(DialogState& state, std::size_t& accounts) {
  const std::vector<Settings> all = ReadAccounts();
  accounts = all.size();
  if (state.new_account) {
    Settings fresh;
    if (!all.empty()) {
      fresh.choice = all.front().choice;
      fresh.check_ip_url = all.front().check_ip_url;
      fresh.proxy = all.front().proxy;
      fresh.ipv6_check_url = all.front().ipv6_check_url;
    }
    return fresh;
  }
  for (const Settings& s : all) {
    if (state.account.empty() ? s.first_account : SameAccountName(s.account_name, state.account)) {
      state.account = s.account_name;
      return s;
    }
  }
  // Gone meanwhile (removed elsewhere): saving reports it.
  return state.account.empty() ? ReadSettings() : Settings{};
}

// Makes room for the name row above the provider: every control moves down
// by its height and the dialog grows by as much.
void OpenNameRow(HWND dialog, bool editable, const std::string& name) {
  RECT shift{0, 0, 0, kNameRowUnits};
  ::MapDialogRect(dialog, &shift);
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const int id = ::GetDlgCtrlID(child);
    if (id == IDC_ACCOUNTNAME || id == IDC_ACCOUNTNAMELABEL) continue;
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(child, nullptr, r.left, r.top + shift.bottom, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
  }
  RECT window{};
  ::GetWindowRect(dialog, &window);
  ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + shift.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  SetFieldText(dialog, IDC_ACCOUNTNAME, name);
  ::SendDlgItemMessageA(dialog, IDC_ACCOUNTNAME, EM_SETREADONLY, !editable, 0);
  ::SendDlgItemMessageA(dialog, IDC_ACCOUNTNAME, EM_LIMITTEXT, kMaxAccountNameLength, 0);
  ::ShowWindow(::GetDlgItem(dialog, IDC_ACCOUNTNAMELABEL), SW_SHOWNA);
  ::ShowWindow(::GetDlgItem(dialog, IDC_ACCOUNTNAME), SW_SHOWNA);
}

// With several accounts, the values one address check serves all of them
// with say that they are shared.
void MarkSharedValues(HWND dialog) {
  ::SetDlgItemTextA(dialog, IDC_CHECKIPURLHINT, "for all accounts; empty: public check services");
  ::SetDlgItemTextA(dialog, IDC_PROXYHINT, "for all accounts; host:port, or empty: the system's");
  ::SetDlgItemTextA(dialog, IDC_IPV6CHECKURLHINT, "for all accounts; empty: this computer's own address");
}

void Fill(HWND dialog, DialogState& state) {
  std::size_t accounts = 0;
  const Settings s = AccountToShow(state, accounts);
  state.stored_provider = ProviderOf(s);
  state.password_stored = s.password_set;
  state.second_secret_stored = s.second_secret_set;
  state.name_row = state.new_account || accounts > 1;
  if (state.name_row) OpenNameRow(dialog, state.new_account, state.new_account ? std::string() : s.account_name);
  if (state.new_account || accounts > 1) MarkSharedValues(dialog);
  state.layout.Remember(dialog, state.name_row ? kNameRowUnits : 0);
  for (int id : {IDC_SERVER, IDC_HOSTNAME, IDC_USERNAME, IDC_PASSWORD, IDC_CHECKIPURL, IDC_PROXY,
                 IDC_IPV6CHECKURL, IDC_ZONE, IDC_SECRET2}) {
    ::SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kMaxField, 0);
  }
  const dyndns::Provider* current = ProviderOf(s);
  const auto providers = dyndns::Providers();
  for (std::size_t i = 0; i < providers.size(); ++i) {
    const std::string name(providers[i].name);
    ::SendDlgItemMessageA(dialog, IDC_PROVIDER, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(name.c_str()));
    if (&providers[i] == current) {
      ::SendDlgItemMessageA(dialog, IDC_PROVIDER, CB_SETCURSEL, i, 0);
    }
  }
  if (!current) ::SendDlgItemMessageA(dialog, IDC_PROVIDER, CB_SETCURSEL, providers.size() - 1, 0);
  SetFieldText(dialog, IDC_SERVER, s.server);
  SetFieldText(dialog, IDC_HOSTNAME, s.host_name);
  SetFieldText(dialog, IDC_USERNAME, s.user_name);
  SetFieldText(dialog, IDC_ZONE, s.zone);
  SetFieldText(dialog, IDC_CHECKIPURL, s.check_ip_url);
  SetFieldText(dialog, IDC_PROXY, s.proxy);
  ::CheckDlgButton(dialog, IDC_IPV4, s.ipv4 ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(dialog, IDC_IPV6, s.ipv6 ? BST_CHECKED : BST_UNCHECKED);
  SetFieldText(dialog, IDC_IPV6CHECKURL, s.ipv6_check_url);
  ::SetDlgItemInt(dialog, IDC_INTERVAL, s.interval, FALSE);
  ::SetDlgItemInt(dialog, IDC_REFRESHDAYS, s.refresh_days, FALSE);
  ShowProvider(dialog);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<DialogState*>(lparam);
      ::SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      Fill(dialog, *state);
      if (state->new_account) {
        ::SetFocus(::GetDlgItem(dialog, IDC_ACCOUNTNAME));
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_PROVIDER && HIWORD(wparam) == CBN_SELCHANGE) {
        ShowProvider(dialog);
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        EditedSettings edited;
        if (!Collect(dialog, edited)) return TRUE;
        // The fields are emptied at once: the clear text lives only in `edited`.
        ::SetDlgItemTextA(dialog, IDC_PASSWORD, "");
        ::SetDlgItemTextA(dialog, IDC_SECRET2, "");
        const DWORD saved = SaveEditedSettings(edited);
        if (saved != ERROR_SUCCESS) {
          // The dialog stays, with what was typed: the secrets go back
          // into their fields, so that another try needs nothing typed again.
          for (const auto& [id, secret] : {std::pair{IDC_PASSWORD, &edited.password},
                                           std::pair{IDC_SECRET2, &edited.second_secret}}) {
            std::wstring text = WidenUtf8(secret->text());
            ::SetDlgItemTextW(dialog, id, text.c_str());
            WipeText(text);
          }
          if (saved == ERROR_ALREADY_EXISTS) {
            // Made elsewhere meanwhile (or a key of that name left behind).
            RefuseText(dialog, IDC_ACCOUNTNAME,
                       "There is an account named \"" + edited.account_name + "\" already: choose another name.");
            return TRUE;
          }
          const std::wstring why = L"The settings could not be saved:\n\n" + SystemMessageW(saved);
          ::MessageBoxW(dialog, why.c_str(), WidenUtf8(kCaption).c_str(), MB_OK | MB_ICONERROR);
          return TRUE;
        }
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

bool ShowSettingsDialog(HINSTANCE instance, HWND owner, const std::string& account, bool new_account) {
  // A Unicode dialog: its edit fields keep any character the user types.
  DialogState state;
  state.account = account;
  state.new_account = new_account;
  return ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), owner, DialogProc,
                           reinterpret_cast<LPARAM>(&state)) == IDOK;
}

int RunSettingsAlone(HINSTANCE instance) {
  const AccountEdit edit = ElevatedEditOf(__argc, __argv);
  if (edit.kind == AccountEdit::Kind::kFirst && ReadAccounts().size() <= 1) {
    if (!ShowSettingsDialog(instance, nullptr, std::string(), false)) return 1;
    // The window that started us learns of it from the key; the log says who.
    LogEvent("settings changed");
    return 0;
  }
  return RunAccountsEditor(instance, edit) ? 0 : 1;
}

}  // namespace qvr
