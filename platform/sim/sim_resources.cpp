/*
 * Looks up, adds and removes simulated program resources kept as a list of items matched through
 * SameName. Find first lets the platform's fault injector fail the lookup, then scans the items
 * and skips removed ones. AddResource marks any earlier match removed and appends a fresh copy, so
 * spans handed out earlier still point at the old item's bytes.
 */
#include "platform/sim/sim_resources.h"

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_text.h"

namespace platform::sim {

Error SimResources::Find(std::string_view name, std::string_view type,
                         std::span<const std::uint8_t>& bytes) {
  // A damaged program file: the section that holds the resource is unreadable.
  if (Error e = sim_.faults().Check(err::kResourceDataNotFound, [&] {
        return "resources.Find " + std::string(name);
      }))
    return e;
  // Set when any live item has the requested type, so a miss can say which part was missing.
  bool type_seen = false;
  for (const Item& item : items_) {
    if (item.removed || !SameName(item.type, type)) continue;
    type_seen = true;
    if (SameName(item.name, name)) {
      bytes = std::span<const std::uint8_t>(item.bytes);
      return err::kSuccess;
    }
  }
  // For example, asking for "ICON"/"b" when only "ICON"/"a" is live gives kResourceNameNotFound;
  // with no live "ICON" item it gives kResourceTypeNotFound.
  return type_seen ? err::kResourceNameNotFound : err::kResourceTypeNotFound;
}

void SimResources::AddResource(std::string_view name, std::string_view type,
                               std::span<const std::uint8_t> bytes) {
  RemoveResource(name, type);
  items_.push_back(Item{std::string(name), std::string(type),
                        std::vector<std::uint8_t>(bytes.begin(), bytes.end()), false});
}

void SimResources::AddResource(std::string_view name, std::string_view type,
                               std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  AddResource(name, type, std::span<const std::uint8_t>(p, text.size()));
}

void SimResources::RemoveResource(std::string_view name, std::string_view type) {
  // Marked, not erased: a span handed out earlier must stay valid.
  for (Item& item : items_)
    if (SameName(item.name, name) && SameName(item.type, type)) item.removed = true;
}

}  // namespace platform::sim
