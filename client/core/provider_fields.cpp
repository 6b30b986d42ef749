/*
 * Holds the table of which dialog fields each provider shows, with their labels and hints, and the
 * checks the dialog runs on what was entered. FieldsFor picks a row by preset name first and
 * otherwise takes the nameless row of the provider's protocol. CheckFields then goes through the
 * zone, the host names, the domain in the user name and the two secrets in that order, and returns
 * the first problem with its sentence. SecretsCarryOver and ForgetsSecondSecret decide whether a
 * stored secret survives a change of provider or the loss of its field.
 */
#include "client/core/provider_fields.h"

#include <array>

#include "client/core/apis/api_step.h"
#include "client/core/host_ascii.h"
#include "client/core/plain_text.h"

namespace qvr {
namespace {

using dyndns::ProtocolKind;

// kHidden is the default FieldLabel that rows give to fields they do not use; CheckFields asks
// shown() of the zone and of the second secret.
constexpr FieldLabel kHidden{};
constexpr FieldLabel kServer{"&Server:", ""};  // the hint names the preset's server
constexpr FieldLabel kHostNames{"&Host names:", "one or more, separated by commas"};
constexpr FieldLabel kHostsInZone{"&Host names:", "full names in it (home.example.com), by commas"};
constexpr FieldLabel kApiToken{"API &token:", "empty: keep the stored token"};
constexpr FieldLabel kAccessToken{"Access &token:", "empty: keep the stored token"};

// provider, protocol, what to create, server, host names, user name,
// password, second secret, zone, host rule, tokens, second secret always,
// zone id allowed.
constexpr std::array kRows = {
    // Every dyndns2 preset, Custom among them: the fields it always had.
    ProviderFields{"", ProtocolKind::kDyndns2, "", kServer, kHostNames, {"&User name:", ""},
                   {"&Password:", "empty: keep the stored password"}, kHidden, kHidden,
                   HostRule::kAny, false, false, false},
    ProviderFields{"DuckDNS", ProtocolKind::kDuckDns,
                   "Your account's token is on the duckdns.org page you signed in to.", kHidden,
                   {"Sub-&domains:", "one or more, with or without .duckdns.org"}, kHidden,
                   {"&Token:", "empty: keep the stored token"}, kHidden, kHidden, HostRule::kAny,
                   true, false, false},
    ProviderFields{"FreeDNS", ProtocolKind::kFreeDns,
                   "Each record has its own token: the last part of its v2 update URL under "
                   "Dynamic DNS at FreeDNS.",
                   kHidden, {"&Host name:", "the one record the tokens belong to"}, kHidden,
                   {"A record &token:", "empty: keep the stored token"},
                   {"AAAA t&oken:", "the AAAA record's, for IPv6; empty: keep it"}, kHidden,
                   HostRule::kOne, true, false, false},
    ProviderFields{"Namecheap", ProtocolKind::kNamecheap,
                   "Turn on Dynamic DNS for the domain at Namecheap and copy its Dynamic DNS "
                   "password. IPv4 only.",
                   kHidden, {"&Host names:", "names in the domain, or the domain itself"},
                   {"&Domain:", "the domain (example.com)"},
                   {"&Password:", "Dynamic DNS password; empty: keep the stored one"}, kHidden,
                   kHidden, HostRule::kInUserName, true, false, false},
    // The API presets: their rows wait here for their protocols.
    ProviderFields{"Cloudflare", ProtocolKind::kCloudflare,
                   "Create an API token with Zone DNS Edit (and Zone Read to find the zone by "
                   "its name).",
                   kHidden, kHostsInZone, kHidden, kApiToken, kHidden,
                   {"&Zone:", "its name (example.com) or its Zone ID"}, HostRule::kInZone, true,
                   false, true},
    ProviderFields{"Porkbun", ProtocolKind::kPorkbun,
                   "Create an API key and its secret key, and enable API access for the domain.",
                   kHidden, kHostsInZone, kHidden, {"API k&ey:", "empty: keep the stored key"},
                   {"Secret API ke&y:", "empty: keep the stored secret key"},
                   {"&Domain:", "the domain at Porkbun (example.com)"}, HostRule::kInZone, true,
                   true, false},
    ProviderFields{"Gandi LiveDNS", ProtocolKind::kGandi,
                   "Create a personal access token that may manage the domain's DNS records. "
                   "Such tokens expire: renew it in time.",
                   kHidden, kHostsInZone, kHidden, kAccessToken, kHidden,
                   {"&Domain:", "the domain at Gandi (example.com)"}, HostRule::kInZone, true,
                   false, false},
    ProviderFields{"DigitalOcean", ProtocolKind::kDigitalOcean,
                   "Create a personal access token with the domain read and update scopes.",
                   kHidden, kHostsInZone, kHidden, kApiToken, kHidden,
                   {"&Domain:", "the domain at DigitalOcean (example.com)"}, HostRule::kInZone,
                   true, false, false},
    ProviderFields{"Hetzner", ProtocolKind::kHetzner,
                   "Create an API token (read and write) in the Hetzner Cloud project that holds "
                   "the zone.",
                   kHidden, kHostsInZone, kHidden, kApiToken, kHidden,
                   {"&Zone:", "the zone in the Cloud Console (example.com)"}, HostRule::kInZone,
                   true, false, false},
    ProviderFields{"Linode", ProtocolKind::kLinode,
                   "Create a personal access token with Domains read/write.", kHidden,
                   kHostsInZone, kHidden, kAccessToken, kHidden,
                   {"&Domain:", "the domain at Linode (example.com)"}, HostRule::kInZone, true,
                   false, false},
};

// Both cases are accepted, so a Zone ID pasted in upper case still counts.
bool IsHexDigit(char c) {
  return dyndns::IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// This is the nameless dyndns2 row, which FieldsFor gives to Custom and to every dyndns2 preset
// that has no row of its own.
bool IsGenericDyndns2(const ProviderFields* fields) {
  return fields != nullptr && fields->provider.empty() &&
         fields->protocol == ProtocolKind::kDyndns2;
}

// The secret's problem, or none.
FieldVerdict CheckSecret(bool typed, bool valid, bool stored, bool carry_over, bool needed,
                         bool tokens, FieldProblem problem, std::string_view label) {
  // The label becomes the name used in the sentences: "&Password:" gives "Password", and the lines
  // below lower it to "password".
  std::string name(label);
  std::erase(name, '&');
  if (!name.empty() && name.back() == ':') name.pop_back();
  // "Password" reads "password" within a sentence; "API key" stays.
  if (name.size() > 1 && name[0] >= 'A' && name[0] <= 'Z' && name[1] >= 'a' && name[1] <= 'z') {
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
  }
  // A typed value wins over anything stored. Only token fields are checked for form; other typed
  // text passes as it is.
  if (typed) {
    if (!tokens || valid) return {};
    return {problem, "The " + name +
                         " is the text the provider generated, pasted whole: at least " +
                         std::to_string(kShortestToken) +
                         " characters, without blanks or line breaks."};
  }
  // A secret stored for another provider is a problem even where the field is optional, for
  // example a DuckDNS token left behind after switching to Namecheap.
  if (stored && !carry_over) {
    return {problem, "The stored secret belongs to the provider chosen before: enter the " +
                         name + " for this one."};
  }
  // Nothing typed and nothing stored is a problem only where the secret is needed, so the dyndns2
  // row's password may stay empty.
  if (!stored && needed) return {problem, "Enter the " + name + "."};
  return {};
}

}  // namespace

// The rows in their declared order, with the nameless dyndns2 row first.
std::span<const ProviderFields> AllProviderFields() { return kRows; }

// A row whose provider name matches, in any case, wins over a protocol's nameless row.
const ProviderFields* FieldsFor(const dyndns::Provider& provider) {
  for (const ProviderFields& row : kRows) {
    if (!row.provider.empty() && dyndns::EqualsNoCase(row.provider, provider.name)) return &row;
  }
  // Only the dyndns2 row is nameless, so a provider of any other protocol without a row of its
  // name gets nullptr.
  for (const ProviderFields& row : kRows) {
    if (row.provider.empty() && row.protocol == provider.protocol) return &row;
  }
  return nullptr;
}

bool SecretsCarryOver(const dyndns::Provider* from, const dyndns::Provider& to) {
  // With no previous provider, nothing stored can carry over.
  if (from == nullptr) return false;
  // The same preset object keeps its secrets; the providers are compared by address.
  if (from == &to) return true;
  // Otherwise secrets carry over only when both providers fall on the nameless dyndns2 row, for
  // example from Custom to a dyndns2 preset. Any named row ends the carry-over.
  return IsGenericDyndns2(FieldsFor(*from)) && IsGenericDyndns2(FieldsFor(to));
}

bool IsPlausibleToken(std::string_view token) {
  // The length must lie between kShortestToken and kLongestToken, and each byte must be printable
  // ASCII, so a blank, a tab, a line break or any non-ASCII byte fails the token.
  if (token.size() < kShortestToken || token.size() > kLongestToken) return false;
  for (char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

bool IsZoneId(std::string_view zone) {
  // A Zone ID is exactly 32 hex digits: 31 digits, or a dash among them, fails.
  if (zone.size() != 32) return false;
  for (char c : zone) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

bool IsZoneName(std::string_view ascii_zone) {
  // A '*' is refused here, whatever IsConvertedHostName accepts.
  if (!dyndns::IsConvertedHostName(ascii_zone)) return false;
  if (ascii_zone.find('*') != std::string_view::npos) return false;
  const std::size_t dot = ascii_zone.find('.');
  // Two labels at least, none empty.
  if (dot == std::string_view::npos || ascii_zone.front() == '.' || ascii_zone.back() == '.') {
    return false;
  }
  // With a dot present and none at either end, ".." is the only way left to an empty label:
  // "a..com" fails and "example.com" passes.
  return ascii_zone.find("..") == std::string_view::npos;
}

FieldVerdict CheckFields(const ProviderFields& fields, const FieldValues& values) {
  // The zone, as the dialog shows it above the names it holds.
  const bool by_id = fields.zone_id_allowed && IsZoneId(values.ascii_zone);
  // by_id, worked out just above, lets a Zone ID skip the name check here and the host-name check
  // further down, where names are matched only against a zone name.
  if (fields.zone.shown()) {
    // An empty zone gets its own sentence before the form check.
    if (values.ascii_zone.empty()) {
      return {FieldProblem::kZone, "Enter the domain (zone) the host names are in."};
    }
    if (!by_id && !IsZoneName(values.ascii_zone)) {
      return {FieldProblem::kZone,
              fields.zone_id_allowed
                  ? "The zone is a domain name such as example.com, or its Zone ID."
                  : "The domain is a domain name such as example.com."};
    }
  }
  const auto& names = values.ascii_host_names;
  // Only token providers require host names; the dyndns2 row passes with the list empty.
  if (fields.secrets_are_tokens && names.empty()) {
    return {FieldProblem::kHostNames, "Enter the host names to update."};
  }
  // The one-record rule: two names such as "a.example.com,b.example.com" are refused.
  if (fields.hosts == HostRule::kOne && names.size() > 1) {
    return {FieldProblem::kHostNames,
            "Each token updates one record: enter the one host name it belongs to."};
  }
  // This row keeps its domain in the user-name field, so that field is checked as a zone name
  // before names are matched against it.
  if (fields.hosts == HostRule::kInUserName) {
    if (values.user_name.empty() || !IsZoneName(values.user_name)) {
      return {FieldProblem::kUserName, "The domain is a domain name such as example.com."};
    }
  }
  const bool in_user_name = fields.hosts == HostRule::kInUserName;
  // Names are matched against the user name's domain (kInUserName) or against the zone (kInZone,
  // unless the zone was given as an id). The relative part that NameInZone fills is not used here.
  if (in_user_name || (fields.hosts == HostRule::kInZone && !by_id)) {
    const std::string_view domain = in_user_name ? values.user_name : values.ascii_zone;
    for (const std::string& name : names) {
      std::string relative;
      if (!dyndns::NameInZone(name, domain, relative)) {
        return {FieldProblem::kHostNames, "The host name \"" + name + "\" is not in " +
                                              std::string(domain) +
                                              ": enter full names within it."};
      }
    }
  }
  // The first secret is needed and form-checked only for token providers; any problem it has is
  // returned before the second secret is looked at.
  FieldVerdict verdict =
      CheckSecret(values.password_typed, values.password_valid, values.password_stored,
                  values.secrets_carry_over, fields.secrets_are_tokens, fields.secrets_are_tokens,
                  FieldProblem::kPassword, fields.password.label);
  // The second secret is checked only where the row shows it.
  if (verdict.problem != FieldProblem::kNone || !fields.second_secret.shown()) return verdict;
  // The second secret is needed when the row always asks for it (Porkbun's secret key) or when
  // IPv6 is on (FreeDNS's AAAA token).
  return CheckSecret(values.second_secret_typed, values.second_secret_valid,
                     values.second_secret_stored, values.secrets_carry_over,
                     fields.second_secret_always || values.ipv6, fields.secrets_are_tokens,
                     FieldProblem::kSecondSecret, fields.second_secret.label);
}

bool ForgetsSecondSecret(const ProviderFields& fields, const FieldValues& values) {
  // A typed value, or nothing stored, leaves nothing to forget.
  if (values.second_secret_typed || !values.second_secret_stored) return false;
  // The stored second secret is dropped when the new row has no field for it or when secrets do
  // not carry over; FreeDNS to DuckDNS, for example, drops the AAAA token.
  return !fields.second_secret.shown() || !values.secrets_carry_over;
}

}  // namespace qvr
