// What bounds the work any local user can make the client do: the service
// takes Update now at most once a minute, whoever sends it, and Events.log
// starts anew at its bound rather than filling the drive.
#include <gtest/gtest.h>

#include <vector>

#include "client/core/log_rotation.h"
#include "client/core/update_now_gate.h"

namespace {

using qvr::kMaxEventLogBytes;
using qvr::kUpdateNowSpacingMs;

// A fresh gate per row; across a row, spacing counts from the last admitted request, so dropped
// ones never push it out: admitted at kStart, dropped at kStart+59000, admitted again at
// kStart+60000.
TEST(ClientUpdateNowGate, OneRequestAMinuteGoesThroughAndTheRestAreDropped) {
  struct Request {
    unsigned long long at_ms;
    bool admitted;
  };
  struct Row {
    const char* label;
    std::vector<Request> requests;
  };
  // Only the first row asks at 0; with the others at kStart, a first request is admitted whatever
  // the clock reads.
  constexpr unsigned long long kStart = 5000;  // the clock does not start at 0
  const Row rows[] = {
      {"the first request goes through, at any clock value",
       {{0, true}}},
      {"a burst: only the first",
       {{kStart, true}, {kStart + 1, false}, {kStart + 10, false}, {kStart + 59999, false}}},
      {"a minute after the last one let through, the next",
       {{kStart, true}, {kStart + kUpdateNowSpacingMs, true},
        {kStart + 2 * kUpdateNowSpacingMs - 1, false}, {kStart + 2 * kUpdateNowSpacingMs, true}}},
      {"a steady stream is not held off for ever by its own dropped requests",
       {{kStart, true}, {kStart + 30000, false}, {kStart + 59000, false},
        {kStart + 60000, true}, {kStart + 90000, false}, {kStart + 120000, true}}},
      {"a clock that goes back lets nothing more through",
       {{kStart + 100000, true}, {kStart, false}, {kStart + 100000 + kUpdateNowSpacingMs, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    qvr::UpdateNowGate gate;
    for (const Request& request : row.requests) {
      // Tracing the time shows which request in a row went the wrong way.
      SCOPED_TRACE(request.at_ms);
      EXPECT_EQ(gate.Admit(request.at_ms), request.admitted);
    }
  }
}

TEST(ClientLogRotation, ALineThatWouldPassTheBoundStartsANewLog) {
  // Pins the bound at 1,048,576 bytes, so the rows' sums are exact: kMaxEventLogBytes - 40 plus a
  // 40-byte line lands on the bound and is kept.
  static_assert(kMaxEventLogBytes == 1024 * 1024);
  struct Row {
    const char* label;
    std::uint64_t log_bytes;
    std::uint64_t line_bytes;
    bool starts_new;
  };
  // A log only starts anew when it already holds bytes, so an empty log takes any line. In 64
  // bits, 10 + ~0 wraps to 9, so the last rows expect a new log where a plain sum would look
  // small.
  const Row rows[] = {
      {"an empty log", 0, 40, false},
      {"an empty log takes even a line beyond the bound", 0, kMaxEventLogBytes + 1, false},
      {"far below", 1000, 40, false},
      {"the line fills the log exactly", kMaxEventLogBytes - 40, 40, false},
      {"one byte beyond", kMaxEventLogBytes - 39, 40, true},
      {"a full log", kMaxEventLogBytes, 1, true},
      {"a log grown past the bound (by an older client)", 5 * kMaxEventLogBytes, 40, true},
      {"sizes that would overflow a sum", ~std::uint64_t{0}, ~std::uint64_t{0}, true},
      {"a line that would overflow a sum", 10, ~std::uint64_t{0}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(qvr::StartsNewLog(row.log_bytes, row.line_bytes), row.starts_new);
  }
}

}  // namespace
