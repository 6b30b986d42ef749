/*
 * Reads the client's settings from the registry. The settings key is opened read-only under the
 * machine root first, then the user's, and a few string values are copied into a Settings. A
 * missing key or value leaves that field at its default.
 */
#include "settings.h"

#include <windows.h>

#include "client/contract.h"
#include "platform/win32/owned.h"

namespace qvr {

using platform::win32::UniqueHkey;

namespace {

UniqueHkey OpenSettingsKey() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(root, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
      return UniqueHkey(key);
  }
  return UniqueHkey();
}

// Reads a string or expandable-string value, unexpanded, cut at the first
// zero; false (and `out` untouched) when it is missing or of another type.
bool ReadString(HKEY key, const char* name, std::string& out) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The first query's size includes any terminating zero; the text is cut at its first zero, so
  // "abc\0", stored as 4 bytes, gives "abc".
  std::string data(size, '\0');
  if (size > 0 && ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                     &size) != ERROR_SUCCESS) {
    return false;
  }
  data.resize(size);
  const auto zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  out = std::move(data);
  return true;
}

}  // namespace

Settings ReadSettings() {
  Settings s;
  UniqueHkey key = OpenSettingsKey();
  if (!key) return s;
  ReadString(key.Get(), "HostName", s.host_name);
  ReadString(key.Get(), "LastStatus", s.last_status);
  std::string password;
  // The password is read only to test for emptiness, then zeroed in memory.
  s.tray_password_set = ReadString(key.Get(), "TrayPassword", password) && !password.empty();
  ::SecureZeroMemory(password.data(), password.size());
  std::string splash;
  // Any value other than "1" turns the splash off; an absent or non-string value keeps true.
  if (ReadString(key.Get(), "DisplaySplash", splash)) s.display_splash = splash == "1";
  return s;
}

}  // namespace qvr
