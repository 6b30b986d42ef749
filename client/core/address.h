// Where the computer's public address comes from and where requests go: the
// check pages' answers, read and judged; the URLs of the check pages and of
// the update server; the host names the settings list. Shared by every
// update protocol; plain C++ without the system's headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/ipv4.h"

namespace qvr::dyndns {

// The address in the body of a check-IP answer: the first IPv4 address that
// stands alone in the text, whatever is around it (a bare address, the usual
// "Current IP Address: a.b.c.d" page, {"ip":"a.b.c.d"}, <b>a.b.c.d</b>,
// a.b.c.d:port). Anything longer than kMaxCheckIpAnswer is refused.
inline constexpr std::size_t kMaxCheckIpAnswer = 2048;
bool ParseCheckIpAnswer(std::string_view body, std::string& address);

enum class CheckResult {
  kPublic,
  kNotPublic,
  kNoAddress,
  kOtherFamily,  // a bare address of the other family: a dual-stack page answered
};
// Reads a check answer and judges the address in it; `address` is set for
// kPublic, kNotPublic and kOtherFamily (the window and the log name what was
// refused).
CheckResult ReadCheckAnswer(std::string_view body, std::string& address);
// The same for an IPv6-only check page: a bare IPv6 address (blanks and line
// ends around it allowed), public when global (IsGlobalIPv6); `address` is
// set in its canonical form.
CheckResult ReadCheckAnswer6(std::string_view body, std::string& address);

struct Url {
  bool secure = true;  // https
  std::string host;
  std::uint16_t port = 443;
  std::string path = "/";  // with the query, if any
  bool operator==(const Url&) const = default;
};

// "host" or "host:port" (the "Server" setting of a custom provider). Plain
// HTTP is used only for a loopback host, which is what the tests run
// against; everything else is HTTPS, because the request carries the
// credentials.
bool ParseServer(std::string_view server, Url& url);
// An absolute http:// or https:// URL (a check page). Plain HTTP is the
// user's choice: some providers publish their check pages only so.
bool ParseUrl(std::string_view text, Url& url);
// "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(std::string_view host);

// The check pages a cycle asks, in this order before the rotation: the
// user's ("CheckIPUrl", one or more separated by blanks or commas) alone
// when set, else the built-in services. Empty when a URL of the user's is
// not usable.
std::vector<std::string> CheckUrls(std::string_view setting);
// Whether the user's check pages include one over plain HTTP to another
// computer (the window says the address check is unencrypted).
bool HasPlainCheck(std::string_view setting);

// The host names as configured: comma-separated, blanks around them dropped,
// empty ones skipped.
std::vector<std::string> HostNames(std::string_view host_names);

}  // namespace qvr::dyndns
