// What a user does to the accounts, from the window or from the elevated
// editor alike: add one, edit one, remove one. Each asks what it must (the
// dialog, a confirmation) and says what went wrong.
#pragma once

#include <windows.h>

#include <string>

namespace qvr {

struct AccountEdit {
  enum class Kind { kFirst, kEdit, kAdd, kRemove };
  Kind kind = Kind::kFirst;
  std::string name;  // kEdit, kRemove
};

// The arguments after kSettingsSwitch that start the elevated editor on
// `edit`, and back.
std::string ElevatedEditArguments(const AccountEdit& edit);
AccountEdit ElevatedEditOf(int argc, const char* const* argv);

// Carries out `edit` in this process, which may change the settings; true
// when something changed.
bool RunAccountEdit(HINSTANCE instance, HWND owner, const AccountEdit& edit);

}  // namespace qvr
