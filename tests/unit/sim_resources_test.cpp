/*
 * Checks three things about the simulated resource store. Type and name are compared without
 * regard to case. Adding under an existing pair replaces the data while spans already handed out
 * keep the old bytes. A removed resource can no longer be found.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/sim/sim_platform.h"

namespace {

namespace err = platform::err;

TEST(SimOnlyResources, ReplacedResourceKeepsEarlierBytesValid) {
  platform::sim::SimPlatform sim;
  auto& res = sim.sim_resources();
  res.AddResource("QVR", "DATA", std::string_view("first"));
  std::span<const std::uint8_t> first;
  ASSERT_EQ(err::kSuccess, sim.resources().Find("QVR", "Data", first));
  res.AddResource("qvr", "data", std::string_view("second!"));
  std::span<const std::uint8_t> second;
  ASSERT_EQ(err::kSuccess, sim.resources().Find("QVR", "DATA", second));
  EXPECT_EQ("first", std::string(first.begin(), first.end()));
  EXPECT_EQ("second!", std::string(second.begin(), second.end()));

  res.RemoveResource("QVR", "DATA");
  EXPECT_EQ(err::kResourceTypeNotFound, sim.resources().Find("QVR", "DATA", second));
}

}  // namespace
