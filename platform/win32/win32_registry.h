// The registry through the ANSI API of advapi32.
#pragma once

#include "platform/platform.h"

namespace platform::win32 {

// Each method turns the Handle into an HKEY with ToHkey and passes the advapi32 status back as an
// Error.
class Win32Registry : public Registry {
 public:
  // With create set, a missing key is made non-volatile; out receives the key only on success,
  // bound to this registry for closing.
  Error OpenKey(Handle parent, std::string_view path, std::uint32_t access, bool create,
                UniqueRegKey& out) override;
  Error QueryValueInfo(Handle key, std::string_view name, ValueType& type,
                       std::uint32_t& size) override;
  // Rereads with a larger buffer until the value fits, so data gets the whole current value.
  Error QueryValue(Handle key, std::string_view name, ValueType& type,
                   std::vector<std::uint8_t>& data) override;
  Error SetStringValue(Handle key, std::string_view name, std::string_view text) override;
  Error SetValue(Handle key, std::string_view name, ValueType type,
                 std::span<const std::uint8_t> data) override;
  Error DeleteValue(Handle key, std::string_view name) override;
  Error FlushKey(Handle key) override;
  Error CloseKey(Handle key) override;
};

}  // namespace platform::win32
