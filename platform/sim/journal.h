// Every effectful call the simulated Windows receives, in order, so tests can
// check sequences ("the service was gone before the first file was written").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::sim {

class Journal {
 public:
  void Add(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& entries() const { return entries_; }
  void Clear() { entries_.clear(); }
  // Index of the first entry that starts with `prefix`, or -1.
  int Find(std::string_view prefix, int from = 0) const {
    for (int i = from; i < static_cast<int>(entries_.size()); ++i)
      if (std::string_view(entries_[i]).substr(0, prefix.size()) == prefix) return i;
    return -1;
  }

 private:
  std::vector<std::string> entries_;
};

}  // namespace platform::sim
