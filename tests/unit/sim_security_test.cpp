/*
 * Covers tokens in the simulated security layer: a thread token whose groups override the
 * process's, a standard user without the administrators group, and injected failures that must
 * leave out-parameters as they were. Calls go through the Security interface S(), while
 * SimSecurity Sim() sets up state and counts open tokens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"
#include "tests/unit/sim_test.h"

namespace {

using platform::UniqueToken;
namespace err = platform::err;
namespace sim = platform::sim;

class SimOnlySecurity : public SimTest {
 protected:
  platform::Security& S() { return sim_.security(); }
  sim::SimSecurity& Sim() { return sim_.sim_security(); }
};

TEST_F(SimOnlySecurity, ThreadTokenWhenSetHasItsOwnGroups) {
  Sim().SetThreadGroups(std::vector<std::string>{sim::kSidEveryone, sim::kSidUsers});
  UniqueToken token;
  ASSERT_EQ(err::kSuccess, S().OpenThreadToken(token));
  std::vector<std::string> sids;
  ASSERT_EQ(err::kSuccess, S().TokenGroups(token.Get(), sids));
  EXPECT_EQ((std::vector<std::string>{sim::kSidEveryone, sim::kSidUsers}), sids);
  // Once a thread token is set, IsAdministrator follows it. With only Everyone and Users it is
  // false, even though the default process is an administrator, as the next test's first check
  // shows.
  EXPECT_FALSE(Sim().IsAdministrator()) << "the thread's token is the one in effect";
}

TEST_F(SimOnlySecurity, StandardUserLacksAdministrators) {
  EXPECT_TRUE(Sim().IsAdministrator());
  Sim().SetAdministrator(false);
  EXPECT_FALSE(Sim().IsAdministrator());
  UniqueToken token;
  ASSERT_EQ(err::kSuccess, S().OpenProcessToken(token));
  std::vector<std::string> sids;
  ASSERT_EQ(err::kSuccess, S().TokenGroups(token.Get(), sids));
  EXPECT_EQ((std::vector<std::string>{sim::kSidEveryone, sim::kSidUsers}), sids);
}

TEST_F(SimOnlySecurity, InjectedFailuresLeaveOutParametersAlone) {
  Sim().FailThreadTokenOpen(err::kAccessDenied);
  Sim().FailProcessTokenOpen(err::kNotEnoughMemory);
  UniqueToken token;
  EXPECT_EQ(err::kAccessDenied, S().OpenThreadToken(token));
  EXPECT_EQ(err::kNotEnoughMemory, S().OpenProcessToken(token));
  EXPECT_FALSE(token);

  // Zero clears the injected process-open failure. The groups failure must then leave the preset
  // vector unchanged, and resetting the token must bring the open count back to zero.
  Sim().FailProcessTokenOpen(0);
  Sim().FailTokenGroups(err::kInsufficientBuffer);
  ASSERT_EQ(err::kSuccess, S().OpenProcessToken(token));
  std::vector<std::string> sids{"unchanged"};
  EXPECT_EQ(err::kInsufficientBuffer, S().TokenGroups(token.Get(), sids));
  EXPECT_EQ(std::vector<std::string>{"unchanged"}, sids);
  token.Reset();
  EXPECT_EQ(0u, Sim().open_token_count());
}

}  // namespace
