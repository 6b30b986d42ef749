// The computer's own IPv6 address, as tables: which text is an address and
// how it is written back, which addresses are global, and which address of
// the interfaces' lists the host names point at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/address.h"
#include "client/core/ipv6.h"

namespace {

using namespace qvr::dyndns;

TEST(Ipv6Address, TextFormsParseAndComeBackCanonical) {
  struct Row {
    const char* text;
    const char* canonical;  // nullptr: refused
  };
  // Refused rows cover too many or too few groups, a second "::", stray colons, a group over four
  // hex digits, a zone suffix, brackets, a leading space, a short dotted tail, plain IPv4 and
  // empty text.
  const Row rows[] = {
      {"2001:db8::1", "2001:db8::1"},
      {"2001:0DB8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
      {"::", "::"},
      {"::1", "::1"},
      {"1::", "1::"},
      {"2a02:8071:0:0:1:0:0:5", "2a02:8071::1:0:0:5"},  // the first of equal runs
      {"2a02:0:0:1:0:0:0:5", "2a02:0:0:1::5"},          // the longest run
      {"2a02:1:2:3:4:5:6:0", "2a02:1:2:3:4:5:6:0"},     // one zero group stays
      {"::ffff:192.0.2.1", "::ffff:c000:201"},
      {"2a02:8071:1:2:3:4:5:6", "2a02:8071:1:2:3:4:5:6"},
      {"2a02:8071:1:2:3:4:5:6:7", nullptr},
      {"2a02:8071:1:2:3:4:5", nullptr},
      {"2a02::1::2", nullptr},
      {"2a02:::1", nullptr},
      {":2a02::1", nullptr},
      {"2a02::1:", nullptr},
      {"2a02::12345", nullptr},
      {"2a02::g", nullptr},
      {"fe80::1%eth0", nullptr},
      {"[2a02::1]", nullptr},
      {" 2a02::1", nullptr},
      {"2a02::1.2.3", nullptr},
      {"1.2.3.4", nullptr},
      {":", nullptr},
      {"", nullptr},
  };
  for (const Row& row : rows) {
    // SCOPED_TRACE adds the row's text to any failure message, so a failing row can be told apart
    // from the others in the loop.
    SCOPED_TRACE(row.text);
    // Each row parses into fresh zeroed bytes, so no row can pass on bytes left by the one before.
    IPv6Bytes bytes{};
    // ASSERT rather than EXPECT: a wrong accept or refuse ends the whole test, so FormatIPv6 is
    // never run on bytes that failed to parse.
    ASSERT_EQ(ParseIPv6(row.text, bytes), row.canonical != nullptr);
    if (row.canonical) {
      EXPECT_EQ(FormatIPv6(bytes), row.canonical);
    }
  }
}

// The rows sit on both sides of each excluded block's edge. "3fff:fff::1" is still documentation
// space while "3fff:1000::1" is not, and "4000::1" lies outside the global unicast space.
TEST(Ipv6Address, OnlyGlobalUnicastIsAHostAddress) {
  struct Row {
    const char* address;
    bool global;
  };
  const Row rows[] = {
      {"2a02:8071:1:2:3:4:5:6", true},
      {"2001:470:1f0b::1", true},   // a tunnel broker's: ordinary global space
      {"2600::1", true},
      {"3ffe::1", true},
      {"2001:200::1", true},        // just past the protocol assignments
      {"2002:c000:201::1", false},  // 6to4
      {"2001:0:4136:e378::1", false},  // Teredo
      {"2001:2::1", false},         // benchmarking
      {"2001:10::1", false},        // ORCHID
      {"2001:db8::1", false},       // documentation
      {"3fff::1", false},           // documentation
      {"3fff:fff::1", false},
      {"3fff:1000::1", true},
      {"fd12:3456::1", false},  // unique-local
      {"fc00::1", false},
      {"fe80::1", false},       // link-local
      {"::1", false},
      {"::", false},
      {"::ffff:84.17.2.7", false},
      {"64:ff9b::5411:207", false},  // NAT64
      {"ff02::1", false},
      {"4000::1", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    IPv6Bytes bytes{};
    // Every address here must parse, so a typo in a row stops the test instead of testing
    // IsGlobalIPv6 on zeroed bytes.
    ASSERT_TRUE(ParseIPv6(row.address, bytes));
    EXPECT_EQ(IsGlobalIPv6(bytes), row.global);
  }
}

// As the rows read, the first flag of an interface marks it up and the second marks a default
// route. The last field of a LocalAddress marks a temporary address.
TEST(Ipv6Address, TheStableGlobalAddressOfARoutedInterfaceIsChosen) {
  using S = AddressState;
  const LocalAddress link_local{"fe80::1c2d:3e4f:5a6b:7c8d", S::kPreferred, false};
  const LocalAddress stable{"2a02:8071:1:2:1c2d:3e4f:5a6b:7c8d", S::kPreferred, false};
  const LocalAddress temporary{"2a02:8071:1:2:9a:bc:de:f0", S::kPreferred, true};
  const LocalAddress dhcp{"2a02:8071:1:2::100", S::kPreferred, false};
  const LocalAddress deprecated{"2a02:8071:1:1:1c2d:3e4f:5a6b:7c8d", S::kDeprecated, false};
  const LocalAddress tentative{"2a02:8071:1:3::7", S::kTentative, false};
  const LocalAddress duplicate{"2a02:8071:1:4::7", S::kOther, false};
  const LocalAddress ula{"fd00:1:2:3::7", S::kPreferred, false};
  const LocalAddress sixtofour{"2002:5411:207::1", S::kPreferred, false};
  const LocalAddress teredo{"2001:0:4136:e378:8000:63bf:3fff:fdd2", S::kPreferred, false};
  const LocalAddress documentation{"2001:db8::7", S::kPreferred, false};
  const LocalAddress ipv4{"84.17.2.7", S::kPreferred, false};
  // The same address as stable, in uppercase with leading zeros. Its row shows the kept address is
  // matched by value, not by text, and is returned in canonical form.
  const LocalAddress written_long{"2A02:8071:0001:0002:1C2D:3E4F:5A6B:7C8D", S::kPreferred, false};
  const LocalAddress other_net{"2a01:4f8:1:2::5", S::kPreferred, false};

  struct Row {
    const char* label;
    std::vector<NetworkInterface> interfaces;
    // The earlier choice wins while it still qualifies, even when it is not first. Otherwise the
    // first qualifying address in the system's order is chosen. In the last row the kept address
    // is only present as a temporary one, so dhcp's "2a02:8071:1:2::100" is chosen.
    const char* keep;    // the address chosen before
    const char* chosen;  // "" for none
  };
  const Row rows[] = {
      {"no interfaces", {}, "", ""},
      {"a stable address beside link-local and temporary",
       {{true, true, {link_local, temporary, stable}}}, "", "2a02:8071:1:2:1c2d:3e4f:5a6b:7c8d"},
      {"only a temporary one", {{true, true, {link_local, temporary}}}, "", ""},
      {"only deprecated, tentative and duplicate ones",
       {{true, true, {deprecated, tentative, duplicate}}}, "", ""},
      {"the preferred one beside a deprecated one", {{true, true, {deprecated, dhcp}}}, "",
       "2a02:8071:1:2::100"},
      {"not global: unique-local, 6to4, Teredo, documentation, IPv4",
       {{true, true, {ula, sixtofour, teredo, documentation, ipv4}}}, "", ""},
      {"an interface that is down", {{false, true, {stable}}}, "", ""},
      {"an interface without a default route", {{true, false, {stable}}}, "", ""},
      {"the routed one of several adapters",
       {{true, false, {other_net}}, {false, true, {dhcp}}, {true, true, {temporary, stable}}}, "",
       "2a02:8071:1:2:1c2d:3e4f:5a6b:7c8d"},
      {"the first of several in the system's order",
       {{true, true, {dhcp, stable}}, {true, true, {other_net}}}, "", "2a02:8071:1:2::100"},
      {"the one chosen before while it is there",
       {{true, true, {dhcp, stable}}, {true, true, {other_net}}}, "2a01:4f8:1:2::5",
       "2a01:4f8:1:2::5"},
      {"the one chosen before, however the system writes it",
       {{true, true, {dhcp, written_long}}}, "2a02:8071:1:2:1c2d:3e4f:5a6b:7c8d",
       "2a02:8071:1:2:1c2d:3e4f:5a6b:7c8d"},
      {"the one chosen before is gone: the first", {{true, true, {stable, dhcp}}},
       "2a02:8071:1:9::1", "2a02:8071:1:2:1c2d:3e4f:5a6b:7c8d"},
      {"the one chosen before became temporary-only: not kept",
       {{true, true, {temporary, dhcp}}}, "2a02:8071:1:2:9a:bc:de:f0", "2a02:8071:1:2::100"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(ChooseIPv6(row.interfaces, row.keep), row.chosen);
  }
}

// Each reader gives the address it found even when it is not public or belongs to the other
// family. A body that is not just an address, such as one wrapped in markup, gives kNoAddress and
// leaves the address empty.
TEST(Ipv6Address, CheckAnswersOfEachFamilyRefuseTheOther) {
  struct Row {
    const char* body;
    bool v6_page;  // ReadCheckAnswer6, else ReadCheckAnswer
    CheckResult result;
    const char* address;
  };
  const Row rows[] = {
      {"2a02:8071:1:2::5\n", true, CheckResult::kPublic, "2a02:8071:1:2::5"},
      {"2A02:8071:1:2:0:0:0:5", true, CheckResult::kPublic, "2a02:8071:1:2::5"},
      {"fd00::5", true, CheckResult::kNotPublic, "fd00::5"},
      {"2001:0:4136:e378::1", true, CheckResult::kNotPublic, "2001:0:4136:e378::1"},
      {"84.17.2.7", true, CheckResult::kOtherFamily, "84.17.2.7"},  // fell back to IPv4
      {"<html>2a02::5</html>", true, CheckResult::kNoAddress, ""},
      {"", true, CheckResult::kNoAddress, ""},
      {"2a02:8071:1:2::5", false, CheckResult::kOtherFamily, "2a02:8071:1:2::5"},
      {"84.17.2.7", false, CheckResult::kPublic, "84.17.2.7"},
      {"192.168.1.2", false, CheckResult::kNotPublic, "192.168.1.2"},
      {"nonsense", false, CheckResult::kNoAddress, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    // A fresh empty string per row, so an empty expected address shows the reader wrote nothing.
    std::string address;
    EXPECT_EQ(row.v6_page ? ReadCheckAnswer6(row.body, address) : ReadCheckAnswer(row.body, address),
              row.result);
    EXPECT_EQ(address, row.address);
  }
  // The body is kMaxCheckIpAnswer spaces followed by a valid address, so it is longer than that
  // bound, and it is expected to give kNoAddress.
  std::string address;
  EXPECT_EQ(ReadCheckAnswer6(std::string(kMaxCheckIpAnswer, ' ') + "2a02::5", address),
            CheckResult::kNoAddress);
}

}  // namespace
