/*
 * Checks resource lookup. A seeded probe resource must be found under its name and type in any
 * letter case, with its exact bytes. A missing name and a missing type must each return their own
 * error and leave the caller's span as it was.
 */
#include <span>
#include <vector>

#include "platform/platform.h"
#include "tests/contract/contract_env.h"

namespace {

using platform::Error;
namespace err = platform::err;

class ResourcesContract : public contract::ContractTest {
 protected:
  void SetUp() override {
    ContractTest::SetUp();
    // Every test below looks up the probe resource, so it is seeded after the base setup and
    // before any test body runs.
    contract::SeedProbeResource(env());
  }
};

TEST_F(ResourcesContract, FindsByNameAndTypeWithoutRegardToCase) {
  const std::vector<std::uint8_t> expected(std::begin(contract::kProbeBytes),
                                           std::end(contract::kProbeBytes));
  for (auto [name, type] : {std::pair{"PROBE", "DATA"}, std::pair{"probe", "Data"}}) {
    SCOPED_TRACE(std::string(name) + " " + type);
    std::span<const std::uint8_t> bytes;
    ASSERT_EQ(err::kSuccess, P().resources().Find(name, type, bytes));
    EXPECT_EQ(expected, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
}

TEST_F(ResourcesContract, MissingTypeAndMissingNameAreTold) {
  struct Row {
    const char* name;
    const char* type;
    Error expected;
  };
  const Row rows[] = {
      {"QVR-NOT-HERE", "DATA", err::kResourceNameNotFound},
      {"PROBE", "NOSUCHTYPE", err::kResourceTypeNotFound},
  };
  const std::uint8_t marker = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The span starts on a local byte, so a failing Find that wrote to it would show up as a
    // changed data pointer.
    std::span<const std::uint8_t> bytes(&marker, 1);
    EXPECT_EQ(row.expected, P().resources().Find(row.name, row.type, bytes));
    EXPECT_EQ(&marker, bytes.data()) << "out-parameter changed on failure";
  }
}

}  // namespace
