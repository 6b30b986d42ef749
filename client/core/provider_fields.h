// Which settings each provider needs, as the settings dialog shows them:
// the label and the hint of every field a preset uses, the sentence saying
// what to create at the provider, and the checks of what was typed before
// anything is saved. One row per protocol, or per preset where a protocol
// serves several with different needs; adding a preset with a protocol of
// its own means adding its row here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/providers.h"

namespace qvr {

// What the host-name list must be for a provider.
enum class HostRule {
  kAny,         // one or more names
  kOne,         // exactly one name (a token belongs to one record)
  kInUserName,  // names in the domain the user-name field holds
  kInZone,      // names in the zone (unless the zone is given by its id)
};

// One field of the dialog. An empty label: the field is hidden.
struct FieldLabel {
  std::string_view label;
  std::string_view hint;
  bool shown() const { return !label.empty(); }
};

struct ProviderFields {
  // The key: a preset's name (any case); or, where empty, every preset of
  // `protocol` without a row of its own (`protocol` serves only then, so
  // that a preset's row can be written before its protocol exists).
  std::string_view provider;
  dyndns::ProtocolKind protocol;
  // What to create at the provider; empty where the fields say enough.
  std::string_view create_hint;
  FieldLabel server;  // shown: editable for Custom, else showing the preset's server
  FieldLabel host_names;
  FieldLabel user_name;  // an empty hint: the preset's own user_hint
  FieldLabel password;
  FieldLabel second_secret;
  FieldLabel zone;
  HostRule hosts;
  // The secrets are API tokens or keys (checked as such); false for a
  // password the user chose, which may be anything.
  bool secrets_are_tokens;
  // The second secret is needed whatever families are updated (a key's
  // secret beside the key); false where only IPv6 needs it.
  bool second_secret_always;
  // The zone may be given by its id instead of its name (Cloudflare).
  bool zone_id_allowed;
};

// Every row, for the tests that each preset has one.
std::span<const ProviderFields> AllProviderFields();
// The row for this preset: its own, else its protocol's; nullptr for a
// preset whose protocol has no row.
const ProviderFields* FieldsFor(const dyndns::Provider& provider);

// ---- The checks, each on the text as it would be saved

// A token or key: printable ASCII without blanks or line breaks (what
// providers generate; a blank or a line break is a slip of the copy), and
// of a length a provider's generated secret has.
bool IsPlausibleToken(std::string_view token);
inline constexpr std::size_t kShortestToken = 16;
inline constexpr std::size_t kLongestToken = 1024;

// Cloudflare lets the zone be given by its id (32 hexadecimal digits).
bool IsZoneId(std::string_view zone);
// A zone or domain: a host name by the rule the names to update follow
// (ASCII form, as converted), with no wildcard and at least two labels;
// or a zone id.
bool IsZoneName(std::string_view ascii_zone);

// Whether a secret stored for the preset `from` may stay for `to` when
// the user leaves the field empty: for the same preset, and between
// dyndns2 presets (where that has always been so). A token never goes to
// another provider's servers because a field was left empty.
bool SecretsCarryOver(const dyndns::Provider* from, const dyndns::Provider& to);

// What the dialog collected, in the forms the checks take: the host names
// and the zone in their ASCII form, the secrets only as whether typed and
// whether well-formed.
struct FieldValues {
  std::vector<std::string> ascii_host_names;
  std::string user_name;
  std::string ascii_zone;
  bool password_typed = false;
  bool password_valid = false;  // IsPlausibleToken, where typed
  bool second_secret_typed = false;
  bool second_secret_valid = false;
  // A secret is stored, and whether it may stay for this preset
  // (SecretsCarryOver).
  bool password_stored = false;
  bool second_secret_stored = false;
  bool secrets_carry_over = true;
  bool ipv6 = false;
};

// Which field is wrong, and the sentence the dialog's box shows.
enum class FieldProblem {
  kNone,
  kZone,
  kHostNames,
  kUserName,
  kPassword,
  kSecondSecret,
};
struct FieldVerdict {
  FieldProblem problem = FieldProblem::kNone;
  std::string message;
};

// The first problem of the values for this row, in the dialog's order.
// The dyndns2 rows ask nothing new (a password the user chose may be
// anything, and may be left for later) except that a stored token of
// another kind of provider is not kept.
FieldVerdict CheckFields(const ProviderFields& fields, const FieldValues& values);

// Whether saving should remove a stored second secret: the preset has no
// use for it, or it was another preset's and nothing replaces it.
bool ForgetsSecondSecret(const ProviderFields& fields, const FieldValues& values);

}  // namespace qvr
