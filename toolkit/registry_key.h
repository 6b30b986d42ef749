// One registry root and at most one open key, with the rules the installer
// relies on: full access on every open (so a key the user may only read
// does not open), paths relative to the open key unless they start with a
// backslash, and typed failures for reads and writes of string values.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "toolkit/os_error.h"

namespace toolkit {

class RegistryError : public Error {
 public:
  using Error::Error;
};

class RegistryKey {
 public:
  RegistryKey();   // root HKEY_CURRENT_USER, lazy write on
  ~RegistryKey();  // closes the key
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  platform::RegRoot RootKey() const { return root_; }
  // A different root closes the open key.
  void SetRootKey(platform::RegRoot root);
  bool LazyWrite() const { return lazy_write_; }
  // Off: every close flushes the key first.
  void SetLazyWrite(bool lazy) { lazy_write_ = lazy; }

  // Opens (or, with `can_create`, creates) `key` with full access. Without a
  // leading backslash the path counts from the open key when there is one,
  // else from the root. Success releases the previously open key; failure
  // leaves everything as it was.
  bool OpenKey(std::string_view key, bool can_create);
  void CloseKey();
  bool HasCurrentKey() const { return static_cast<bool>(key_); }
  platform::Handle CurrentKey() const { return key_.Get(); }
  const std::string& CurrentPath() const { return path_; }

  // "" for a missing value, a value without data, or no open key. Raises
  // RegistryError for a non-string type or a read that fails after its size
  // was known.
  std::string ReadString(std::string_view name);
  // Stores REG_SZ; raises RegistryError when the system refuses.
  void WriteString(std::string_view name, std::string_view value);
  // Stores REG_DWORD; raises RegistryError when the system refuses.
  void WriteInteger(std::string_view name, std::uint32_t value);
  bool ValueExists(std::string_view name);
  // Never raises.
  bool DeleteValue(std::string_view name);

 private:
  platform::RegRoot root_ = platform::RegRoot::kCurrentUser;
  bool lazy_write_ = true;
  platform::UniqueRegKey key_;
  std::string path_;
};

}  // namespace toolkit
