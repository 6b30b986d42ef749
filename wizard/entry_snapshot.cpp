/*
 * Records chosen values of one registry key at construction and can write them back later. Each
 * value keeps its type and raw bytes, or is marked missing, and Restore sets or deletes each one
 * accordingly before flushing the key.
 */
#include "wizard/entry_snapshot.h"

#include "platform/platform.h"

namespace wizard {

EntrySnapshot::EntrySnapshot(platform::RegRoot root, std::string_view path,
                             const std::vector<std::string_view>& names)
    : root_(root), path_(path) {
  auto& registry = platform::Current().registry();
  platform::UniqueRegKey key;
  // A key that cannot be opened is not an error: every name is then recorded as missing, so a
  // later Restore deletes each of them.
  const bool opened = registry.OpenKey(platform::ToHandle(root), path, platform::access::kKeyRead,
                                       false, key) == platform::err::kSuccess;
  for (std::string_view name : names) {
    Value value{std::string(name), std::nullopt};
    platform::ValueType type = platform::ValueType::kNone;
    std::vector<std::uint8_t> data;
    if (opened && registry.QueryValue(key.Get(), name, type, data) == platform::err::kSuccess)
      value.data.emplace(type, std::move(data));
    values_.push_back(std::move(value));
  }
}

void EntrySnapshot::Restore() const noexcept {
  try {
    auto& registry = platform::Current().registry();
    platform::UniqueRegKey key;
    // The key is opened, not created, so if it is gone by now nothing is restored.
    if (registry.OpenKey(platform::ToHandle(root_), path_, platform::access::kKeyAllAccess, false,
                         key) != platform::err::kSuccess)
      return;
    for (const Value& value : values_) {
      if (value.data)
        (void)registry.SetValue(key.Get(), value.name, value.data->first, value.data->second);
      else
        (void)registry.DeleteValue(key.Get(), value.name);
    }
    (void)registry.FlushKey(key.Get());
  } catch (...) {
    // Out of memory while putting things back: the original error is the one
    // the user needs to see.
  }
}

}  // namespace wizard
