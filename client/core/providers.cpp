#include "client/core/providers.h"

#include "client/core/plain_text.h"
#include "client/core/schedule.h"

#include <array>

namespace qvr::dyndns {
namespace {

// Where a provider's documentation leaves the number of names per request
// open, one name per request: a wrong guess then costs requests, not a
// refused update.
constexpr std::size_t kOneName = 1;
constexpr std::size_t kManyNames = 20;
constexpr unsigned kTooOften = 10;
constexpr std::string_view kApiUser = "not used (the API token goes in the password field)";

// name, host, path, fixed query, IPv4 parameter, IPv6 style, IPv6 parameter,
// IPv6 while absent, names per request, one answer per request, own stopping
// answers, wait after "interval", user-name hint, default user name.
constexpr std::array kProviders = {
    Provider{"Dyn", "members.dyndns.org", "/nic/update", "", "myip", V6Style::kCombined, "", "",
             kManyNames, false, "", kTooOften, "account name", ""},
    // deSEC fills a family left out from the connection's own address, so
    // both parameters always go, "preserve" keeping the one not sent; it
    // answers one line for all names of the request.
    Provider{"deSEC", "update.dedyn.io", "/nic/update", "", "myipv4", V6Style::kSeparate,
             "myipv6", "preserve", kManyNames, true, "", kTooOften, "the domain (name.dedyn.io)",
             ""},
    // Dynu fills the other family from the connection unless told "no".
    Provider{"Dynu", "api.dynu.com", "/nic/update", "", "myip", V6Style::kSeparate, "myipv6", "no",
             kOneName, false, "", kTooOften, "account name", ""},
    Provider{"DNS-O-Matic", "updates.dnsomatic.com", "/nic/update", "", "myip", V6Style::kNone, "",
             "", kOneName, false, "", kTooOften, "account name (host all.dnsomatic.com: every service)",
             ""},
    Provider{"OVH DynHost", "www.ovh.com", "/nic/update", "system=dyndns", "myip",
             V6Style::kOnePerRequest, "", "", kOneName, false, "", kTooOften,
             "DynHost login (domain.tld-suffix)", ""},
    Provider{"Strato", "dyndns.strato.com", "/nic/update", "", "myip", V6Style::kCombined, "", "",
             kOneName, false, "", kTooOften, "a domain of the package", ""},
    Provider{"selfHOST", "carol.selfhost.de", "/nic/update", "", "myip", V6Style::kOnePerRequest,
             "", "", kOneName, false, "", kTooOften, "DynDNS account ID", ""},
    Provider{"spDYN", "update.spdyn.de", "/nic/update", "", "myip", V6Style::kOnePerRequest, "", "",
             kOneName, false, "", kTooOften, "account name, or the host name with a host token", ""},
    // At most 48 updates a day per account: "interval" waits half an hour.
    Provider{"ipv64", "ipv64.net", "/nic/update", "", "myip", V6Style::kSeparate, "myipv6", "",
             kManyNames, false, "", 30, "the domain update token", ""},
    // Asked too often it answers "interval": at least five minutes.
    Provider{"Hurricane Electric", "dyn.dns.he.net", "/nic/update", "", "myip",
             V6Style::kOnePerRequest, "", "", kOneName, false, "", 5, "the host name", ""},
    Provider{"Infomaniak", "infomaniak.com", "/nic/update", "", "myip", V6Style::kOnePerRequest, "",
             "", kOneName, false, "Validation failed", kTooOften, "DDNS user name", ""},
    // The token is the password; the user name is not used.
    Provider{"dynv6", "dynv6.com", "/nic/update", "", "myip", V6Style::kNone, "", "", kOneName,
             false, "", kTooOften, "not used (the token is the password)", "none"},
    // The token is the account's: it goes where the password goes and names
    // are sent without ".duckdns.org"; both families go in one request.
    Provider{"DuckDNS", "www.duckdns.org", "/update", "", "ip", V6Style::kCombined, "ipv6", "",
             kManyNames, true, "", kTooOften, "not used (the token goes in the password field)",
             "none", ProtocolKind::kDuckDns, "", 5, 2, false},
    // One token per record: the A record's in the password field, the AAAA
    // record's in the second one; one host name, which is only shown.
    Provider{"FreeDNS", "sync.afraid.org", "/u/", "", "ip", V6Style::kOnePerRequest, "ip", "",
             kOneName, true, "", kTooOften,
             "not used (the A record's token goes in the password field)", "none",
             ProtocolKind::kFreeDns, "v6.sync.afraid.org", 10, 2, true},
    // The user name holds the domain; each host name is a name in it (or the
    // domain itself). IPv4 only.
    Provider{"Namecheap", "dynamicdns.park-your-domain.com", "/update", "", "ip", V6Style::kNone, "",
             "", kOneName, true, "", kTooOften, "the domain (example.com)", "",
             ProtocolKind::kNamecheap, "", 10, 5, false},
    // The JSON APIs: the token (or API key) goes in the password field,
    // the domain in the Zone field, the host names as full names; the user
    // name is not used. One name and one family per job; at most this many
    // requests a cycle (a job begun is finished), within each provider's
    // rate limit even when "Update now" starts a cycle every minute. An id
    // kept per record spares the lookups while the record stays.
    // Cloudflare: 1,200 requests per 5 minutes per user.
    Provider{"Cloudflare", "api.cloudflare.com", "/client/v4/", "", "", V6Style::kOnePerRequest,
             "", "", kOneName, true, "", kTooOften, kApiUser, "none", ProtocolKind::kCloudflare, "",
             5, 150, false, true},
    // Porkbun: about one request per second per key; the secret API key is
    // the second secret.
    Provider{"Porkbun", "api.porkbun.com", "/api/json/v3/", "", "", V6Style::kOnePerRequest, "",
             "", kOneName, true, "", kTooOften,
             "not used (the API key goes in the password field, the secret API key in the second)",
             "none", ProtocolKind::kPorkbun, "", 10,
             20, false, true, true, 1000},
    // Gandi: 1,000 requests per minute per address.
    Provider{"Gandi LiveDNS", "api.gandi.net", "/v5/livedns/", "", "", V6Style::kOnePerRequest,
             "", "", kOneName, true, "", kTooOften, kApiUser, "none", ProtocolKind::kGandi, "", 5,
             200, false, true},
    // DigitalOcean: 250 requests per minute, 5,000 per hour.
    Provider{"DigitalOcean", "api.digitalocean.com", "/v2/", "", "", V6Style::kOnePerRequest, "",
             "", kOneName, true, "", kTooOften, kApiUser, "none", ProtocolKind::kDigitalOcean, "",
             5, 50, false, true},
    // Hetzner's Cloud API documents no limit for DNS: kept low.
    Provider{"Hetzner", "api.hetzner.cloud", "/v1/", "", "", V6Style::kOnePerRequest, "", "",
             kOneName, true, "", kTooOften, kApiUser, "none", ProtocolKind::kHetzner, "", 10, 30,
             false, true},
    // Linode: 800 requests per 2 minutes.
    Provider{"Linode", "api.linode.com", "/v4/", "", "", V6Style::kOnePerRequest, "", "", kOneName,
             true, "", kTooOften, kApiUser, "none", ProtocolKind::kLinode, "", 5, 200, false, true},
    Provider{kCustomProvider, "", "/nic/update", "", "myip", V6Style::kCombined, "", "", kManyNames,
             false, "", kTooOften, "account name", ""},
};

constexpr std::array<std::string_view, 5> kCheckServices = {
    "https://api.ipify.org/",
    "https://ipv4.icanhazip.com/",
    "https://4.ident.me/",
    "https://checkipv4.dedyn.io/",
    "https://ipv4.nsupdate.info/myip",
};

}  // namespace

std::span<const Provider> Providers() { return kProviders; }

const Provider* FindProvider(std::string_view name) {
  if (name.empty()) name = kCustomProvider;
  for (const Provider& p : kProviders) {
    if (EqualsNoCase(p.name, name)) return &p;
  }
  return nullptr;
}

unsigned ProviderInterval(const Provider* provider, unsigned configured_minutes) {
  const unsigned interval = EffectiveInterval(configured_minutes);
  if (provider == nullptr || interval >= provider->min_interval_minutes) return interval;
  return provider->min_interval_minutes;
}

std::span<const std::string_view> BuiltInCheckServices() { return kCheckServices; }

}  // namespace qvr::dyndns
