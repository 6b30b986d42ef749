// The settings each preset asks for and the checks of what was typed before
// the dialog saves it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/provider_fields.h"
#include "client/core/providers.h"

namespace {

using namespace qvr;

// Looks the preset up by name; when it is missing, the failure is recorded without stopping the
// test, and the last preset is returned so the caller still gets a reference.
const dyndns::Provider& Preset(std::string_view name) {
  const dyndns::Provider* p = dyndns::FindProvider(name);
  EXPECT_NE(p, nullptr) << name;
  return p ? *p : dyndns::Providers().back();
}

// Goes through FieldsFor, so a preset that shares the generic row gets that row, not one of its
// own. A missing row is recorded as a failure and the first row stands in, so callers can always
// take the address.
const ProviderFields& RowOf(std::string_view name) {
  const ProviderFields* row = FieldsFor(Preset(name));
  EXPECT_NE(row, nullptr) << name;
  return row ? *row : AllProviderFields().front();
}

// The row of a preset that may not be in this client yet, by its name.
const ProviderFields* NamedRow(std::string_view name) {
  // A linear scan on the row's own provider name. It returns the first match or null. The shared
  // generic row has an empty provider, so it never matches a non-empty name.
  for (const ProviderFields& row : AllProviderFields()) {
    if (row.provider == name) return &row;
  }
  return nullptr;
}

// Returns the character after the first '&', with A–Z folded to lower case. For example,
// "&Password:" gives 'p'. It gives 0 when the label has no '&' or ends with it.
char Accelerator(std::string_view label) {
  const auto amp = label.find('&');
  if (amp == std::string_view::npos || amp + 1 >= label.size()) return 0;
  const char c = label[amp + 1];
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Password and host names are shown for every preset. A dyndns2 preset with no named row uses the
// shared generic row, which must keep the old four fields. Any other preset must have a row
// carrying its own name and a hint on what to create.
TEST(ProviderFields, EveryPresetHasItsRowAndTheDyndns2OnesLookAsBefore) {
  for (const dyndns::Provider& p : dyndns::Providers()) {
    SCOPED_TRACE(std::string(p.name));
    const ProviderFields* row = FieldsFor(p);
    ASSERT_NE(row, nullptr) << "a preset without its fields";
    EXPECT_TRUE(row->password.shown());
    EXPECT_TRUE(row->host_names.shown());
    // A dyndns2 preset that has a named row takes the else branch, so it must carry its name and a
    // hint like the API presets.
    if (p.protocol == dyndns::ProtocolKind::kDyndns2 && NamedRow(p.name) == nullptr) {
      // Today's dialog: server, host names, user name, password.
      EXPECT_TRUE(row->provider.empty());
      EXPECT_TRUE(row->server.shown());
      EXPECT_TRUE(row->user_name.shown());
      EXPECT_EQ(row->password.label, "&Password:");
      EXPECT_FALSE(row->second_secret.shown());
      EXPECT_FALSE(row->zone.shown());
      EXPECT_TRUE(row->create_hint.empty());
    } else {
      // Another protocol: a row of its own, saying what to create.
      EXPECT_EQ(row->provider, p.name);
      EXPECT_FALSE(row->create_hint.empty());
      EXPECT_FALSE(row->server.shown());
    }
  }
  // The API presets' rows are ready for them.
  for (const char* name :
       {"Cloudflare", "Porkbun", "Gandi LiveDNS", "DigitalOcean", "Hetzner", "Linode"}) {
    SCOPED_TRACE(name);
    const ProviderFields* row = NamedRow(name);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->zone.shown());
    EXPECT_EQ(row->hosts, HostRule::kInZone);
    EXPECT_TRUE(row->secrets_are_tokens);
  }
}

// Within one row, every shown label needs an accelerator, and no two fields may share one or take
// a letter of the fixed fields. Different rows may reuse the same letter.
TEST(ProviderFields, EachRowsLabelsHaveAcceleratorsOfTheirOwn) {
  // The dialog's fixed fields: provider, check-IP URL, interval, refresh,
  // proxy, IPv4, IPv6, IPv6 check URL.
  const std::string fixed = "vcirx46k";
  for (const ProviderFields& row : AllProviderFields()) {
    SCOPED_TRACE(std::string(row.provider));
    // The set is rebuilt from the fixed letters for each row, so only clashes within a row are
    // caught.
    std::set<char> seen(fixed.begin(), fixed.end());
    for (const FieldLabel* field : {&row.server, &row.zone, &row.host_names, &row.user_name,
                                    &row.password, &row.second_secret}) {
      // A hidden field's label is never drawn, so it needs no accelerator.
      if (!field->shown()) continue;
      SCOPED_TRACE(std::string(field->label));
      const char key = Accelerator(field->label);
      EXPECT_NE(key, 0);
      // insert reports false in second when the letter was already in the set.
      EXPECT_TRUE(seen.insert(key).second) << "taken twice: " << key;
    }
  }
}

// Both length limits are inclusive: exactly kShortestToken or kLongestToken characters pass, and
// one fewer or one more fails. Printable punctuation passes. Blanks, tabs, line breaks, other
// control bytes, DEL and bytes above 0x7F all fail, wherever they stand.
TEST(ProviderFields, ATokenIsOnePieceOfPrintableTextOfPlausibleLength) {
  struct Row {
    const char* what;
    std::string token;
    bool plausible;
  };
  const Row rows[] = {
      {"a UUID", "a7c4d2e1-93b8-4f1c-8a2d-0e6b5f4c3d21", true},
      {"the shortest", std::string(kShortestToken, 'x'), true},
      {"the longest", std::string(kLongestToken, 'x'), true},
      {"prefix and punctuation", "pk1_0f3a~b.c+d/e=f!", true},
      {"empty", "", false},
      {"too short", std::string(kShortestToken - 1, 'x'), false},
      {"too long", std::string(kLongestToken + 1, 'x'), false},
      {"a blank inside", "0123456789 abcdef", false},
      {"a leading blank", " 0123456789abcdef", false},
      {"a tab", "0123456789\tabcdef", false},
      {"a line break", "0123456789abcdef\n", false},
      {"a carriage return", "0123456789abcdef\r", false},
      {"a control character", std::string("0123456789abcdef\x01", 17), false},
      {"delete", "0123456789abcdef\x7f", false},
      {"beyond ASCII", "0123456789abcdef\xC3\xA9", false},
  };
  // Each row is checked alone, and the trace names the failing case.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(IsPlausibleToken(row.token), row.plausible);
  }
}

// A zone name needs at least two non-empty labels and at most 253 characters in all. The rows show
// 249 letters plus ".com" passing and 250 failing. Punycode passes, while wildcards, blanks,
// slashes, leading or trailing dots and non-ASCII bytes fail. A zone id is exactly 32 hex digits
// in either case, so 31, 33 or a non-hex letter fail.
TEST(ProviderFields, AZoneIsADomainNameOrAZoneId) {
  struct Row {
    std::string zone;
    bool name;
    bool id;
  };
  // The last row's literal is split in two so the hex escape ends where intended; otherwise the
  // following 'c' would be read as one more hex digit.
  const Row rows[] = {
      {"example.com", true, false},
      {"a-b.example.co.uk", true, false},
      {"xn--bcher-kva.de", true, false},
      {std::string(249, 'a') + ".com", true, false},
      {std::string(250, 'a') + ".com", false, false},
      {"0123456789abcdef0123456789ABCDEF", false, true},
      {"0123456789abcdef0123456789abcde", false, false},
      {"0123456789abcdef0123456789abcdef0", false, false},
      {"0123456789abcdef0123456789abcdeg", false, false},
      {"", false, false},
      {"com", false, false},
      {"example..com", false, false},
      {".example.com", false, false},
      {"example.com.", false, false},
      {"*.example.com", false, false},
      {"exa mple.com", false, false},
      {"example.com/x", false, false},
      {"b\xC3\xBC" "cher.de", false, false},
  };
  // No row passes both checks, so a string is read either as a domain or as an id, never both.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.zone);
    EXPECT_EQ(IsZoneName(row.zone), row.name);
    EXPECT_EQ(IsZoneId(row.zone), row.id);
  }
}

// Values a row accepts: the secrets typed and well-formed, the names in
// the zone (or the user name's domain).
FieldValues Good() {
  // Each check sees these values as good. The zone equals the user name so that rows taking the
  // domain from the user name also pass. Every other field keeps its FieldValues default, and the
  // rows show that this default lets a stored secret be kept.
  FieldValues v;
  v.ascii_host_names = {"home.example.com"};
  v.ascii_zone = "example.com";
  v.user_name = "example.com";
  v.password_typed = v.password_valid = true;
  v.second_secret_typed = v.second_secret_valid = true;
  return v;
}

// Every case starts from Good() and changes one thing, and CheckFields must name the field at
// fault. The rows establish the following. Host names must equal the zone or end in a dot plus the
// zone, matched case-insensitively. A zone id leaves names unchecked, except on Linode, where it
// is refused. Porkbun always needs its secret key. FreeDNS takes one name and needs its AAAA token
// only for IPv6. Namecheap refuses names outside the domain in the user name. The generic Dyn row
// refuses only a secret stored for another kind of provider.
TEST(ProviderFields, EachRowRefusesWhatItsProviderCannotUseAndNamesTheField) {
  struct Row {
    const char* what;
    const ProviderFields* fields;
    // A captureless lambda converts to this plain function pointer, which lets the table be a
    // simple array.
    void (*change)(FieldValues&);
    FieldProblem problem;
  };
  const ProviderFields* cloudflare = NamedRow("Cloudflare");
  const ProviderFields* porkbun = NamedRow("Porkbun");
  const ProviderFields* linode = NamedRow("Linode");
  // These three use RowOf, so they get whatever row FieldsFor gives those presets, which may be
  // the shared generic row.
  const ProviderFields* freedns = &RowOf("FreeDNS");
  const ProviderFields* duckdns = &RowOf("DuckDNS");
  const ProviderFields* namecheap = &RowOf("Namecheap");
  const ProviderFields* dyn = &RowOf("Dyn");
  // The loop dereferences these pointers, so a missing named row must stop the test here.
  ASSERT_TRUE(cloudflare && porkbun && linode);
  using P = FieldProblem;
  const Row rows[] = {
      {"cloudflare: good", cloudflare, [](FieldValues&) {}, P::kNone},
      {"cloudflare: the zone itself", cloudflare,
       [](FieldValues& v) { v.ascii_host_names = {"example.com", "a.b.EXAMPLE.com"}; }, P::kNone},
      {"cloudflare: a zone id, names unchecked", cloudflare,
       [](FieldValues& v) {
         v.ascii_zone = "0123456789abcdef0123456789abcdef";
         v.ascii_host_names = {"home.example.org"};
       },
       P::kNone},
      {"cloudflare: no zone", cloudflare, [](FieldValues& v) { v.ascii_zone.clear(); }, P::kZone},
      {"cloudflare: a bare label", cloudflare, [](FieldValues& v) { v.ascii_zone = "com"; },
       P::kZone},
      {"cloudflare: a name elsewhere", cloudflare,
       [](FieldValues& v) { v.ascii_host_names = {"home.example.com", "home.example.org"}; },
       P::kHostNames},
      {"cloudflare: a suffix without its dot", cloudflare,
       [](FieldValues& v) { v.ascii_host_names = {"homeexample.com"}; }, P::kHostNames},
      {"cloudflare: no names", cloudflare, [](FieldValues& v) { v.ascii_host_names.clear(); },
       P::kHostNames},
      {"cloudflare: a token with a blank", cloudflare,
       [](FieldValues& v) { v.password_valid = false; }, P::kPassword},
      {"cloudflare: the stored token kept", cloudflare,
       [](FieldValues& v) { v.password_typed = false, v.password_stored = true; }, P::kNone},
      {"cloudflare: another provider's token", cloudflare,
       [](FieldValues& v) {
         // The comma operator runs the assignments left to right as one expression statement.
         v.password_typed = false, v.password_stored = true, v.secrets_carry_over = false;
       },
       P::kPassword},
      {"cloudflare: no token at all", cloudflare, [](FieldValues& v) { v.password_typed = false; },
       P::kPassword},
      {"linode: a zone id is no domain", linode,
       [](FieldValues& v) { v.ascii_zone = "0123456789abcdef0123456789abcdef"; }, P::kZone},
      {"porkbun: no secret key, IPv4 only", porkbun,
       [](FieldValues& v) { v.second_secret_typed = false; }, P::kSecondSecret},
      {"porkbun: a secret key with a line break", porkbun,
       [](FieldValues& v) { v.second_secret_valid = false; }, P::kSecondSecret},
      {"porkbun: both kept", porkbun,
       [](FieldValues& v) {
         v.password_typed = v.second_secret_typed = false;
         v.password_stored = v.second_secret_stored = true;
       },
       P::kNone},
      {"freedns: two names", freedns,
       [](FieldValues& v) { v.ascii_host_names = {"a.example.com", "b.example.com"}; },
       P::kHostNames},
      {"freedns: a name outside any zone is fine", freedns,
       [](FieldValues& v) { v.ascii_host_names = {"home.mooo.com"}, v.ascii_zone.clear(); },
       P::kNone},
      {"freedns: IPv4 without the AAAA token", freedns,
       [](FieldValues& v) { v.second_secret_typed = false; }, P::kNone},
      {"freedns: IPv6 without the AAAA token", freedns,
       [](FieldValues& v) { v.second_secret_typed = false, v.ipv6 = true; }, P::kSecondSecret},
      {"freedns: a short A token", freedns, [](FieldValues& v) { v.password_valid = false; },
       P::kPassword},
      {"duckdns: names, a token, no user name", duckdns,
       [](FieldValues& v) { v.user_name.clear(), v.ascii_host_names = {"home", "office"}; },
       P::kNone},
      {"duckdns: no names", duckdns, [](FieldValues& v) { v.ascii_host_names.clear(); },
       P::kHostNames},
      {"namecheap: good", namecheap, [](FieldValues& v) { v.ascii_zone.clear(); }, P::kNone},
      {"namecheap: no domain", namecheap, [](FieldValues& v) { v.user_name.clear(); },
       P::kUserName},
      {"namecheap: a name outside the domain", namecheap,
       [](FieldValues& v) { v.user_name = "example.net"; }, P::kHostNames},
      {"dyn: nothing typed, nothing stored", dyn,
       [](FieldValues& v) {
         v.password_typed = false, v.ascii_host_names.clear(), v.ascii_zone.clear();
       },
       P::kNone},
      {"dyn: any password", dyn, [](FieldValues& v) { v.password_valid = false; }, P::kNone},
      {"dyn: a name in no zone", dyn,
       [](FieldValues& v) { v.ascii_host_names = {"home.example.org"}; }, P::kNone},
      {"dyn: another kind of provider's token is not kept", dyn,
       [](FieldValues& v) {
         v.password_typed = false, v.password_stored = true, v.secrets_carry_over = false;
       },
       P::kPassword},
  };
  // A fresh copy of Good() for each row keeps one row's change from reaching the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FieldValues values = Good();
    row.change(values);
    const FieldVerdict verdict = CheckFields(*row.fields, values);
    EXPECT_EQ(verdict.problem, row.problem) << verdict.message;
    // A message must be present exactly when a problem is named.
    EXPECT_EQ(verdict.message.empty(), row.problem == P::kNone) << verdict.message;
  }
}

// The exact wording is pinned here, so any change to the message texts must be repeated in this
// test.
TEST(ProviderFields, TheBoxSaysWhichFieldAndWhatItTakes) {
  const ProviderFields* cloudflare = NamedRow("Cloudflare");
  ASSERT_NE(cloudflare, nullptr);
  FieldValues v = Good();
  v.password_valid = false;
  EXPECT_EQ(CheckFields(*cloudflare, v).message,
            "The API token is the text the provider generated, pasted whole: at least 16 "
            "characters, without blanks or line breaks.");
  v = Good();
  v.ascii_host_names = {"home.example.org"};
  EXPECT_EQ(CheckFields(*cloudflare, v).message,
            "The host name \"home.example.org\" is not in example.com: enter full names within "
            "it.");
  v = Good();
  v.password_typed = false, v.password_stored = true, v.secrets_carry_over = false;
  EXPECT_EQ(CheckFields(RowOf("Dyn"), v).message,
            "The stored secret belongs to the provider chosen before: enter the password for "
            "this one.");
}

// The rows pair presets of one kind, such as Dyn with Custom or deSEC with Dynu, which keep the
// stored secret, and presets of different kinds, which lose it, in either direction.
TEST(ProviderFields, AStoredSecretStaysOnlyForTheSameKindOfProvider) {
  struct Row {
    const char* from;
    const char* to;
    bool carries;
  };
  const Row rows[] = {
      {"Dyn", "Dyn", true},          {"Dyn", "Custom", true},       {"deSEC", "Dynu", true},
      {"DuckDNS", "DuckDNS", true},  {"Dyn", "DuckDNS", false},     {"DuckDNS", "Dyn", false},
      {"DuckDNS", "FreeDNS", false}, {"FreeDNS", "Namecheap", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.from) + " to " + row.to);
    EXPECT_EQ(SecretsCarryOver(&Preset(row.from), Preset(row.to)), row.carries);
  }
  // With no earlier preset there is nothing to carry over.
  EXPECT_FALSE(SecretsCarryOver(nullptr, Preset("Dyn")));
}

// The rows show that a stored second secret is forgotten only when nothing new was typed and
// either the secret came from another kind of provider or the chosen preset has no second secret.
// Typing a new one replaces it instead, and with nothing stored there is nothing to forget.
TEST(ProviderFields, ASecondSecretGoesWhereNoPresetUsesIt) {
  struct Row {
    const char* what;
    const char* preset;
    bool typed, stored, carry_over, forgets;
  };
  const Row rows[] = {
      {"kept for the same preset", "FreeDNS", false, true, true, false},
      {"replaced", "FreeDNS", true, true, true, false},
      {"another preset's, nothing typed", "FreeDNS", false, true, false, true},
      {"a preset without one", "Dyn", false, true, true, true},
      {"none stored", "Dyn", false, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Fields not set from the row keep their FieldValues defaults.
    FieldValues v;
    v.second_secret_typed = row.typed;
    v.second_secret_stored = row.stored;
    v.secrets_carry_over = row.carry_over;
    EXPECT_EQ(ForgetsSecondSecret(RowOf(row.preset), v), row.forgets);
  }
}

}  // namespace
