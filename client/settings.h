// The client's settings, read once at start from "Software\Brastow\QVR":
// the machine-wide key where it can be opened, else the user's own (the
// installer creates the key at whichever root the user may write).
#pragma once

#include <string>

namespace qvr {

struct Settings {
  std::string host_name;
  std::string last_status;
  // Only whether a password is stored; the password itself is never kept
  // here, so it cannot reach the window or the log.
  bool tray_password_set = false;
  // "DisplaySplash" absent or "1": bring the window to the front at start.
  bool display_splash = true;
};

Settings ReadSettings();

}  // namespace qvr
