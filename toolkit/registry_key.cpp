/*
 * Keeps one registry root, at most one open key handle and that key's path text. OpenKey resolves
 * a path against the open key or the root, opens it with full access, and swaps the new handle in
 * only on success. CloseKey flushes first unless lazy write is on. Reads and writes act on the
 * open key; with none open, reads give "" or false and writes raise RegistryError.
 */
#include "toolkit/registry_key.h"

#include <algorithm>
#include <vector>

namespace toolkit {
namespace {

platform::Registry& Reg() { return platform::Current().registry(); }

// For example, ("Failed to set data for", "Path") gives "Failed to set data for 'Path'".
std::string Quoted(std::string_view format_head, std::string_view name) {
  std::string text(format_head);
  text += " '";
  text += name;
  text += "'";
  return text;
}

}  // namespace

RegistryKey::RegistryKey() = default;

RegistryKey::~RegistryKey() { CloseKey(); }

void RegistryKey::SetRootKey(platform::RegRoot root) {
  // Setting the same root keeps the open key.
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

bool RegistryKey::OpenKey(std::string_view key, bool can_create) {
  // An empty path counts as relative, so with a key open it reopens that key; "\Software\X" drops
  // its backslash and opens from the root.
  const bool relative = key.empty() || key.front() != '\\';
  if (!relative) key.remove_prefix(1);
  const platform::Handle base =
      (relative && key_) ? key_.Get() : platform::ToHandle(root_);

  platform::UniqueRegKey opened;
  // An empty path reopens the base itself; there is nothing to create.
  const bool create = can_create && !key.empty();
  if (Reg().OpenKey(base, key, platform::access::kKeyAllAccess, create, opened) !=
      platform::err::kSuccess) {
    return false;
  }

  // With "Software\A" open, "B" records "Software\A\B"; an absolute path, or one opened with no
  // key open, records the path alone.
  std::string path;
  if (relative && key_ && !path_.empty()) {
    path = path_;
    if (!key.empty()) path += "\\";
  }
  path += key;
  // The path is built first because CloseKey clears path_.
  CloseKey();
  key_ = std::move(opened);
  path_ = std::move(path);
  return true;
}

void RegistryKey::CloseKey() {
  if (!key_) return;
  // Flush and still close: a flushed key that stays open would leak.
  if (!lazy_write_) (void)Reg().FlushKey(key_.Get());
  key_.Reset();
  path_.clear();
}

std::string RegistryKey::ReadString(std::string_view name) {
  if (!key_) return "";
  platform::ValueType type = platform::ValueType::kNone;
  std::uint32_t size = 0;
  // A missing value and a value with zero data size both give "" without raising.
  if (Reg().QueryValueInfo(key_.Get(), name, type, size) != platform::err::kSuccess || size == 0)
    return "";

  std::vector<std::uint8_t> data;
  if (Reg().QueryValue(key_.Get(), name, type, data) != platform::err::kSuccess)
    throw RegistryError(Quoted("Failed to get data for", name));
  if (type != platform::ValueType::kString && type != platform::ValueType::kExpandString)
    throw RegistryError(Quoted("Invalid data type for", name));

  // The read stops at the first zero byte, and takes all the bytes if there is none.
  const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
  return std::string(data.begin(), end);
}

void RegistryKey::WriteString(std::string_view name, std::string_view value) {
  if (!key_ || Reg().SetStringValue(key_.Get(), name, value) != platform::err::kSuccess)
    throw RegistryError(Quoted("Failed to set data for", name));
}

void RegistryKey::WriteInteger(std::string_view name, std::uint32_t value) {
  // The bytes are stored low byte first: 0x01020304 becomes 04 03 02 01.
  const std::uint8_t data[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value >> 16),
                                static_cast<std::uint8_t>(value >> 24)};
  if (!key_ ||
      Reg().SetValue(key_.Get(), name, platform::ValueType::kDword, data) != platform::err::kSuccess)
    throw RegistryError(Quoted("Failed to set data for", name));
}

bool RegistryKey::ValueExists(std::string_view name) {
  if (!key_) return false;
  platform::ValueType type = platform::ValueType::kNone;
  std::uint32_t size = 0;
  // Checks existence only; the value's type is not examined.
  return Reg().QueryValueInfo(key_.Get(), name, type, size) == platform::err::kSuccess;
}

bool RegistryKey::DeleteValue(std::string_view name) {
  if (!key_) return false;
  return Reg().DeleteValue(key_.Get(), name) == platform::err::kSuccess;
}

}  // namespace toolkit
