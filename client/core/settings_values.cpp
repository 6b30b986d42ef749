#include "client/core/settings_values.h"

#include "client/core/address.h"
#include "client/core/dyndns2.h"

namespace qvr {

std::string MissingSettings(const Settings& s) {
  std::string missing;
  const auto need = [&missing](bool present, const char* name) {
    if (present) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  const dyndns::Provider* provider = ProviderOf(s);
  need(provider != nullptr, "Provider");
  dyndns::Url url;
  need(!provider || dyndns::UpdateServer(*provider, s.server, url), "Server");
  need(!dyndns::HostNames(s.host_name).empty(), "HostName");
  need(!UserNameOf(s).empty(), "UserName");
  need(s.password_set, "Password");
  // What the provider's API needs beside the token: the domain, a secret key.
  need(!provider || !provider->zone_needed || !s.zone.empty(), "Zone");
  need(!provider || !provider->second_secret_needed || s.second_secret_set, "Password2");
  need(IsUsableCheckUrls(s.check_ip_url), "CheckIPUrl");
  need(IsUsableProxy(s.proxy), "Proxy");
  // Something to send: IPv4, or IPv6 to a provider that takes it.
  need(s.ipv4 || (s.ipv6 && (!provider || provider->v6 != dyndns::V6Style::kNone)), "IPv4");
  need(IsUsableIPv6CheckUrls(s.ipv6_check_url), "IPv6CheckUrl");
  return missing;
}

bool IsAcceptedInterval(unsigned long long minutes) {
  return minutes >= dyndns::kMinIntervalMinutes && minutes <= kMaxIntervalMinutes;
}

bool IsAcceptedRefreshDays(unsigned long long days) { return days <= dyndns::kMaxRefreshDays; }

unsigned IntervalOf(unsigned long long stored_minutes) {
  return dyndns::EffectiveInterval(stored_minutes > kMaxIntervalMinutes
                                       ? kMaxIntervalMinutes
                                       : static_cast<unsigned>(stored_minutes));
}

unsigned RefreshDaysOf(unsigned long long stored_days) {
  return stored_days > dyndns::kMaxRefreshDays ? dyndns::kMaxRefreshDays
                                               : static_cast<unsigned>(stored_days);
}

bool IsUsableCheckUrls(std::string_view urls) { return !dyndns::CheckUrls(urls).empty(); }

bool IsUsableIPv6CheckUrls(std::string_view urls) {
  return urls.empty() || IsUsableCheckUrls(urls);
}

bool IsUsableProxy(std::string_view proxy) {
  dyndns::Url url;
  return proxy.empty() || dyndns::ParseServer(proxy, url);
}

const dyndns::Provider* ProviderOf(const Settings& s) { return dyndns::FindProvider(s.provider); }

std::string UserNameOf(const Settings& s) {
  if (!s.user_name.empty()) return s.user_name;
  const dyndns::Provider* provider = ProviderOf(s);
  return provider ? std::string(provider->user_default) : std::string();
}

bool JudgedFor(const Settings& s, std::uint64_t judged_for) {
  return !s.fingerprint_complete || judged_for == s.fingerprint;
}

// The server part of the fingerprint: the provider, and for Custom the
// server it names.
std::string ServerIdentity(const Settings& s) {
  const dyndns::Provider* provider = dyndns::FindProvider(s.provider);
  const std::string name = provider ? std::string(provider->name) : s.provider;
  // Which families are sent counts as well, but only where it differs from
  // the IPv4-only default, so that settings from before keep their identity.
  const std::string families = s.ipv4 && !s.ipv6 ? "" : s.ipv4 ? "|v4+v6" : "|v6";
  // The zone likewise only where there is one.
  const std::string zone = s.zone.empty() ? "" : "|zone=" + s.zone;
  return name + "|" + (provider && !provider->host.empty() ? std::string() : s.server) + families +
         zone;
}

// The host list as it is sent: blanks and empty entries do not make a change.
std::string HostIdentity(const Settings& s) {
  std::string joined;
  for (const std::string& name : dyndns::HostNames(s.host_name)) joined += name + ",";
  return joined;
}

std::uint64_t FingerprintOf(const Settings& s, std::string_view password) {
  return dyndns::Fingerprint(ServerIdentity(s), HostIdentity(s), s.user_name, password);
}

std::uint64_t AccountFingerprintOf(const Settings& s, std::string_view password) {
  return dyndns::Fingerprint(ServerIdentity(s), "", s.user_name, password);
}

std::string SecretsIdentity(std::string_view password, std::string_view second_secret) {
  std::string both(password);
  if (!second_secret.empty()) {
    both += "\xfe\xfe";
    both += second_secret;
  }
  return both;
}

}  // namespace qvr
