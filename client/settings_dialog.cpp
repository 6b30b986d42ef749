/*
 * Runs the modal settings dialog. WM_INITDIALOG fills the fields from the stored settings. OK
 * collects and checks them, saves them, and closes only when the save worked; Cancel closes
 * without saving. ShowSettingsDialog therefore reports true only after a successful save.
 */
#include "settings_dialog.h"

#include <string>

#include "client/dyndns.h"
#include "client_resources.h"
#include "protect.h"
#include "settings.h"

namespace qvr {
namespace {

constexpr int kMaxField = 1024;

std::string FieldText(HWND dialog, int id) {
  // One byte more than the limit, for the terminating zero; resizing to the returned count leaves
  // exactly the field's text.
  std::string text(kMaxField + 1, '\0');
  const UINT n = ::GetDlgItemTextA(dialog, id, text.data(), kMaxField + 1);
  text.resize(n);
  return text;
}

void Refuse(HWND dialog, int id, const char* why) {
  ::MessageBoxA(dialog, why, "Orvex QVR Settings", MB_OK | MB_ICONWARNING);
  ::SetFocus(::GetDlgItem(dialog, id));
}

// Reads and checks the fields; false after telling the user what is wrong.
bool Collect(HWND dialog, EditedSettings& out) {
  out.server = FieldText(dialog, IDC_SERVER);
  out.host_name = FieldText(dialog, IDC_HOSTNAME);
  out.user_name = FieldText(dialog, IDC_USERNAME);
  out.check_ip_url = FieldText(dialog, IDC_CHECKIPURL);
  dyndns::Url url;
  // An empty server or check-IP URL is accepted as it is; `url` serves only as scratch for
  // parsing.
  if (!out.server.empty() && !dyndns::ParseServer(out.server, url)) {
    Refuse(dialog, IDC_SERVER, "The server is a host name, optionally followed by :port.");
    return false;
  }
  if (!out.check_ip_url.empty() && !dyndns::ParseUrl(out.check_ip_url, url)) {
    Refuse(dialog, IDC_CHECKIPURL,
           "The check-IP URL starts with https:// (http:// only for this computer's own address).");
    return false;
  }
  BOOL ok = FALSE;
  // Read as unsigned, so text such as "-5", "", or letters sets `ok` to false and is refused.
  const UINT interval = ::GetDlgItemInt(dialog, IDC_INTERVAL, &ok, FALSE);
  if (!ok || interval < dyndns::kMinIntervalMinutes || interval > 100000) {
    Refuse(dialog, IDC_INTERVAL, "The interval is a number of minutes, at least 5.");
    return false;
  }
  out.interval = interval;
  // Read only after every check has passed, so a refused form never holds the password in `out`.
  out.password = FieldText(dialog, IDC_PASSWORD);
  return true;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      const Settings s = ReadSettings();
      // Every text field is capped at 1024 characters, matching FieldText's buffer. The password
      // field is capped but never filled, so the stored password is never shown.
      for (int id : {IDC_SERVER, IDC_HOSTNAME, IDC_USERNAME, IDC_PASSWORD, IDC_CHECKIPURL}) {
        ::SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kMaxField, 0);
      }
      ::SetDlgItemTextA(dialog, IDC_SERVER, s.server.c_str());
      ::SetDlgItemTextA(dialog, IDC_HOSTNAME, s.host_name.c_str());
      ::SetDlgItemTextA(dialog, IDC_USERNAME, s.user_name.c_str());
      ::SetDlgItemTextA(dialog, IDC_CHECKIPURL, s.check_ip_url.c_str());
      ::SetDlgItemInt(dialog, IDC_INTERVAL, s.interval, FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        EditedSettings edited;
        // Returning TRUE keeps the dialog open with the focus on the refused field.
        if (!Collect(dialog, edited)) return TRUE;
        // The field is emptied at once: the clear text lives only in `edited`.
        ::SetDlgItemTextA(dialog, IDC_PASSWORD, "");
        const bool saved = SaveEditedSettings(edited);
        // Wiped whether or not the save worked.
        Wipe(edited.password);
        if (!saved) {
          ::MessageBoxA(dialog,
                        "The settings could not be saved (no right to write them, or the "
                        "password could not be protected).",
                        "Orvex QVR Settings", MB_OK | MB_ICONERROR);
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
  return ::DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETTINGS), owner, DialogProc, 0) == IDOK;
}

}  // namespace qvr
