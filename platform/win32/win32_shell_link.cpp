/*
 * Passes each ShellLink setter to the wrapped IShellLinkA, copying the string_view first because
 * the interface takes null-terminated ANSI strings. Saving goes through IPersistFile with a UTF-16
 * name.
 */
#include "platform/win32/win32_shell_link.h"

#include <string>

namespace platform::win32 {
namespace {

// ToOle reinterprets char16_t text as wchar_t, which holds only when both are two bytes.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "OLE strings are UTF-16 here");

LPCOLESTR ToOle(const char16_t* text) { return reinterpret_cast<LPCOLESTR>(text); }

}  // namespace

HResult Win32ShellLink::SetPath(std::string_view path) {
  return link_->SetPath(std::string(path).c_str());
}

HResult Win32ShellLink::SetDescription(std::string_view text) {
  return link_->SetDescription(std::string(text).c_str());
}

HResult Win32ShellLink::SetArguments(std::string_view args) {
  return link_->SetArguments(std::string(args).c_str());
}

HResult Win32ShellLink::SetIconLocation(std::string_view path, int index) {
  return link_->SetIconLocation(std::string(path).c_str(), index);
}

HResult Win32PersistFile::Save(const char16_t* name, bool remember) {
  return file_->Save(ToOle(name), remember ? TRUE : FALSE);
}

}  // namespace platform::win32
