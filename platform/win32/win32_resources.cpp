#include "platform/win32/win32_resources.h"

#include "platform/win32/windows_api.h"

#include <string>

namespace platform::win32 {

Error Win32Resources::Find(std::string_view name, std::string_view type,
                           std::span<const std::uint8_t>& bytes) {
  const std::string n(name), t(type);
  HRSRC info = FindResourceA(nullptr, n.c_str(), t.c_str());
  if (info == nullptr) return GetLastError();
  // Resources of the running image are never freed, so the span outlives
  // this call without an owner.
  HGLOBAL loaded = LoadResource(nullptr, info);
  if (loaded == nullptr) return GetLastError();
  const void* data = LockResource(loaded);
  if (data == nullptr) return err::kResourceDataNotFound;
  const DWORD size = SizeofResource(nullptr, info);
  bytes = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size);
  return err::kSuccess;
}

}  // namespace platform::win32
