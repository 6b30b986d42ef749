/*
 * Checks token handling. The test thread has no token of its own. The process token lists two
 * fixed group SIDs, and every SID it lists starts with S-1-. A closed token handle is refused by
 * both the group lookup and a second close, and the outputs are left as they were.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/contract/contract_env.h"

namespace {

using platform::Handle;
using platform::UniqueToken;
namespace err = platform::err;

constexpr Handle kUnset = 0x5EED;

class SecurityContract : public contract::ContractTest {
 protected:
  platform::Security& S() { return P().security(); }
};

TEST_F(SecurityContract, ThreadHasNoTokenOfItsOwn) {
  // The token starts out holding kUnset, so Release can show whether the failed open overwrote it.
  UniqueToken token(kUnset, S());
  EXPECT_EQ(err::kNoToken, S().OpenThreadToken(token));
  EXPECT_EQ(kUnset, token.Release()) << "out-parameter changed on failure";
}

TEST_F(SecurityContract, ProcessTokenListsAdministratorsAmongItsGroups) {
  UniqueToken token;
  ASSERT_EQ(err::kSuccess, S().OpenProcessToken(token));
  ASSERT_TRUE(token);
  std::vector<std::string> sids;
  ASSERT_EQ(err::kSuccess, S().TokenGroups(token.Get(), sids));
  EXPECT_NE(sids.end(), std::find(sids.begin(), sids.end(), "S-1-5-32-544"));
  EXPECT_NE(sids.end(), std::find(sids.begin(), sids.end(), "S-1-1-0"));
  for (const std::string& sid : sids) EXPECT_EQ(0u, sid.rfind("S-1-", 0)) << sid;
}

TEST_F(SecurityContract, ClosedTokenIsInvalid) {
  UniqueToken token;
  ASSERT_EQ(err::kSuccess, S().OpenProcessToken(token));
  // The raw handle is taken out of the wrapper so that the explicit CloseToken below does the
  // closing.
  const Handle h = token.Release();
  ASSERT_EQ(err::kSuccess, S().CloseToken(h));
  // The vector is seeded so the failed lookup can be shown to leave it unchanged.
  std::vector<std::string> sids{"unchanged"};
  EXPECT_EQ(err::kInvalidHandle, S().TokenGroups(h, sids));
  EXPECT_EQ(std::vector<std::string>{"unchanged"}, sids);
  EXPECT_EQ(err::kInvalidHandle, S().CloseToken(h));
}

}  // namespace
