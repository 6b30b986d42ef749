// Owners of the platform's handles close through the interface that opened
// them: a test that fails before it restores the current platform, or a
// platform switched while a handle is open, must not send the close to
// another (or a destroyed) platform.
#include <gtest/gtest.h>

#include <utility>

#include "platform/platform.h"
#include "platform/sim/sim_platform.h"

namespace {

namespace access = platform::access;
namespace err = platform::err;
namespace sim = platform::sim;

TEST(HandleOwners, CloseThroughTheInterfaceThatOpenedThemWhateverIsCurrent) {
  sim::SimPlatform opener;
  sim::SimPlatform other;
  for (platform::Platform* current :
       {static_cast<platform::Platform*>(&other), static_cast<platform::Platform*>(nullptr)}) {
    SCOPED_TRACE(current == nullptr ? "no platform current" : "another platform current");
    platform::SetCurrent(&opener);
    {
      platform::UniqueRegKey key;
      platform::UniqueScHandle manager;
      platform::UniqueToken token;
      ASSERT_EQ(err::kSuccess,
                opener.registry().OpenKey(platform::ToHandle(platform::RegRoot::kCurrentUser),
                                          "Software\\Owner", access::kKeyAllAccess, true, key));
      ASSERT_EQ(err::kSuccess, opener.services().OpenManager(access::kScManagerConnect, manager));
      ASSERT_EQ(err::kSuccess, opener.security().OpenProcessToken(token));
      // A moved owner keeps the interface it came with.
      platform::UniqueRegKey moved = std::move(key);
      platform::SetCurrent(current);
    }
    EXPECT_EQ(0u, opener.sim_registry().open_key_count());
    EXPECT_EQ(0, opener.sim_services().OpenHandleCount());
    EXPECT_EQ(0u, opener.sim_security().open_token_count());
  }
  platform::SetCurrent(nullptr);
}

}  // namespace
