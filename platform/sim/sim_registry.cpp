/*
 * Simulates the Windows registry as four root trees of nodes, each holding case-folded maps of its
 * subkeys and values. OpenKey walks or creates nodes from a root or an open handle and records the
 * node, its root and the rights asked for in a handle table. The value, flush and delete calls
 * resolve a handle through that table. Most then check rights, whether the hive is read-only,
 * one-shot failures and the fault plan, and record success or failure in the journal. Deleting a
 * tree marks the removed nodes as deleted, so handles still open on them fail with the key-deleted
 * error. The set-up calls at the end walk the same trees with no checks and no journal.
 */
#include "platform/sim/sim_registry.h"

#include <utility>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_text.h"

namespace platform::sim {
namespace {

constexpr Error kKeyDeleted = 1018;  // ERROR_KEY_DELETED
// Bits an open handle's rights must hold: the first to read values, the second to set or delete
// them.
constexpr std::uint32_t kQueryValue = 0x0001;
constexpr std::uint32_t kSetValue = 0x0002;
// Rights that change a key or what is below it.
constexpr std::uint32_t kWriteRights =
    0x0002 | 0x0004 | 0x0020 | 0x10000 | 0x40000 | 0x80000 | 0x10000000 | 0x40000000;

// Used as each root node's path, so every journal entry starts with the full root name.
const char* RootName(RegRoot root) {
  switch (root) {
    case RegRoot::kClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegRoot::kCurrentUser: return "HKEY_CURRENT_USER";
    case RegRoot::kLocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegRoot::kUsers: return "HKEY_USERS";
  }
  return "?";
}

// Every handle from the classes root to the users root counts as a predefined root; Resolve casts
// it straight back to RegRoot and never looks it up in the handle table.
bool IsRoot(Handle h) {
  return h >= ToHandle(RegRoot::kClassesRoot) && h <= ToHandle(RegRoot::kUsers);
}

// Splits a relative key path. The registry refuses empty names inside a
// path; a trailing backslash is tolerated.
bool SplitPath(std::string_view path, std::vector<std::string_view>& parts) {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  parts.clear();
  // An empty path, or one made only of backslashes, yields no parts and means the key itself. For
  // example "A\B\" gives A and B, while "A\\B" fails at its empty middle part.
  if (path.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    // On the last part end is npos, so the count wraps to a huge value, and substr clamps it to
    // the rest of the path.
    const std::string_view part = path.substr(start, end - start);
    if (part.empty()) return false;
    parts.push_back(part);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// The terminating zero byte is copied as well; GetString cuts the text off there.
std::string Printable(const std::vector<std::uint8_t>& data) {
  return std::string(data.begin(), data.end());
}

}  // namespace

// Values keep the spelling they were first written with under a folded key. Nodes are shared, so a
// handle in the table keeps its node alive after the parent drops it.
struct SimRegistry::Node {
  std::string path;  // full, as stored, for the journal
  std::map<std::string, std::pair<std::string, SimValue>> values;  // folded name -> (name, value)
  std::map<std::string, std::shared_ptr<Node>> children;           // folded name -> key
  bool deleted = false;
};

namespace {
// Marks the whole subtree, so that a handle open on any key below also fails.
void MarkDeleted(SimRegistry::Node& node) {
  node.deleted = true;
  for (auto& [name, child] : node.children) MarkDeleted(*child);
}
}  // namespace

SimRegistry::SimRegistry(SimPlatform& sim) : sim_(sim) {
  for (RegRoot r : {RegRoot::kClassesRoot, RegRoot::kCurrentUser, RegRoot::kLocalMachine,
                    RegRoot::kUsers}) {
    auto node = std::make_shared<Node>();
    node->path = RootName(r);
    roots_[r] = node;
    // Every hive allows writes until SetHiveAccess changes it.
    hive_access_[r] = HiveAccess::kFull;
  }
}

SimRegistry::~SimRegistry() = default;

std::shared_ptr<SimRegistry::Node> SimRegistry::Root(RegRoot root) const {
  return roots_.at(root);
}

void SimRegistry::Log(bool ok, std::string entry, Error e) {
  if (ok) {
    sim_.journal().Add(std::move(entry));
  } else {
    sim_.journal().Add("failed " + entry + " (error " + std::to_string(e) + ")");
  }
}

// A root always resolves with all rights. An open handle carries the rights it was opened with. An
// unknown handle gives an invalid-handle error, and a handle on a deleted node gives the
// key-deleted error.
Error SimRegistry::Resolve(Handle key, Target& target) const {
  if (IsRoot(key)) {
    const auto root = static_cast<RegRoot>(key);
    target = Target{Root(root), root, access::kKeyAllAccess};
    return err::kSuccess;
  }
  const auto it = open_.find(key);
  if (it == open_.end()) return err::kInvalidHandle;
  if (it->second.node->deleted) return kKeyDeleted;
  target = Target{it->second.node, it->second.root, it->second.access};
  return err::kSuccess;
}

Error SimRegistry::OpenKey(Handle parent, std::string_view path, std::uint32_t access,
                           bool create, UniqueRegKey& out) {
  Target base;
  if (const Error e = Resolve(parent, base); e != err::kSuccess) return e;
  // Only the classes root accepts a leading backslash (NT compatibility).
  if (parent == ToHandle(RegRoot::kClassesRoot) && !path.empty() && path.front() == '\\')
    path.remove_prefix(1);
  std::vector<std::string_view> parts;
  // Under the classes root only one leading backslash is stripped, so "\\Software" still fails as
  // a bad path name.
  if ((!path.empty() && path.front() == '\\') || !SplitPath(path, parts))
    return err::kBadPathname;
  if (const Error e = sim_.faults().Check(err::kAccessDenied, [&] {
        return "registry.OpenKey " + base.node->path + "\\" + std::string(path);
      }))
    return e;
  // A read-only hive refuses any open that asks for a write right, even on a key that exists. A
  // read-only open with create still reaches keys that exist, but fails at the first missing part.
  const bool read_only = hive_access_.at(base.root) == HiveAccess::kReadOnly;
  if (read_only && (access & kWriteRights) != 0) return err::kAccessDenied;

  std::shared_ptr<Node> node = base.node;
  bool created = false;
  for (std::string_view part : parts) {
    auto& children = node->children;
    const auto it = children.find(Folded(part));
    if (it != children.end()) {
      node = it->second;
      continue;
    }
    // Nothing has been created at this point: creation happens only when create is set and the
    // hive is writable, and then every missing part is created.
    if (!create) return err::kFileNotFound;
    if (read_only) return err::kAccessDenied;
    auto child = std::make_shared<Node>();
    child->path = node->path + "\\" + std::string(part);
    children.emplace(Folded(part), child);
    node = child;
    created = true;
  }
  // Only opens that created at least one key are journaled. The new key's path keeps the spelling
  // the caller passed.
  if (created) Log(true, "registry.CreateKey " + node->path, 0);
  // The counter only grows, so a closed handle is never handed out again and later resolves as
  // invalid.
  const Handle h = next_handle_;
  next_handle_ += 4;
  open_[h] = OpenEntry{node, base.root, access};
  out.Reset(h, *this);
  return err::kSuccess;
}

Error SimRegistry::QueryValueInfo(Handle key, std::string_view name, ValueType& type,
                                  std::uint32_t& size) {
  Target t;
  if (const Error e = Resolve(key, t); e != err::kSuccess) return e;
  if ((t.access & kQueryValue) == 0) return err::kAccessDenied;
  if (const Error e = sim_.faults().Check(err::kAccessDenied, [&] {
        return "registry.QueryValueInfo " + t.node->path + "\\" + std::string(name);
      }))
    return e;
  const auto it = t.node->values.find(Folded(name));
  if (it == t.node->values.end()) return err::kFileNotFound;
  type = it->second.second.type;
  // For strings set through SetStringValue, the size includes the terminating zero byte.
  size = static_cast<std::uint32_t>(it->second.second.data.size());
  return err::kSuccess;
}

Error SimRegistry::QueryValue(Handle key, std::string_view name, ValueType& type,
                              std::vector<std::uint8_t>& data) {
  Target t;
  if (const Error e = Resolve(key, t); e != err::kSuccess) return e;
  if ((t.access & kQueryValue) == 0) return err::kAccessDenied;
  // A missing value is reported before the fault plan is asked, so a planned key-deleted fault
  // only hits a value that exists.
  const auto it = t.node->values.find(Folded(name));
  if (it == t.node->values.end()) return err::kFileNotFound;
  // Another program deleted the key between the size query and the read.
  if (const Error e = sim_.faults().Check(kKeyDeleted, [&] {
        return "registry.QueryValue " + t.node->path + "\\" + std::string(name);
      }))
    return e;
  // The one-shot failure fires only for a matching name and is then cleared; a read of another
  // value leaves it armed.
  if (fail_read_ && SameName(fail_read_->first, name)) {
    const Error e = fail_read_->second;
    fail_read_.reset();
    return e;
  }
  type = it->second.second.type;
  data = it->second.second.data;
  return err::kSuccess;
}

Error SimRegistry::SetRaw(Handle key, std::string_view name, ValueType type,
                          std::span<const std::uint8_t> data, const std::string& shown,
                          std::string_view call) {
  Target t;
  if (const Error e = Resolve(key, t); e != err::kSuccess) return e;
  const std::string entry =
      "registry." + std::string(call) + " " + t.node->path + "\\" + std::string(name) + shown;
  Error e = err::kSuccess;
  // The checks run in this order: the handle's rights and read-only hive, then the one-shot
  // failure, then the fault plan. A denied handle leaves the one-shot failure armed. Both outcomes
  // are journaled with the shown text.
  if ((t.access & kSetValue) == 0 || hive_access_.at(t.root) == HiveAccess::kReadOnly) {
    e = err::kAccessDenied;
  } else if (fail_set_ && SameName(fail_set_->first, name)) {
    e = fail_set_->second;
    fail_set_.reset();
  } else {
    e = sim_.faults().Check(err::kAccessDenied, [&] { return entry; });
  }
  if (e == err::kSuccess) {
    auto& slot = t.node->values[Folded(name)];
    // Setting "Path" and then "PATH" keeps the spelling "Path" and replaces the data.
    if (slot.first.empty()) slot.first = std::string(name);
    slot.second = SimValue{type, std::vector<std::uint8_t>(data.begin(), data.end())};
  }
  Log(e == err::kSuccess, entry, e);
  return e;
}

Error SimRegistry::SetStringValue(Handle key, std::string_view name, std::string_view text) {
  // "ab" is stored as three bytes: a, b and a zero; the journal shows "=ab".
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  std::string shown = "=";
  shown += text;
  return SetRaw(key, name, ValueType::kString, data, shown, "SetStringValue");
}

Error SimRegistry::SetValue(Handle key, std::string_view name, ValueType type,
                            std::span<const std::uint8_t> data) {
  const std::string shown = " type=" + std::to_string(static_cast<std::uint32_t>(type)) +
                            " size=" + std::to_string(data.size());
  return SetRaw(key, name, type, data, shown, "SetValue");
}

Error SimRegistry::DeleteValue(Handle key, std::string_view name) {
  Target t;
  if (const Error e = Resolve(key, t); e != err::kSuccess) return e;
  const std::string entry = "registry.DeleteValue " + t.node->path + "\\" + std::string(name);
  Error e = err::kSuccess;
  const auto it = t.node->values.find(Folded(name));
  // Rights and faults are checked before existence, so a missing value in a read-only hive reports
  // access denied rather than file not found.
  if ((t.access & kSetValue) == 0 || hive_access_.at(t.root) == HiveAccess::kReadOnly)
    e = err::kAccessDenied;
  else
    e = sim_.faults().Check(err::kAccessDenied, [&] { return entry; });
  if (e == err::kSuccess) {
    if (it == t.node->values.end())
      e = err::kFileNotFound;
    else
      t.node->values.erase(it);
  }
  Log(e == err::kSuccess, entry, e);
  return e;
}

// The handle's own rights are not checked, only the hive's read-only state and the fault plan. A
// missing part returns file not found without a journal entry.
Error SimRegistry::DeleteTree(Handle parent, std::string_view path) {
  Target t;
  if (const Error e = Resolve(parent, t); e != err::kSuccess) return e;
  std::vector<std::string_view> parts;
  if ((!path.empty() && path.front() == '\\') || !SplitPath(path, parts))
    return err::kBadPathname;
  std::shared_ptr<Node> owner;  // the key that holds the one to delete
  std::shared_ptr<Node> node = t.node;
  for (std::string_view part : parts) {
    const auto it = node->children.find(Folded(part));
    if (it == node->children.end()) return err::kFileNotFound;
    owner = node;
    node = it->second;
  }
  const std::string entry = "registry.DeleteTree " + node->path;
  Error denied = hive_access_.at(t.root) == HiveAccess::kReadOnly
                     ? err::kAccessDenied
                     : sim_.faults().Check(err::kAccessDenied, [&] { return entry; });
  if (denied != err::kSuccess) {
    Log(false, entry, denied);
    return denied;
  }
  if (owner) {
    // The subtree is removed by the folded last name and marked, so handles open on it or below
    // fail from now on.
    owner->children.erase(Folded(parts.back()));
    MarkDeleted(*node);
  } else {
    // No path: what is below the key goes, the key itself stays.
    for (auto& [name, child] : node->children) MarkDeleted(*child);
    node->children.clear();
    node->values.clear();
  }
  Log(true, entry, 0);
  return err::kSuccess;
}

// Changes no state; the only possible failure is a planned fault.
Error SimRegistry::FlushKey(Handle key) {
  Target t;
  if (const Error e = Resolve(key, t); e != err::kSuccess) return e;
  constexpr Error kRegistryIoFailed = 1016;
  if (const Error e = sim_.faults().Check(kRegistryIoFailed,
                                          [&] { return "registry.FlushKey " + t.node->path; }))
    return e;
  Log(true, "registry.FlushKey " + t.node->path, 0);
  return err::kSuccess;
}

Error SimRegistry::CloseKey(Handle key) {
  // Roots never enter the handle table, so closing one succeeds and does nothing. A second close
  // of the same handle gives an invalid handle. Closing a handle on a deleted key still succeeds.
  if (IsRoot(key)) return err::kSuccess;
  const auto it = open_.find(key);
  if (it == open_.end()) return err::kInvalidHandle;
  Log(true, "registry.CloseKey " + it->second.node->path, 0);
  open_.erase(it);
  return err::kSuccess;
}

// ---------------------------------------------------------------- set-up

void SimRegistry::SetHiveAccess(RegRoot root, HiveAccess access) { hive_access_[root] = access; }

// Returns null for a path with an empty part, or for a missing part when create is false. It
// ignores hive access, faults and the journal.
std::shared_ptr<SimRegistry::Node> SimRegistry::Walk(RegRoot root, std::string_view path,
                                                     bool create) {
  std::vector<std::string_view> parts;
  if (!SplitPath(path, parts)) return nullptr;
  std::shared_ptr<Node> node = Root(root);
  for (std::string_view part : parts) {
    const auto it = node->children.find(Folded(part));
    if (it != node->children.end()) {
      node = it->second;
    } else if (create) {
      auto child = std::make_shared<Node>();
      child->path = node->path + "\\" + std::string(part);
      node->children.emplace(Folded(part), child);
      node = child;
    } else {
      return nullptr;
    }
  }
  return node;
}

std::shared_ptr<SimRegistry::Node> SimRegistry::Find(RegRoot root, std::string_view path) const {
  // With create false, Walk adds no node, which is what allows this const call.
  return const_cast<SimRegistry*>(this)->Walk(root, path, false);
}

void SimRegistry::SeedKey(RegRoot root, std::string_view path) { (void)Walk(root, path, true); }

void SimRegistry::SeedValue(RegRoot root, std::string_view path, std::string_view name,
                            ValueType type, std::span<const std::uint8_t> data) {
  auto node = Walk(root, path, true);
  // A path with an empty part creates nothing and stores nothing.
  if (!node) return;
  auto& slot = node->values[Folded(name)];
  if (slot.first.empty()) slot.first = std::string(name);
  slot.second = SimValue{type, std::vector<std::uint8_t>(data.begin(), data.end())};
}

void SimRegistry::SeedString(RegRoot root, std::string_view path, std::string_view name,
                             std::string_view text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  SeedValue(root, path, name, ValueType::kString, data);
}

bool SimRegistry::KeyExists(RegRoot root, std::string_view path) const {
  return Find(root, path) != nullptr;
}

std::optional<SimValue> SimRegistry::GetValue(RegRoot root, std::string_view path,
                                              std::string_view name) const {
  const auto node = Find(root, path);
  if (!node) return std::nullopt;
  const auto it = node->values.find(Folded(name));
  if (it == node->values.end()) return std::nullopt;
  return it->second.second;
}

std::optional<std::string> SimRegistry::GetString(RegRoot root, std::string_view path,
                                                  std::string_view name) const {
  auto v = GetValue(root, path, name);
  // Only string and expandable-string values qualify. The text ends at the first zero byte, or
  // runs through all the data if there is none.
  if (!v || (v->type != ValueType::kString && v->type != ValueType::kExpandString))
    return std::nullopt;
  std::string text = Printable(v->data);
  return text.substr(0, text.find('\0'));
}

void SimRegistry::FailNextDataRead(std::string_view value_name, Error error) {
  // Replaces any failure already armed, so only one value name can be armed at a time.
  fail_read_ = std::make_pair(std::string(value_name), error);
}

void SimRegistry::FailNextSet(std::string_view value_name, Error error) {
  fail_set_ = std::make_pair(std::string(value_name), error);
}

}  // namespace platform::sim
