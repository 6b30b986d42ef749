// "A happened before B" on the simulated Windows' journal. Both must be
// there: an index comparison alone passes when A never happened at all
// (Find's -1 is before everything), which is how a service that was never
// stopped could pass for one stopped in time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/sim/journal.h"

inline ::testing::AssertionResult HappenedBefore(const platform::sim::Journal& journal,
                                                 std::string_view first, std::string_view then) {
  const int a = journal.Find(first);
  const int b = journal.Find(then);
  if (a < 0 || b < 0) {
    auto failure = ::testing::AssertionFailure();
    if (a < 0) failure << "no journal entry \"" << first << "\"";
    if (a < 0 && b < 0) failure << " and ";
    if (b < 0) failure << "no journal entry \"" << then << "\"";
    return failure;
  }
  if (a < b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << journal.entries()[a] << "\" (entry " << a
                                       << ") came after \"" << journal.entries()[b] << "\" (entry "
                                       << b << ")";
}
