// Makes a broken test (one that asks the simulation for something the real
// system cannot do, platform/sim/broken_test.h) fail the running test. A
// program that tests on the simulation includes this in one of its sources;
// the handler is installed before main.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/broken_test.h"

namespace test_support {

inline void FailTheRunningTest(const std::string& what) {
  ADD_FAILURE() << "broken test: " << what;
}

inline const bool kBrokenTestsFail =
    (platform::sim::SetBrokenTestHandler(&FailTheRunningTest), true);

}  // namespace test_support
