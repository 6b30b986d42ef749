// Simulated registry: the four roots, case-insensitive key and value names,
// typed raw values, per-hive access for the current user, handle checks, and
// injected failures. Journal entries name keys by their stored spelling,
// e.g. "registry.SetStringValue HKEY_LOCAL_MACHINE\SOFTWARE\X\Name=value";
// failed calls are journalled with a "failed " prefix. Closing an opened key
// is journalled too ("registry.CloseKey ..."), so tests can see flush-then-close.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

class SimPlatform;

// What the current user may do in one hive.
enum class HiveAccess { kFull, kReadOnly };

struct SimValue {
  ValueType type = ValueType::kNone;
  std::vector<std::uint8_t> data;
};

class SimRegistry : public Registry {
 public:
  explicit SimRegistry(SimPlatform& sim);
  ~SimRegistry() override;

  Error OpenKey(Handle parent, std::string_view path, std::uint32_t access, bool create,
                UniqueRegKey& out) override;
  Error QueryValueInfo(Handle key, std::string_view name, ValueType& type,
                       std::uint32_t& size) override;
  Error QueryValue(Handle key, std::string_view name, ValueType& type,
                   std::vector<std::uint8_t>& data) override;
  Error SetStringValue(Handle key, std::string_view name, std::string_view text) override;
  Error SetValue(Handle key, std::string_view name, ValueType type,
                 std::span<const std::uint8_t> data) override;
  Error DeleteValue(Handle key, std::string_view name) override;
  Error FlushKey(Handle key) override;
  Error CloseKey(Handle key) override;

  // ---- what only tests do (tests/support/test_operations.h), with the same
  // rules, faults and journal as the calls above
  // A key and everything below it (RegDeleteTree on parent+path).
  Error DeleteTree(Handle parent, std::string_view path);

  // ---- set-up and inspection for tests; no access checks, no journal
  void SetHiveAccess(RegRoot root, HiveAccess access);
  void SeedValue(RegRoot root, std::string_view path, std::string_view name, ValueType type,
                 std::span<const std::uint8_t> data);
  void SeedString(RegRoot root, std::string_view path, std::string_view name,
                  std::string_view text);  // REG_SZ with its terminating zero
  void SeedKey(RegRoot root, std::string_view path);
  bool KeyExists(RegRoot root, std::string_view path) const;
  std::optional<SimValue> GetValue(RegRoot root, std::string_view path,
                                   std::string_view name) const;
  // A REG_SZ/REG_EXPAND_SZ value as text, cut at the first zero.
  std::optional<std::string> GetString(RegRoot root, std::string_view path,
                                       std::string_view name) const;
  // Keys opened and not yet closed (predefined roots are never counted).
  std::size_t open_key_count() const { return open_.size(); }

  // ---- injected failures, each used once by the next matching call
  // The next QueryValue of a value with this name (any key) fails with
  // `error` although QueryValueInfo succeeds.
  void FailNextDataRead(std::string_view value_name, Error error = err::kInvalidData);
  // The next SetStringValue/SetValue of a value with this name fails.
  void FailNextSet(std::string_view value_name, Error error = err::kAccessDenied);

  struct Node;

 private:
  struct OpenEntry {
    std::shared_ptr<Node> node;
    RegRoot root;
    std::uint32_t access;
  };
  struct Target {
    std::shared_ptr<Node> node;
    RegRoot root;
    std::uint32_t access;  // the access the handle was opened with
  };

  Error Resolve(Handle key, Target& target) const;
  Error SetRaw(Handle key, std::string_view name, ValueType type,
               std::span<const std::uint8_t> data, const std::string& shown,
               std::string_view call);
  std::shared_ptr<Node> Root(RegRoot root) const;
  std::shared_ptr<Node> Walk(RegRoot root, std::string_view path, bool create);
  std::shared_ptr<Node> Find(RegRoot root, std::string_view path) const;
  void Log(bool ok, std::string entry, Error e);

  SimPlatform& sim_;
  std::map<RegRoot, std::shared_ptr<Node>> roots_;
  std::map<RegRoot, HiveAccess> hive_access_;
  std::map<Handle, OpenEntry> open_;
  Handle next_handle_ = 0x1000;
  std::optional<std::pair<std::string, Error>> fail_read_;
  std::optional<std::pair<std::string, Error>> fail_set_;
};

}  // namespace platform::sim
