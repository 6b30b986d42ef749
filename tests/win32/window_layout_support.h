// What the client's window tests share: where a control lies, whether a
// window's controls stay inside it and clear of each other, where their
// pictures go, and the machine's scale for the programs a test starts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/window/client_resources.h"
#include "client_support.h"

namespace client_test {

inline RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Every field the dialog shows lies inside it and clear of the others.
inline void ExpectLaidOut(HWND dialog) {
  RECT client{};
  ::GetClientRect(dialog, &client);
  std::vector<std::pair<int, RECT>> shown;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    RECT r = ClientRectOf(dialog, child);
    if (::GetDlgCtrlID(child) == IDC_PROVIDER) r.bottom = r.top + 20;  // the closed list
    const int id = ::GetDlgCtrlID(child);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
        << "control " << id << " leaves the dialog";
    for (const auto& [other, o] : shown) {
      RECT both{};
      EXPECT_FALSE(::IntersectRect(&both, &r, &o)) << "controls " << id << " and " << other;
    }
    shown.emplace_back(id, r);
  }
}

// Beside the end-to-end tests' pictures, in the build tree's e2e-shots.
inline std::string ShotPath(const std::string& name) {
  char exe[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
  const std::string dir(exe);
  const std::string folder = dir.substr(0, dir.find_last_of('\\')) + "\\..\\e2e-shots";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + name + ".bmp";
}

// The machine's scale for programs started from now on (Wine reads it as a
// program starts); the value before comes back at the end.
class ScaleForNewPrograms {
 public:
  explicit ScaleForNewPrograms(DWORD dpi) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
      return;
    }
    key_.Reset(key);
    DWORD size = sizeof before_;
    had_ = ::RegQueryValueExA(key, "LogPixels", nullptr, nullptr,
                              reinterpret_cast<BYTE*>(&before_), &size) == ERROR_SUCCESS;
    set_ = ::RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                            sizeof dpi) == ERROR_SUCCESS;
  }
  ~ScaleForNewPrograms() {
    if (!key_) return;
    if (had_) {
      ::RegSetValueExA(key_.Get(), "LogPixels", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&before_), sizeof before_);
    } else {
      ::RegDeleteValueA(key_.Get(), "LogPixels");
    }
  }
  ScaleForNewPrograms(const ScaleForNewPrograms&) = delete;
  ScaleForNewPrograms& operator=(const ScaleForNewPrograms&) = delete;
  bool set() const { return set_; }

 private:
  UniqueHkey key_;
  DWORD before_ = 0;
  bool had_ = false;
  bool set_ = false;
};

}  // namespace client_test
