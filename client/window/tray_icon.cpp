/*
 * Keeps one notification-area icon for a window through Shell_NotifyIconW, always identified by
 * the window plus icon id 1 that Base fills in. Show adds the icon or modifies it in place, Readd
 * forces a fresh add, Notify puts a balloon on an icon already shown, and Remove deletes it;
 * shown_ tracks whether the shell holds the icon.
 */
#include "client/window/tray_icon.h"

#include <shellapi.h>

#include "client/windows/wide_text.h"

namespace qvr {
namespace {

constexpr UINT kIconId = 1;

NOTIFYICONDATAW Base(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

// Copies UTF-8 text (a host name as the user typed it) into a fixed field,
// cut to fit (with "..." where it was cut).
template <std::size_t N>
void Put(wchar_t (&field)[N], const std::string& text) {
  const std::wstring wide = WidenUtf8(text);
  lstrcpynW(field, wide.c_str(), N);
  if (wide.size() >= N && N > 4) lstrcpyW(field + N - 4, L"...");
}

}  // namespace

bool TrayIcon::Show(HICON icon, const std::string& tip) {
  icon_ = icon;
  tip_ = tip;
  NOTIFYICONDATAW data = Base(window_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = callback_;
  data.hIcon = icon;
  Put(data.szTip, tip);
  // A failed modify falls through to an add, so an icon the shell dropped is put back.
  if (shown_ && ::Shell_NotifyIconW(NIM_MODIFY, &data)) return true;
  shown_ = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  return shown_;
}

bool TrayIcon::Readd() {
  // Clearing shown_ makes Show skip the modify and add anew; false when no icon was ever shown.
  shown_ = false;
  return icon_ && Show(icon_, tip_);
}

bool TrayIcon::Notify(const std::string& title, const std::string& text, bool warning) {
  if (!shown_) return false;
  NOTIFYICONDATAW data = Base(window_);
  data.uFlags = NIF_INFO;
  Put(data.szInfoTitle, title);
  Put(data.szInfo, text);
  data.dwInfoFlags = warning ? NIIF_WARNING : NIIF_INFO;
  return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void TrayIcon::Remove() {
  if (!shown_) return;
  NOTIFYICONDATAW data = Base(window_);
  ::Shell_NotifyIconW(NIM_DELETE, &data);
  shown_ = false;
}

}  // namespace qvr
