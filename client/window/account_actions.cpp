/*
 * Turns an account edit into command-line arguments for an elevated copy of the program, and
 * parses those arguments back. It also carries an edit out in this process: the settings dialog
 * for the first account, an edit or an add, and a confirmed removal for a remove. The arguments
 * always begin with kSettingsSwitch, and account names are passed quoted.
 */
#include "client/window/account_actions.h"

#include "client/contract.h"
#include "client/window/settings_dialog.h"
#include "client/windows/event_log.h"
#include "client/windows/settings.h"
#include "client/windows/system_message.h"
#include "client/windows/wide_text.h"
#include "common/command_line.h"

namespace qvr {
namespace {

bool ConfirmAndRemove(HWND owner, const std::string& name) {
  const std::wstring caption = WidenUtf8(kProductName);
  const std::wstring question =
      WidenUtf8("Remove the account \"" + name +
                "\"? Its settings and its stored secrets are deleted; its names at the provider "
                "keep the address they have.");
  // MB_DEFBUTTON2 makes No the default, so pressing Enter alone removes nothing.
  if (::MessageBoxW(owner, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
      IDYES) {
    return false;
  }
  const DWORD removed = RemoveAccount(name);
  if (removed == ERROR_SUCCESS) {
    LogEvent(("account removed: " + name).c_str());
    return true;
  }
  // ERROR_DIR_NOT_EMPTY from RemoveAccount gets its own explanation about the first account. Any
  // other code is shown with the system's text for it.
  const std::wstring why =
      removed == ERROR_DIR_NOT_EMPTY
          ? WidenUtf8("The first account stays while others exist: earlier versions and the installer "
                      "keep their settings there.")
          : L"The account could not be removed:\n\n" + SystemMessageW(removed);
  ::MessageBoxW(owner, why.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace

// For example, removing "home" yields kSettingsSwitch, kRemoveAccountSwitch and the quoted name,
// separated by spaces. kFirst yields kSettingsSwitch alone.
std::string ElevatedEditArguments(const AccountEdit& edit) {
  std::string arguments = kSettingsSwitch;
  switch (edit.kind) {
    case AccountEdit::Kind::kFirst: break;
    case AccountEdit::Kind::kAdd: arguments += std::string(" ") + kAddAccountSwitch; break;
    case AccountEdit::Kind::kEdit:
      arguments += std::string(" ") + kEditAccountSwitch + " " + common::QuotedArgument(edit.name);
      break;
    case AccountEdit::Kind::kRemove:
      arguments += std::string(" ") + kRemoveAccountSwitch + " " + common::QuotedArgument(edit.name);
      break;
  }
  return arguments;
}

// Add is checked first, then edit, then remove, and the first one found wins. When none is found,
// the result stays kFirst with an empty name.
AccountEdit ElevatedEditOf(int argc, const char* const* argv) {
  AccountEdit edit;
  if (common::HasSwitch(argc, argv, kAddAccountSwitch)) {
    edit.kind = AccountEdit::Kind::kAdd;
  } else if (const char* name = common::ValueAfter(argc, argv, kEditAccountSwitch)) {
    edit = {AccountEdit::Kind::kEdit, name};
  } else if (const char* removed = common::ValueAfter(argc, argv, kRemoveAccountSwitch)) {
    edit = {AccountEdit::Kind::kRemove, removed};
  }
  return edit;
}

bool RunAccountEdit(HINSTANCE instance, HWND owner, const AccountEdit& edit) {
  switch (edit.kind) {
    case AccountEdit::Kind::kFirst:
      return ShowSettingsDialog(instance, owner, std::string(), false);
    case AccountEdit::Kind::kEdit:
      return ShowSettingsDialog(instance, owner, edit.name, false);
    case AccountEdit::Kind::kAdd:
      return ShowSettingsDialog(instance, owner, std::string(), true);
    case AccountEdit::Kind::kRemove:
      return ConfirmAndRemove(owner, edit.name);
  }
  // Reached only for a value outside the four kinds.
  return false;
}

}  // namespace qvr
