/*
 * Keeps one notification-area icon for a window. Show adds it or updates it in place; Readd adds
 * it again from the remembered icon and tip; Notify shows a balloon on it; Remove deletes it.
 * shown_ records whether the shell holds the icon, and every call starts from Base, so all of them
 * name the same window and id.
 */
#include "tray_icon.h"

#include <shellapi.h>

namespace qvr {
namespace {

constexpr UINT kIconId = 1;

NOTIFYICONDATAA Base(HWND window) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

// Copies into a fixed field, cut to fit (with "..." where it was cut).
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  lstrcpynA(field, text.c_str(), N);
  // Example with N = 128 and a 200-character text: 127 characters are copied, then "..."
  // overwrites positions 124 to 126, and the zero at 127 stays.
  if (text.size() >= N && N > 4) lstrcpyA(field + N - 4, "...");
}

}  // namespace

bool TrayIcon::Show(HICON icon, const std::string& tip) {
  icon_ = icon;
  tip_ = tip;
  NOTIFYICONDATAA data = Base(window_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = callback_;
  data.hIcon = icon;
  Put(data.szTip, tip);
  // A failed modify falls through to adding the icon again.
  if (shown_ && ::Shell_NotifyIconA(NIM_MODIFY, &data)) return true;
  shown_ = ::Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
  return shown_;
}

bool TrayIcon::Readd() {
  // Cleared so that Show adds instead of modifying; false when no icon was ever shown.
  shown_ = false;
  return icon_ && Show(icon_, tip_);
}

bool TrayIcon::Notify(const std::string& title, const std::string& text, bool warning) {
  // A balloon needs the icon to be present, so nothing is sent before Show has succeeded.
  if (!shown_) return false;
  NOTIFYICONDATAA data = Base(window_);
  data.uFlags = NIF_INFO;
  Put(data.szInfoTitle, title);
  Put(data.szInfo, text);
  data.dwInfoFlags = warning ? NIIF_WARNING : NIIF_INFO;
  return ::Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

void TrayIcon::Remove() {
  if (!shown_) return;
  NOTIFYICONDATAA data = Base(window_);
  ::Shell_NotifyIconA(NIM_DELETE, &data);
  shown_ = false;
}

}  // namespace qvr
