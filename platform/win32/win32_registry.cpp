#include "platform/win32/win32_registry.h"

#include "platform/win32/windows_api.h"

#include <string>

#include "platform/win32/handle_cast.h"

namespace platform::win32 {

Error Win32Registry::OpenKey(Handle parent, std::string_view path, std::uint32_t access,
                             bool create, UniqueRegKey& out) {
  const std::string sub(path);
  HKEY key = nullptr;
  LSTATUS rc;
  if (create) {
    DWORD disposition = 0;
    rc = RegCreateKeyExA(ToHkey(parent), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         access, nullptr, &key, &disposition);
  } else {
    rc = RegOpenKeyExA(ToHkey(parent), sub.c_str(), 0, access, &key);
  }
  if (rc != ERROR_SUCCESS) return static_cast<Error>(rc);
  out.Reset(FromHkey(key), *this);
  return err::kSuccess;
}

Error Win32Registry::QueryValueInfo(Handle key, std::string_view name, ValueType& type,
                                    std::uint32_t& size) {
  const std::string value(name);
  DWORD t = 0, n = 0;
  const LSTATUS rc = RegQueryValueExA(ToHkey(key), value.c_str(), nullptr, &t, nullptr, &n);
  if (rc != ERROR_SUCCESS) return static_cast<Error>(rc);
  type = static_cast<ValueType>(t);
  size = n;
  return err::kSuccess;
}

Error Win32Registry::QueryValue(Handle key, std::string_view name, ValueType& type,
                                std::vector<std::uint8_t>& data) {
  const std::string value(name);
  std::vector<std::uint8_t> buffer;
  // The value may grow between the size query and the read; ask again then.
  for (;;) {
    DWORD t = 0;
    DWORD n = static_cast<DWORD>(buffer.size());
    LSTATUS rc = RegQueryValueExA(ToHkey(key), value.c_str(), nullptr, &t,
                                  buffer.empty() ? nullptr : buffer.data(), &n);
    if (rc == ERROR_SUCCESS && (!buffer.empty() || n == 0)) {
      buffer.resize(n);
      type = static_cast<ValueType>(t);
      data = std::move(buffer);
      return err::kSuccess;
    }
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return static_cast<Error>(rc);
    buffer.resize(n == 0 ? 1 : n);
  }
}

Error Win32Registry::SetStringValue(Handle key, std::string_view name, std::string_view text) {
  const std::string value(name);
  const std::string data(text);  // c_str() carries the terminating zero
  const LSTATUS rc =
      RegSetValueExA(ToHkey(key), value.c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1));
  return static_cast<Error>(rc);
}

Error Win32Registry::SetValue(Handle key, std::string_view name, ValueType type,
                              std::span<const std::uint8_t> data) {
  const std::string value(name);
  // For string types the ANSI call looks at the byte after the data and, when
  // the data lacks its zero and that byte is zero, stores one byte more. A
  // copy followed by a non-zero byte keeps the value exactly as given and the
  // call inside our own buffer.
  const bool text = type == ValueType::kString || type == ValueType::kExpandString ||
                    type == ValueType::kMultiString;
  std::vector<std::uint8_t> copy;
  const BYTE* bytes = data.data();
  if (text && !data.empty()) {
    copy.assign(data.begin(), data.end());
    copy.push_back(0xFF);
    bytes = copy.data();
  }
  const LSTATUS rc = RegSetValueExA(ToHkey(key), value.c_str(), 0, static_cast<DWORD>(type),
                                    bytes, static_cast<DWORD>(data.size()));
  return static_cast<Error>(rc);
}

Error Win32Registry::DeleteValue(Handle key, std::string_view name) {
  const std::string value(name);
  return static_cast<Error>(RegDeleteValueA(ToHkey(key), value.c_str()));
}

Error Win32Registry::FlushKey(Handle key) {
  return static_cast<Error>(RegFlushKey(ToHkey(key)));
}

Error Win32Registry::CloseKey(Handle key) {
  return static_cast<Error>(RegCloseKey(ToHkey(key)));
}

}  // namespace platform::win32
