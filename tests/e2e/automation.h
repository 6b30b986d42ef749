// Drives the real installer from another process, as a person would: finds
// its window by caption, reads controls, clicks buttons, answers message
// boxes and takes screenshots. Controls are found by the name the installer
// attaches to every control window (property "QvrName", a global atom).
#pragma once

#include "platform/win32/owned.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class Installer {
 public:
  // Starts the program (with `arguments` after its quoted path) and waits
  // for its main window with `caption`.
  Installer(const std::string& exe, const std::string& caption,
            const std::string& arguments = "");
  ~Installer();  // kills the process if it is still running
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  HWND window() const { return window_; }
  bool started() const { return window_ != nullptr; }
  DWORD process_id() const { return process_id_; }
  // The kernel handles the installer's process holds now; 0 when unknown.
  DWORD HandleCount() const;

  HWND Control(const std::string& name) const;  // nullptr when absent
  std::string Text(const std::string& name) const;
  bool Visible(const std::string& name) const;
  bool Enabled(const std::string& name) const;
  bool Checked(const std::string& name) const;
  // Input is posted, as the system delivers it, and these return at once: a
  // posted message is not known to be handled when any round trip to the
  // installer returns (a sent message is served before posted ones), so a
  // test waits for the state it expects (WaitUntil and the Wait* below).
  // Posted input is handled in the order it was posted.
  void Click(const std::string& name) const;
  void CloseBox() const;  // WM_CLOSE, as the close box does
  // Keyboard input to the control that has the focus, as the keyboard
  // delivers it: a key press, or Alt with a letter.
  void Key(int virtual_key) const;
  void AltKey(char letter) const;
  // Alt held with a key that types nothing (Alt+Down): the system-key
  // messages the keyboard sends to the control that has the focus.
  void AltKeyDown(int virtual_key) const;
  // Replaces a text box's text, as a person selecting it and typing would;
  // sent, so the text is in place when this returns.
  void SetText(const std::string& name, const std::string& text) const;
  // Gives a control the focus the way a mouse click does; true once it has
  // it (waited for with a bound).
  bool FocusByClick(const std::string& name) const;
  HWND Focus() const;

  // Polls `done` every 50 ms until it holds or `timeout_ms` has passed;
  // whether it held at the end.
  static bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms = 10000);
  bool WaitText(const std::string& name, const std::string& text, DWORD timeout_ms = 10000) const;
  bool WaitChecked(const std::string& name, bool checked, DWORD timeout_ms = 10000) const;
  bool WaitVisible(const std::string& name, bool visible, DWORD timeout_ms = 10000) const;
  bool WaitFocus(HWND control, DWORD timeout_ms = 10000) const;
  // Waits until the Copy Files page has run its sequence to the end: the
  // install runs inside the Next click that shows the page, which becomes
  // the visible one only when the handler returns. True when it ended in
  // the finished page ("&Finish" enabled, the sequence's last step); false
  // on timeout or when the installer ended.
  bool WaitInstallEnded(DWORD timeout_ms = 90000) const;

  // A dialog ("#32770") of the installer's process with `caption`, waited for.
  HWND WaitDialog(const std::string& caption, DWORD timeout_ms = 10000) const;
  static std::string DialogText(HWND dialog);  // the text of its message
  // Presses a button of the box and waits (bounded) until the box is gone.
  static void Press(HWND dialog, int button_id);

  // Waits for the process to end; its exit code, or nullopt on timeout.
  std::optional<DWORD> WaitExit(DWORD timeout_ms = 15000);
  bool Running() const;

  // Saves the main window (as it is on the screen) to a 24-bit BMP file.
  bool Screenshot(const std::string& bmp_path) const { return ScreenshotOf(window_, bmp_path); }
  static bool ScreenshotOf(HWND window, const std::string& bmp_path);

 private:
  platform::win32::UniqueHandle process_;
  DWORD process_id_ = 0;
  HWND window_ = nullptr;
};

// Folder of the running program, without trailing backslash.
std::string ProgramFolder();

// The default install folder and the client's program group folder.
std::string DefaultInstallFolder();
std::string ProgramGroupFolder();

// Removes what an install leaves on the machine: the client's service, the
// files in the default folder and the folder, the program group, the
// uninstall entry and the client's settings keys. Cases stay independent.
void RemoveInstallation();

}  // namespace e2e
