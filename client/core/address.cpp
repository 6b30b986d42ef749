/*
 * Turns settings text and check-page bodies into URLs, host names and judged addresses.
 * SplitHostPort checks the host and optional port for both ParseServer and ParseUrl, and Words
 * splits the check-URL setting. The answer readers pick an IPv4 or IPv6 address out of a body and
 * class it as public, not public, the other family or none. ParseServer and ParseUrl parse into a
 * local Url and write the caller's only on success.
 */
#include "client/core/address.h"

#include "client/core/host_name_characters.h"
#include "client/core/ipv6.h"
#include "client/core/plain_text.h"
#include "client/core/providers.h"

#include <utility>

namespace qvr::dyndns {
namespace {

// A host name or an IPv4 literal (host_name_characters.h), starting with a
// letter or digit.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > kLongestHostName) return false;
  for (char c : host) {
    if (!IsServerNameCharacter(c)) return false;
  }
  return host.front() != '.' && host.front() != '-';
}

// "host[:port]", or "[IPv6 literal][:port]"; the port, when given, is
// 1-65535 in decimal. The literal is kept without its brackets.
bool SplitHostPort(std::string_view text, Url& url, bool& has_port) {
  std::string_view host;
  std::string_view after;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    IPv6Bytes bytes;
    // A missing ']' or bracketed text that is not IPv6 refuses the whole text; "[::1]:8080" gives
    // host "::1" and port 8080.
    if (close == std::string_view::npos || !ParseIPv6(text.substr(1, close - 1), bytes)) {
      return false;
    }
    host = text.substr(1, close - 1);
    after = text.substr(close + 1);
    // After ']' only a port may follow, so "[::1]x" is refused.
    if (!after.empty() && after.front() != ':') return false;
  } else {
    const auto colon = text.find(':');
    // Without a colon, the whole text is the host. An unbracketed IPv6 address such as "fe80::1"
    // leaves ":1" as the port digits, which then fail.
    host = text.substr(0, colon);
    if (!IsHostName(host)) return false;
    after = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
  }
  // A lone trailing ':' counts as a port and fails on its empty digits.
  has_port = !after.empty();
  if (has_port) {
    const std::string_view digits = after.substr(1);
    // Five digits at most keeps the sum inside unsigned. "99999" is then refused by the bound, and
    // "0080" gives 80.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned port = 0;
    for (char c : digits) {
      if (!IsDigit(c)) return false;
      port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (port == 0 || port > 65535) return false;
    url.port = static_cast<std::uint16_t>(port);
  }
  // The host is written only after the port checks pass, though url.port may already be set when a
  // later step fails.
  url.host = std::string(host);
  return true;
}

bool IsListSeparator(char c) { return c == ',' || IsBlank(c); }

// The blank- or comma-separated words of a setting.
std::vector<std::string_view> Words(std::string_view text) {
  // Runs of commas and blanks collapse, so "a, ,b" gives "a" and "b". The views point into text,
  // which must outlive them.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsListSeparator(text[i])) ++i;
    const std::size_t begin = i;
    while (i < text.size() && !IsListSeparator(text[i])) ++i;
    if (i > begin) words.push_back(text.substr(begin, i - begin));
  }
  return words;
}

}  // namespace

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAddressPart(char c) { return IsDigit(c) || c == '.'; }

}  // namespace

bool ParseCheckIpAnswer(std::string_view body, std::string& address) {
  if (body.size() > kMaxCheckIpAnswer) return false;
  // The first run of digits and dots that stands alone: not inside a longer
  // run of digits, dots or letters (a version, a name), and not after a
  // colon (the end of an IPv6 address). A colon after it is a port.
  std::size_t i = 0;
  while (i < body.size()) {
    if (!IsAddressPart(body[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < body.size() && IsAddressPart(body[end])) ++end;
    const bool alone_before = i == 0 || (!IsLetter(body[i - 1]) && body[i - 1] != ':');
    const bool alone_after = end == body.size() || !IsLetter(body[end]);
    if (alone_before && alone_after && ParseIPv4(body.substr(i, end - i), address)) return true;
    // Skips the whole run, so a run that fails ParseIPv4, such as "1.2.3", is never tried in
    // shorter pieces.
    i = end;
  }
  return false;
}

CheckResult ReadCheckAnswer(std::string_view body, std::string& address) {
  std::string found;
  if (!ParseCheckIpAnswer(body, found)) {
    IPv6Bytes bytes;
    // If no IPv4 is found, the whole trimmed body may still be a bare IPv6 address from a
    // dual-stack page.
    if (body.size() <= kMaxCheckIpAnswer && ParseIPv6(Trim(body), bytes)) {
      address = FormatIPv6(bytes);
      return CheckResult::kOtherFamily;
    }
    return CheckResult::kNoAddress;
  }
  address = found;
  // address is set even when it is not public, so the caller can name what it refused.
  return IsPublicIPv4(found) ? CheckResult::kPublic : CheckResult::kNotPublic;
}

CheckResult ReadCheckAnswer6(std::string_view body, std::string& address) {
  if (body.size() > kMaxCheckIpAnswer) return CheckResult::kNoAddress;
  const std::string_view bare = Trim(body);
  IPv6Bytes bytes;
  if (ParseIPv6(bare, bytes)) {
    address = FormatIPv6(bytes);
    return IsGlobalIPv6(bytes) ? CheckResult::kPublic : CheckResult::kNotPublic;
  }
  // Some "IPv6" pages answer over IPv4 when the computer has no IPv6 route.
  std::string v4;
  // The IPv4 fallback is tried on the whole trimmed body, not searched for as in ReadCheckAnswer.
  if (ParseIPv4(bare, v4)) {
    address = v4;
    return CheckResult::kOtherFamily;
  }
  return CheckResult::kNoAddress;
}

bool IsLoopbackHost(std::string_view host) {
  if (EqualsNoCase(host, "localhost")) return true;
  IPv6Bytes bytes;
  // Comparing the canonical form matches any IPv6 spelling of the loopback address, such as
  // "0:0:0:0:0:0:0:1".
  if (ParseIPv6(host, bytes)) return FormatIPv6(bytes) == "::1";
  std::string address;
  return ParseIPv4(host, address) && host.substr(0, 4) == "127.";
}

bool ParseServer(std::string_view server, Url& url) {
  Url parsed;
  bool has_port = false;
  if (!SplitHostPort(Trim(server), parsed, has_port)) return false;
  // Example: "example.net" becomes HTTPS on 443, "localhost" becomes HTTP on 80, and a given port
  // keeps the scheme the host chose.
  parsed.secure = !IsLoopbackHost(parsed.host);
  if (!has_port) parsed.port = parsed.secure ? 443 : 80;
  url = std::move(parsed);
  return true;
}

bool ParseUrl(std::string_view text, Url& url) {
  text = Trim(text);
  Url parsed;
  if (StartsWithNoCase(text, "https://")) {
    // The scheme matches in any case. The default port set here is overwritten by SplitHostPort
    // only when a port is given.
    text.remove_prefix(8);
    parsed.secure = true;
    parsed.port = 443;
  } else if (StartsWithNoCase(text, "http://")) {
    text.remove_prefix(7);
    parsed.secure = false;
    parsed.port = 80;
  } else {
    return false;
  }
  const auto slash = text.find('/');
  bool has_port = false;
  if (!SplitHostPort(text.substr(0, slash), parsed, has_port)) return false;
  // With no slash the path is "/"; otherwise it runs from the first slash to the end, query
  // included.
  parsed.path = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
  for (char c : parsed.path) {
    // Spaces, control characters, '#' and DEL in the path refuse the whole URL.
    if (static_cast<unsigned char>(c) <= ' ' || c == '#' || c == 0x7f) return false;
  }
  url = std::move(parsed);
  return true;
}

std::vector<std::string> CheckUrls(std::string_view setting) {
  std::vector<std::string> urls;
  const std::vector<std::string_view> words = Words(setting);
  if (words.empty()) {
    for (std::string_view service : BuiltInCheckServices()) urls.emplace_back(service);
    return urls;
  }
  for (std::string_view word : words) {
    Url url;
    // One unusable word empties the whole list instead of being dropped alone.
    if (!ParseUrl(word, url)) return {};
    urls.emplace_back(word);
  }
  return urls;
}

bool HasPlainCheck(std::string_view setting) {
  for (std::string_view word : Words(setting)) {
    Url url;
    // Words that fail ParseUrl are ignored here; only HTTP to a non-loopback host counts.
    if (ParseUrl(word, url) && !url.secure && !IsLoopbackHost(url.host)) return true;
  }
  return false;
}

std::vector<std::string> HostNames(std::string_view host_names) {
  std::vector<std::string> names;
  while (!host_names.empty()) {
    const auto comma = host_names.find(',');
    const std::string_view name = Trim(host_names.substr(0, comma));
    // Splits on commas alone, so blanks inside a name stay. "a.example, ,b.example" gives two
    // names.
    host_names = comma == std::string_view::npos ? std::string_view{} : host_names.substr(comma + 1);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

}  // namespace qvr::dyndns
