// Simulated resources of the running program. Names and types are compared
// without regard to case, as Windows does for string resource identifiers.
#pragma once

#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

class SimPlatform;

class SimResources : public Resources {
 public:
  explicit SimResources(SimPlatform& sim) : sim_(sim) {}

  Error Find(std::string_view name, std::string_view type,
             std::span<const std::uint8_t>& bytes) override;

  // Adds or replaces a resource; bytes handed out earlier stay valid.
  void AddResource(std::string_view name, std::string_view type,
                   std::span<const std::uint8_t> bytes);
  void AddResource(std::string_view name, std::string_view type, std::string_view text);
  void RemoveResource(std::string_view name, std::string_view type);

 private:
  struct Item {
    std::string name, type;
    std::vector<std::uint8_t> bytes;
    bool removed = false;
  };
  SimPlatform& sim_;
  std::list<Item> items_;  // a list: handed-out spans never move
};

}  // namespace platform::sim
