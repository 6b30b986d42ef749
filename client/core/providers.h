// The dynamic-DNS providers the client knows by name, and the public
// services it asks for the computer's address. Both are data in one place:
// adding a provider is adding a row to providers.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace qvr::dyndns {

// How a provider's server takes the IPv6 address beside the IPv4 one.
enum class V6Style {
  kCombined,   // myip=v4,v6 in one parameter
  kSeparate,   // the IPv4 address in one parameter, the IPv6 one in another
  kOnePerRequest,  // one family per request
  kNone,       // IPv4 only
};

// The wire protocol a provider speaks (protocol.h).
enum class ProtocolKind {
  kDyndns2,
  kDuckDns,
  kFreeDns,
  kNamecheap,
  // Providers' own JSON APIs (client/core/apis): records addressed within a
  // zone, one name and one family per job.
  kCloudflare,
  kPorkbun,
  kGandi,
  kDigitalOcean,
  kHetzner,
  kLinode,
};

struct Provider {
  std::string_view name;  // shown in the settings and stored in "Provider"
  // Where updates go; empty host: the "Server" setting (Custom).
  std::string_view host;
  std::string_view path;
  // Parameters the provider wants before ours ("system=dyndns"), or empty.
  std::string_view fixed_query;
  // The IPv4 address's parameter, "myip" for most.
  std::string_view v4_param;
  V6Style v6;
  std::string_view v6_param;  // kSeparate: the IPv6 address's parameter
  // kSeparate: sent for a family's parameter while that family's address is
  // not (IPv6 off or none usable; IPv4 off), where the server would
  // otherwise take it from the connection ("no", "preserve"); empty to leave
  // the parameter out.
  std::string_view v6_absent;
  // Host names one request may carry; more go in several requests.
  std::size_t hosts_per_request;
  // The server answers one line for the whole request, not one per name.
  bool one_answer_per_request;
  // Answer lines of this provider's own that stop updates until the
  // settings change, "|"-separated; matched at the start of a line.
  std::string_view extra_stops;
  // The wait after "interval" (asked too often), in minutes.
  unsigned too_often_minutes;
  // What the user-name field holds for this provider.
  std::string_view user_hint;
  // Used when the user name is left empty; empty: the user name is needed.
  std::string_view user_default;
  ProtocolKind protocol = ProtocolKind::kDyndns2;
  // The server of IPv6 updates where it is another than `host`.
  std::string_view host6 = {};
  // The least time between cycles the provider asks for; 0: the client's own.
  unsigned min_interval_minutes = 0;
  // The most requests one cycle sends; what is left waits for the next
  // cycle, so that the provider never sees more than this per interval.
  // 0: no bound beyond the names per request.
  unsigned requests_per_cycle = 0;
  // A second secret (the AAAA record's token) is what IPv6 updates need.
  bool second_secret_for_ipv6 = false;
  // The "Zone" setting (the domain the host names are in) is needed.
  bool zone_needed = false;
  // The second secret is needed for every update (an API key's secret key).
  bool second_secret_needed = false;
  // The least time between two requests, in milliseconds, for a provider
  // that limits requests per second.
  unsigned request_gap_ms = 0;
};

// Whether the provider uses the second secret at all.
inline bool UsesSecondSecret(const Provider& provider) {
  return provider.second_secret_for_ipv6 || provider.second_secret_needed;
}

// The interval a cycle waits with this provider: the configured one, raised
// to the client's minimum and the provider's.
unsigned ProviderInterval(const Provider* provider, unsigned configured_minutes);

inline constexpr std::string_view kCustomProvider = "Custom";

// Every preset, Custom last.
std::span<const Provider> Providers();
// The preset of that name (any case); empty text is Custom, as settings
// written before presets existed are. nullptr for an unknown name.
const Provider* FindProvider(std::string_view name);

// The built-in IPv4-only address checks, asked in turn when the user names
// none. Each answers with the bare address.
std::span<const std::string_view> BuiltInCheckServices();

}  // namespace qvr::dyndns
