#include "platform/win32/win32_shell_link.h"

#include <string>

namespace platform::win32 {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "OLE strings are UTF-16 here");

// INFOTIPSIZE: the longest description and argument text a link holds.
constexpr int kInfoTipSize = 1024;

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

HResult Win32ShellLink::GetPath(std::string& path) {
  char buffer[MAX_PATH] = {};
  // The raw path: what was set, environment strings unexpanded.
  const HRESULT hr = link_->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
  if (SUCCEEDED(hr)) path = buffer;
  return hr;
}

HResult Win32ShellLink::GetDescription(std::string& text) {
  char buffer[kInfoTipSize] = {};
  const HRESULT hr = link_->GetDescription(buffer, kInfoTipSize);
  if (SUCCEEDED(hr)) text = buffer;
  return hr;
}

HResult Win32ShellLink::GetArguments(std::string& args) {
  char buffer[kInfoTipSize] = {};
  const HRESULT hr = link_->GetArguments(buffer, kInfoTipSize);
  if (SUCCEEDED(hr)) args = buffer;
  return hr;
}

HResult Win32ShellLink::GetIconLocation(std::string& path, int& index) {
  char buffer[MAX_PATH] = {};
  int icon = 0;
  const HRESULT hr = link_->GetIconLocation(buffer, MAX_PATH, &icon);
  if (SUCCEEDED(hr)) {
    path = buffer;
    index = icon;
  }
  return hr;
}

HResult Win32PersistFile::Save(const char16_t* name, bool remember) {
  return file_->Save(ToOle(name), remember ? TRUE : FALSE);
}

HResult Win32PersistFile::Load(const char16_t* name) {
  return file_->Load(ToOle(name), STGM_READ);
}

}  // namespace platform::win32
