// The client's icon in the notification area: added for a window, changed
// in place, taken away when the owner goes (or the window with it). Explorer
// forgets every icon when it restarts: Readd() puts it back on the
// "TaskbarCreated" message.
#pragma once

#include "platform/win32/windows_api.h"

#include <string>

namespace qvr {

class TrayIcon {
 public:
  // `callback` is the message the icon's mouse events come as.
  TrayIcon(HWND window, UINT callback) : window_(window), callback_(callback) {}
  ~TrayIcon() { Remove(); }
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Adds the icon, or changes it when it is there; false when the shell
  // refuses (no notification area).
  bool Show(HICON icon, const std::string& tip);
  bool Readd();
  bool shown() const { return shown_; }
  // One balloon (a toast on newer systems) over the icon.
  bool Notify(const std::string& title, const std::string& text, bool warning);
  void Remove();

 private:
  HWND window_;
  UINT callback_;
  HICON icon_ = nullptr;  // not owned: the caller keeps it while shown
  std::string tip_;
  bool shown_ = false;
};

}  // namespace qvr
