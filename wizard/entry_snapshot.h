// The values of one registry key as they were before a step rewrote them,
// put back when the step fails half way, so that the key is wholly the old
// or wholly the new one: an add/remove-programs entry that mixes two
// versions can name files that are not there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace wizard {

class EntrySnapshot {
 public:
  // Reads `names` below `root`\`path`, raw, whatever their type; a missing
  // key or value is remembered as missing.
  EntrySnapshot(platform::RegRoot root, std::string_view path,
                const std::vector<std::string_view>& names);
  // Puts every value back as it was, deleting the ones that were missing.
  // Best effort: it runs while another error is on its way to the user.
  void Restore() const noexcept;

 private:
  struct Value {
    std::string name;
    std::optional<std::pair<platform::ValueType, std::vector<std::uint8_t>>> data;
  };
  platform::RegRoot root_;
  std::string path_;
  std::vector<Value> values_;
};

}  // namespace wizard
