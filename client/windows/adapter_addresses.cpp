/*
 * Lists the computer's network interfaces with their IPv6 addresses by calling
 * GetAdaptersAddresses, loaded at run time from iphlpapi.dll, for the IPv6 family only. Each
 * adapter becomes one NetworkInterface: up from its operational status, a default-route flag when
 * it has an IPv6 gateway, and each IPv6 unicast address as text with its duplicate-detection state
 * and a temporary flag. A missing library, a missing export or a failed lookup gives an empty
 * list.
 */
#include "client/windows/adapter_addresses.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>

#include "platform/win32/windows_api.h"

#include <memory>

#include "client/windows/system_library.h"

namespace qvr {
namespace {

using GetAdaptersAddressesFn = ULONG(WINAPI*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);

dyndns::AddressState StateOf(IP_DAD_STATE state) {
  switch (state) {
    case IpDadStatePreferred: return dyndns::AddressState::kPreferred;
    case IpDadStateDeprecated: return dyndns::AddressState::kDeprecated;
    case IpDadStateTentative: return dyndns::AddressState::kTentative;
    // Invalid, duplicate and any other states all map to kOther.
    default: return dyndns::AddressState::kOther;
  }
}

// The length check comes before TextOf casts to SOCKADDR_IN6, so reading the address never goes
// past the sockaddr.
bool IsIPv6(const SOCKET_ADDRESS& address) {
  return address.lpSockaddr != nullptr && address.iSockaddrLength >= static_cast<INT>(sizeof(SOCKADDR_IN6)) &&
         address.lpSockaddr->sa_family == AF_INET6;
}

std::string TextOf(const SOCKET_ADDRESS& address) {
  const auto* in6 = reinterpret_cast<const SOCKADDR_IN6*>(address.lpSockaddr);
  dyndns::IPv6Bytes bytes{};
  // Only the address bytes are copied; the scope id is dropped.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = in6->sin6_addr.u.Byte[i];
  return dyndns::FormatIPv6(bytes);
}

}  // namespace

std::vector<dyndns::NetworkInterface> ReadNetworkInterfaces() {
  std::vector<dyndns::NetworkInterface> interfaces;
  const UniqueModule iphlpapi = LoadSystemLibrary("iphlpapi.dll");
  if (!iphlpapi) return interfaces;
  const auto get = Export<GetAdaptersAddressesFn>(iphlpapi.Get(), "GetAdaptersAddresses");
  if (!get) return interfaces;
  constexpr ULONG kFlags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST |
                           GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                           GAA_FLAG_SKIP_FRIENDLY_NAME;
  // The list may grow between the call that sizes it and the one that fills
  // it: a few tries.
  ULONG size = 16 * 1024;
  std::unique_ptr<unsigned char[]> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  // On ERROR_BUFFER_OVERFLOW the call writes the size it needs into size, so the next try
  // allocates that. Four overflows in a row leave the status unchanged and the list empty.
  for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.reset(new unsigned char[size]);
    status = get(AF_INET6, kFlags, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()),
                 &size);
  }
  // Any other status, such as ERROR_NO_DATA when there are no adapters, also gives an empty list.
  if (status != ERROR_SUCCESS) return interfaces;
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.get()); adapter;
       adapter = adapter->Next) {
    dyndns::NetworkInterface entry;
    entry.up = adapter->OperStatus == IfOperStatusUp;
    // With GAA_FLAG_INCLUDE_GATEWAYS the list holds the default gateways.
    for (auto* gateway = adapter->FirstGatewayAddress; gateway; gateway = gateway->Next) {
      // One IPv6 gateway is enough; more do not change the flag.
      if (IsIPv6(gateway->Address)) entry.default_route = true;
    }
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      if (!IsIPv6(unicast->Address)) continue;
      dyndns::LocalAddress address;
      address.text = TextOf(unicast->Address);
      address.state = StateOf(unicast->DadState);
      // Privacy addresses are the random suffixes on an advertised prefix;
      // the stable address beside them has a link-derived one (randomised
      // per network on current systems, yet reported as such).
      address.temporary = unicast->SuffixOrigin == IpSuffixOriginRandom &&
                          unicast->PrefixOrigin == IpPrefixOriginRouterAdvertisement;
      entry.addresses.push_back(std::move(address));
    }
    // Adapters with no IPv6 address are still listed, with an empty address list.
    interfaces.push_back(std::move(entry));
  }
  return interfaces;
}

}  // namespace qvr
