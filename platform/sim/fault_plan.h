// Counts the calls of the simulated Windows that can fail and makes one of
// them fail, the Nth, with the error that call gives on a real system when
// it goes wrong (a write on a full disk, a delete of a file in use, a
// service still marked for deletion). Every call is counted and named, so a
// clean run lists what a program does and each call can be failed in turn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform::sim {

class Journal;

class FaultPlan {
 public:
  struct Call {
    std::string name;  // kind and target, e.g. "files.WriteFile C:\x\QVR20.exe"
    Error error = 0;   // what it fails with when it is the one
  };

  explicit FaultPlan(Journal& journal) : journal_(journal) {}

  // The call numbered `number` (1-based, counted from now) fails; 0 = none.
  void FailCall(int number) {
    fail_at_ = number;
    calls_.clear();
    failed_ = false;
  }
  // Called by each call that can fail, before it acts: the error it must
  // return, or 0 to go on. `describe` names the call only when it is kept.
  template <class Describe>
  Error Check(Error error, Describe&& describe) {
    calls_.push_back(Call{describe(), error});
    if (static_cast<int>(calls_.size()) != fail_at_) return 0;
    failed_ = true;
    Note(calls_.back());
    return error;
  }

  const std::vector<Call>& calls() const { return calls_; }
  // Whether the chosen call was reached (a shorter run may never get there).
  bool failed() const { return failed_; }

 private:
  void Note(const Call& call);

  Journal& journal_;
  std::vector<Call> calls_;
  int fail_at_ = 0;
  bool failed_ = false;
};

// The errors real calls give when they fail, named for the table.
std::string_view ErrorName(Error error);

}  // namespace platform::sim
