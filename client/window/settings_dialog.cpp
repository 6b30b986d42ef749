#include "client/window/settings_dialog.h"

#include <string>
#include <vector>

#include "client/core/address.h"
#include "client/core/host_ascii.h"
#include "client/core/providers.h"
#include "client/core/schedule.h"
#include "client/core/secret.h"
#include "client/core/settings_values.h"
#include "client/core/wipe.h"
#include "client/window/client_resources.h"
#include "client/windows/event_log.h"
#include "client/windows/idn.h"
#include "client/windows/settings.h"
#include "client/windows/system_message.h"
#include "client/windows/wide_text.h"

namespace qvr {
namespace {

constexpr int kMaxField = 1024;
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

const dyndns::Provider& SelectedProvider(HWND dialog) {
  const LRESULT index = ::SendDlgItemMessageA(dialog, IDC_PROVIDER, CB_GETCURSEL, 0, 0);
  const auto providers = dyndns::Providers();
  if (index < 0 || static_cast<std::size_t>(index) >= providers.size()) return providers.back();
  return providers[static_cast<std::size_t>(index)];
}

// The server field belongs to Custom; a preset names its own server, and
// the user-name hint says what that provider expects there.
void ShowProvider(HWND dialog) {
  const dyndns::Provider& provider = SelectedProvider(dialog);
  const bool custom = provider.host.empty();
  ::EnableWindow(::GetDlgItem(dialog, IDC_SERVER), custom);
  const std::string server_hint =
      custom ? std::string("host name, or host:port")
             : "updates go to " + std::string(provider.host);
  ::SetDlgItemTextA(dialog, IDC_SERVERHINT, server_hint.c_str());
  ::SetDlgItemTextA(dialog, IDC_USERHINT, std::string(provider.user_hint).c_str());
}

// Reads and checks the fields; false after telling the user what is wrong.
bool Collect(HWND dialog, EditedSettings& out) {
  const dyndns::Provider& provider = SelectedProvider(dialog);
  out.provider = std::string(provider.name);
  out.server = FieldText(dialog, IDC_SERVER);
  out.host_name = FieldText(dialog, IDC_HOSTNAME);
  out.user_name = FieldText(dialog, IDC_USERNAME);
  out.check_ip_url = FieldText(dialog, IDC_CHECKIPURL);
  out.proxy = FieldText(dialog, IDC_PROXY);
  out.ipv4 = ::IsDlgButtonChecked(dialog, IDC_IPV4) == BST_CHECKED;
  out.ipv6 = ::IsDlgButtonChecked(dialog, IDC_IPV6) == BST_CHECKED;
  out.ipv6_check_url = FieldText(dialog, IDC_IPV6CHECKURL);
  dyndns::Url url;
  if (provider.host.empty() && !out.server.empty() && !dyndns::ParseServer(out.server, url)) {
    Refuse(dialog, IDC_SERVER, "The server is a host name, optionally followed by :port.");
    return false;
  }
  std::vector<std::string> ascii;
  std::string refused;
  if (!dyndns::AsciiHostNames(dyndns::HostNames(out.host_name), IdnToAsciiName, ascii, refused)) {
    const std::wstring why = WidenUtf8("The host name \"" + refused +
                                       "\" has no international (IDNA) form that could be sent. "
                                       "Check its spelling.");
    ::MessageBoxW(dialog, why.c_str(), WidenUtf8(kCaption).c_str(), MB_OK | MB_ICONWARNING);
    ::SetFocus(::GetDlgItem(dialog, IDC_HOSTNAME));
    return false;
  }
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
  FieldText(dialog, IDC_PASSWORD, out.password.mutable_text());
  return true;
}

void Fill(HWND dialog) {
  const Settings s = ReadSettings();
  for (int id : {IDC_SERVER, IDC_HOSTNAME, IDC_USERNAME, IDC_PASSWORD, IDC_CHECKIPURL, IDC_PROXY,
                 IDC_IPV6CHECKURL}) {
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
  SetFieldText(dialog, IDC_CHECKIPURL, s.check_ip_url);
  SetFieldText(dialog, IDC_PROXY, s.proxy);
  ::CheckDlgButton(dialog, IDC_IPV4, s.ipv4 ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(dialog, IDC_IPV6, s.ipv6 ? BST_CHECKED : BST_UNCHECKED);
  SetFieldText(dialog, IDC_IPV6CHECKURL, s.ipv6_check_url);
  ::SetDlgItemInt(dialog, IDC_INTERVAL, s.interval, FALSE);
  ::SetDlgItemInt(dialog, IDC_REFRESHDAYS, s.refresh_days, FALSE);
  ShowProvider(dialog);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Fill(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_PROVIDER && HIWORD(wparam) == CBN_SELCHANGE) {
        ShowProvider(dialog);
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        EditedSettings edited;
        if (!Collect(dialog, edited)) return TRUE;
        // The field is emptied at once: the clear text lives only in `edited`.
        ::SetDlgItemTextA(dialog, IDC_PASSWORD, "");
        const DWORD saved = SaveEditedSettings(edited);
        if (saved != ERROR_SUCCESS) {
          // The dialog stays, with what was typed: the password goes back
          // into its field, so that another try needs nothing typed again.
          std::wstring password = WidenUtf8(edited.password.text());
          ::SetDlgItemTextW(dialog, IDC_PASSWORD, password.c_str());
          WipeText(password);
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

bool ShowSettingsDialog(HINSTANCE instance, HWND owner) {
  // A Unicode dialog: its edit fields keep any character the user types.
  return ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), owner, DialogProc, 0) == IDOK;
}

int RunSettingsAlone(HINSTANCE instance) {
  if (!ShowSettingsDialog(instance, nullptr)) return 1;
  // The window that started us learns of it from the key; the log says who.
  LogEvent("settings changed");
  return 0;
}

}  // namespace qvr
