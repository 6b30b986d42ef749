// A fresh simulated Windows, installed as the current platform for the
// length of one test.
#pragma once

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/sim/sim_platform.h"

class SimTest : public ::testing::Test {
 protected:
  SimTest() { platform::SetCurrent(&sim_); }
  ~SimTest() override { platform::SetCurrent(nullptr); }

  platform::sim::SimPlatform sim_;
};
