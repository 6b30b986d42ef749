/*
 * Turns settings and server replies into update decisions for a dyndns2-style client. The parsers
 * check the server, check-IP URLs and host names, and read the public address from a check-IP
 * page. PlanUpdates compares that address with the stored State, using a settings Fingerprint, to
 * decide what is due. UpdateServer and UpdateTarget then build the request, Judge reduces the
 * reply to its single worst Verdict, and Apply writes that verdict back into State. Apply also
 * clears or sets the block, counts failures and sets retry_after, which CanRun checks before the
 * next cycle.
 */
#include "client/core/dyndns.h"

#include "client/core/ipv6.h"
#include "client/core/server_text.h"

#include <limits>
#include <utility>

namespace qvr::dyndns {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only space, tab, CR and LF count as blank; other control characters stay in the text and are
// judged by the callers.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// A host name or an IPv4 literal: letters, digits, '-', '.'; nothing that
// could end the host part of a URL early or smuggle in user information.
bool IsHostName(std::string_view host) {
  // 253 characters is the longest text allowed. Underscores, '@', ':' and '/' all fail the
  // character test, so a user-info or port part can never pass as a host.
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const bool ok = IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                    c == '.';
    if (!ok) return false;
  }
  // Only the first character is checked for '.' or '-'; later labels are not checked one by one.
  return host.front() != '.' && host.front() != '-';
}

// "host[:port]", or "[IPv6 literal][:port]"; the port, when given, is
// 1-65535 in decimal. The literal is kept without its brackets.
bool SplitHostPort(std::string_view text, Url& url, bool& has_port) {
  std::string_view host;
  std::string_view after;
  // A bracketed literal must parse as IPv6 in full; "[::1]:8080" gives host "::1" and port 8080,
  // while "[::1]x" is refused because the text after ']' must start with ':'.
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    IPv6Bytes bytes;
    if (close == std::string_view::npos || !ParseIPv6(text.substr(1, close - 1), bytes)) {
      return false;
    }
    host = text.substr(1, close - 1);
    after = text.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
  } else {
    const auto colon = text.find(':');
    host = text.substr(0, colon);
    if (!IsHostName(host)) return false;
    // Without a colon there is no port text. With one, `after` keeps the colon, so "example.net:"
    // gives an empty digit string, which is refused below.
    after = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
  }
  has_port = !after.empty();
  if (has_port) {
    const std::string_view digits = after.substr(1);
    // At most five digits, so the running value stays below 100000 and cannot overflow before the
    // range check.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned port = 0;
    for (char c : digits) {
      if (!IsDigit(c)) return false;
      port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (port == 0 || port > 65535) return false;
    // The port is written only when one was given; the callers set the default port themselves
    // from has_port.
    url.port = static_cast<std::uint16_t>(port);
  }
  url.host = std::string(host);
  return true;
}

// Outcomes from best to worst; the worst line of an answer decides.
int Severity(Outcome o) {
  switch (o) {
    case Outcome::kUnchanged: return 0;
    case Outcome::kUpdated: return 1;
    case Outcome::kNetworkError: return 2;
    case Outcome::kTooOften: return 3;
    case Outcome::kServerTrouble: return 4;
    case Outcome::kStopped: return 5;
  }
  return 4;
}

// The answers that mean the settings or the account are wrong, or the server
// will not take updates from us: a retry would only repeat the refusal (and
// count towards an abuse block).
constexpr std::string_view kStoppingAnswers[] = {
    "badauth", "notfqdn", "nohost", "numhost", "abuse", "badagent",
    "!donator", "badsys", "!yours", "!active", "fatal", "badip"};

// One answer line for the name `host`.
Verdict JudgeLine(std::string_view line, std::string_view host, std::string_view address_sent,
                  const Provider& provider) {
  // A provider's own stopping lines are '|'-separated prefixes. They are matched
  // case-insensitively against the whole line before the first word is read, and the matched
  // prefix, not the server's text, becomes the code.
  std::string_view stops = provider.extra_stops;
  while (!stops.empty()) {
    const auto bar = stops.find('|');
    const std::string_view stop = stops.substr(0, bar);
    stops = bar == std::string_view::npos ? std::string_view{} : stops.substr(bar + 1);
    if (!stop.empty() && StartsWithNoCase(line, stop)) {
      return {Outcome::kStopped, std::string(stop), std::string(host), 0};
    }
  }
  const auto blank = line.find(' ');
  const std::string_view code = line.substr(0, blank);
  const std::string_view rest = blank == std::string_view::npos ? std::string_view{}
                                                                : Trim(line.substr(blank + 1));
  // The code is the server's text: it reaches the log, the settings and the
  // window, so no control character of it gets there.
  Verdict v{Outcome::kServerTrouble, PrintableText(code.substr(0, 32)), std::string(host), 0};
  // Codes are compared exactly, so "Good" or "NOCHG" fall through to server trouble.
  if (code == "good") {
    // The agreed sign that the server threw the update away: it answers with
    // the loopback address we did not send.
    if (rest == "127.0.0.1" && address_sent != "127.0.0.1") {
      v.outcome = Outcome::kStopped;
      v.code = "good 127.0.0.1";
    } else {
      v.outcome = Outcome::kUpdated;
    }
  } else if (code == "nochg") {
    v.outcome = Outcome::kUnchanged;
  } else if (code == "interval") {
    v.outcome = Outcome::kTooOften;
    // The server's own minutes are not read from the line; the provider's fixed too_often_minutes
    // is used.
    v.wait_minutes = provider.too_often_minutes;
  } else {
    // Only a code equal to one of the listed words stops; a longer code that merely begins with
    // one stays server trouble.
    for (std::string_view stop : kStoppingAnswers) {
      if (code == stop) v.outcome = Outcome::kStopped;
    }
  }
  // dnserr, 911, and anything else: the server is not in a state to be
  // trusted, so it gets the long wait rather than a quick retry.
  return v;
}

// Retry-After in seconds, as minutes within [1, the bound]; false for an
// HTTP date or anything else, which gets the long back-off instead.
bool RetryAfterMinutes(std::string_view text, unsigned& minutes) {
  // Only a plain count of seconds, up to nine digits, is taken; nine digits cannot overflow an
  // unsigned long.
  text = Trim(text);
  if (text.empty() || text.size() > 9) return false;
  unsigned long seconds = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    seconds = seconds * 10 + static_cast<unsigned>(c - '0');
  }
  // Rounds up to whole minutes: "90" gives (90 + 59) / 60 = 2, and "0" gives 0, which is then
  // raised to 1.
  unsigned long m = (seconds + 59) / 60;
  if (m < 1) m = 1;
  if (m > kMaxRetryAfterMinutes) m = kMaxRetryAfterMinutes;
  minutes = static_cast<unsigned>(m);
  return true;
}

// ParseIPv4 has already vouched for four dotted decimal parts of at most 255, so this loop neither
// indexes past octets[3] nor meets anything but digits and dots.
bool ParseOctets(std::string_view text, unsigned (&octets)[4]) {
  std::string address;
  if (!ParseIPv4(text, address)) return false;
  unsigned part = 0;
  octets[0] = 0;
  for (char c : text) {
    if (c == '.') {
      octets[++part] = 0;
    } else {
      octets[part] = octets[part] * 10 + static_cast<unsigned>(c - '0');
    }
  }
  return true;
}

void AppendEncoded(std::string& out, std::string_view name) {
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Letters, digits and "-._*" pass as they are; every other byte becomes %XX in upper-case hex,
    // so "a b" becomes "a%20b" and the ',' between names in UpdateTarget stays the only raw
    // separator.
    if (IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
        c == '_' || c == '*') {
      out += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
}

bool IsListSeparator(char c) { return c == ',' || IsBlank(c); }

}  // namespace

// Folds only 'A' to 'Z', so bytes outside ASCII must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool ParseIPv4(std::string_view text, std::string& address) {
  if (text.size() < 7 || text.size() > 15) return false;
  unsigned parts = 0;
  std::size_t i = 0;
  while (true) {
    const std::size_t start = i;
    unsigned value = 0;
    // At most three digits per part. "1234.1.1.1" stops after "123", then finds '4' where a '.'
    // must be, and is refused.
    while (i < text.size() && IsDigit(text[i]) && i - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    const std::size_t length = i - start;
    // A part with a leading zero, such as "01", is refused so that the same address always has one
    // spelling in State.
    if (length == 0 || value > 255 || (length > 1 && text[start] == '0')) return false;
    ++parts;
    if (i == text.size()) break;
    // A fifth part is refused here, and fewer than four are refused after the loop.
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
  if (parts != 4) return false;
  address = std::string(text);
  return true;
}

bool ParseCheckIpAnswer(std::string_view body, std::string& address) {
  // The size limit is checked against the untrimmed body, so padding counts toward it.
  if (body.size() > kMaxCheckIpAnswer) return false;
  const std::string_view bare = Trim(body);
  // A bare address, after trimming, is the common answer. The labelled form is tried only when the
  // body is not one.
  if (ParseIPv4(bare, address)) return true;
  constexpr std::string_view kLabel = "Current IP Address:";
  const auto at = body.find(kLabel);
  // The label must appear exactly once; a page that repeats it is refused rather than risk picking
  // the wrong address.
  if (at == std::string_view::npos || body.find(kLabel, at + 1) != std::string_view::npos) {
    return false;
  }
  std::size_t begin = at + kLabel.size();
  while (begin < body.size() && body[begin] == ' ') ++begin;
  std::size_t end = begin;
  while (end < body.size() && (IsDigit(body[end]) || body[end] == '.')) ++end;
  // The address must end where the text does, or at a tag or line end: a
  // trailing ':' or letter means this was something else (IPv6, a name).
  if (end < body.size() && body[end] != '<' && !IsBlank(body[end])) return false;
  return ParseIPv4(body.substr(begin, end - begin), address);
}

bool IsPublicIPv4(std::string_view address) {
  unsigned o[4];
  // An address that does not parse is treated as not public.
  if (!ParseOctets(address, o)) return false;
  const bool refused =
      o[0] == 0 ||                                     // "this network"
      o[0] == 10 ||                                    // private
      (o[0] == 100 && o[1] >= 64 && o[1] <= 127) ||    // carrier-grade NAT
      o[0] == 127 ||                                   // loopback
      (o[0] == 169 && o[1] == 254) ||                  // link-local
      (o[0] == 172 && o[1] >= 16 && o[1] <= 31) ||     // private
      (o[0] == 192 && o[1] == 0 && o[2] == 0) ||       // protocol assignments
      (o[0] == 192 && o[1] == 0 && o[2] == 2) ||       // documentation
      (o[0] == 192 && o[1] == 168) ||                  // private
      (o[0] == 198 && (o[1] == 18 || o[1] == 19)) ||   // benchmarking
      (o[0] == 198 && o[1] == 51 && o[2] == 100) ||    // documentation
      (o[0] == 203 && o[1] == 0 && o[2] == 113) ||     // documentation
      o[0] >= 224;                                     // multicast, reserved, broadcast
  return !refused;
}

CheckResult ReadCheckAnswer(std::string_view body, std::string& address) {
  std::string found;
  // An IPv6 answer to the IPv4 check is reported as kOtherFamily in its formatted form, so the
  // caller can tell a wrong-family service from a broken one.
  if (!ParseCheckIpAnswer(body, found)) {
    IPv6Bytes bytes;
    if (body.size() <= kMaxCheckIpAnswer && ParseIPv6(Trim(body), bytes)) {
      address = FormatIPv6(bytes);
      return CheckResult::kOtherFamily;
    }
    return CheckResult::kNoAddress;
  }
  address = found;
  // A private or reserved address is still returned in `address`, but as kNotPublic.
  return IsPublicIPv4(found) ? CheckResult::kPublic : CheckResult::kNotPublic;
}

// The IPv6 counterpart of ReadCheckAnswer. It takes only a bare address after trimming, with no
// labelled page form.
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
  if (ParseIPv4(bare, v4)) {
    address = v4;
    return CheckResult::kOtherFamily;
  }
  return CheckResult::kNoAddress;
}

bool IsLoopbackHost(std::string_view host) {
  if (EqualsNoCase(host, "localhost")) return true;
  IPv6Bytes bytes;
  // Comparing the formatted text means any spelling of the loopback address, such as "0:0::1",
  // counts.
  if (ParseIPv6(host, bytes)) return FormatIPv6(bytes) == "::1";
  std::string address;
  return ParseIPv4(host, address) && host.substr(0, 4) == "127.";
}

bool ParseServer(std::string_view server, Url& url) {
  Url parsed;
  bool has_port = false;
  if (!SplitHostPort(Trim(server), parsed, has_port)) return false;
  // Loopback hosts are reached over plain HTTP and every other host over HTTPS. The scheme cannot
  // be chosen in this setting.
  parsed.secure = !IsLoopbackHost(parsed.host);
  if (!has_port) parsed.port = parsed.secure ? 443 : 80;
  // `url` is changed only on success; a refused setting leaves the caller's value as it was.
  url = std::move(parsed);
  return true;
}

bool ParseUrl(std::string_view text, Url& url) {
  text = Trim(text);
  Url parsed;
  // The scheme is required and matched without regard to case; a bare host is refused here, unlike
  // in ParseServer.
  if (StartsWithNoCase(text, "https://")) {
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
  // Everything from the first '/' is kept as the path, query included; with no '/' the path is
  // "/".
  parsed.path = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
  for (char c : parsed.path) {
    // Spaces, control bytes, DEL and '#' are refused, so the path can go into a request line as it
    // stands.
    if (static_cast<unsigned char>(c) <= ' ' || c == '#' || c == 0x7f) return false;
  }
  url = std::move(parsed);
  return true;
}

namespace {

// The blank- or comma-separated words of a setting.
std::vector<std::string_view> Words(std::string_view text) {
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

std::vector<std::string> CheckUrls(std::string_view setting) {
  std::vector<std::string> urls;
  const std::vector<std::string_view> words = Words(setting);
  // An empty or all-blank setting means the built-in services.
  if (words.empty()) {
    for (std::string_view service : BuiltInCheckServices()) urls.emplace_back(service);
    return urls;
  }
  for (std::string_view word : words) {
    Url url;
    // One invalid word refuses the whole setting with an empty list, rather than quietly checking
    // fewer services.
    if (!ParseUrl(word, url)) return {};
    urls.emplace_back(word);
  }
  return urls;
}

bool HasPlainCheck(std::string_view setting) {
  for (std::string_view word : Words(setting)) {
    Url url;
    if (ParseUrl(word, url) && !url.secure && !IsLoopbackHost(url.host)) return true;
  }
  return false;
}

std::vector<std::string> HostNames(std::string_view host_names) {
  std::vector<std::string> names;
  while (!host_names.empty()) {
    const auto comma = host_names.find(',');
    // Names are split on commas only and trimmed at the ends, so a blank inside one entry stays
    // part of that name.
    const std::string_view name = Trim(host_names.substr(0, comma));
    host_names = comma == std::string_view::npos ? std::string_view{} : host_names.substr(comma + 1);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& names,
                                              std::size_t per_request) {
  // Zero is taken as one name per request, since a zero step would never advance the loop.
  if (per_request == 0) per_request = 1;
  std::vector<std::vector<std::string>> batches;
  for (std::size_t i = 0; i < names.size(); i += per_request) {
    // Five names at two per request give batches of 2, 2 and 1; the last batch takes what remains.
    const std::size_t end = i + per_request < names.size() ? i + per_request : names.size();
    batches.emplace_back(names.begin() + static_cast<std::ptrdiff_t>(i),
                         names.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return batches;
}

bool UpdateServer(const Provider& provider, std::string_view server_setting, Url& url) {
  // A provider with a fixed host ignores the server setting and always uses HTTPS on port 443;
  // only a provider without one reads the setting through ParseServer.
  if (provider.host.empty()) return ParseServer(server_setting, url);
  Url fixed;
  fixed.secure = true;
  fixed.host = std::string(provider.host);
  fixed.port = 443;
  url = std::move(fixed);
  return true;
}

std::string UpdateTarget(const Provider& provider, std::span<const std::string> names,
                         const Sent& sent) {
  std::string target(provider.path);
  target += '?';
  if (!provider.fixed_query.empty()) {
    target += provider.fixed_query;
    target += '&';
  }
  // Host names are encoded, but the address values below are appended as given; they come from the
  // parsers above as dotted or formatted text.
  target += "hostname=";
  bool first = true;
  for (const std::string& name : names) {
    if (!first) target += ',';
    first = false;
    AppendEncoded(target, name);
  }
  const auto parameter = [&target](std::string_view name, std::string_view value) {
    target += '&';
    target += name;
    target += '=';
    target += value;
  };
  // A provider with no IPv6 support never gets an IPv6 address, even if one was found.
  const std::string_view ipv6 = provider.v6 == V6Style::kNone ? std::string_view{} : sent.ipv6;
  if (provider.v6 == V6Style::kSeparate) {
    // The server takes a family left out from the connection unless told
    // otherwise: the "absent" value goes for whichever is not sent.
    if (!sent.ipv4.empty()) {
      parameter(provider.v4_param, sent.ipv4);
    } else if (!provider.v6_absent.empty()) {
      parameter(provider.v4_param, provider.v6_absent);
    }
    if (!ipv6.empty()) {
      parameter(provider.v6_param, ipv6);
    } else if (!provider.v6_absent.empty()) {
      parameter(provider.v6_param, provider.v6_absent);
    }
    return target;
  }
  // One parameter: "v4,v6", or whichever family is sent.
  std::string both = sent.ipv4;
  if (!ipv6.empty()) {
    if (!both.empty()) both += ',';
    both += ipv6;
  }
  parameter(provider.v4_param, both);
  return target;
}

std::string UpdateTarget(const Provider& provider, std::span<const std::string> names,
                         std::string_view ipv4) {
  // IPv4-only form of UpdateTarget, with IPv6 left empty.
  return UpdateTarget(provider, names, Sent{std::string(ipv4), {}});
}

std::string_view JudgedAddress(const Sent& sent) {
  // IPv4 is preferred, so a combined update is judged by its IPv4 address; the IPv6 address is
  // used only when it was sent alone.
  return sent.ipv4.empty() ? std::string_view(sent.ipv6) : std::string_view(sent.ipv4);
}

std::string Base64(std::string_view data) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started group of three input bytes yields four characters: 5 bytes reserve (5 + 2) / 3 *
  // 4 = 8.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(data[i]) << 16 |
                       static_cast<unsigned char>(data[i + 1]) << 8 |
                       static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left over. "Ma" packs to 0x4D6100 and gives "TWE="; a single byte gives
  // two characters and "==".
  if (i < data.size()) {
    const bool two = i + 1 < data.size();
    const unsigned v = static_cast<unsigned char>(data[i]) << 16 |
                       (two ? static_cast<unsigned char>(data[i + 1]) << 8 : 0u);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += two ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

Verdict Judge(const Reply& reply, std::span<const std::string> names, std::string_view address_sent,
              const Provider& provider) {
  const unsigned status = reply.status;
  const std::string http = "HTTP " + std::to_string(status);
  // The HTTP status is checked before the body: 401 or 403 stops with "badauth" whatever the body
  // says.
  if (status == 401 || status == 403) return {Outcome::kStopped, "badauth", "", 0};
  if (status == 429) {
    unsigned minutes = 0;
    // A 429 backs off for as long as Retry-After asks, when it is given in seconds; otherwise it
    // is plain server trouble with its growing wait.
    if (RetryAfterMinutes(reply.retry_after, minutes)) {
      return {Outcome::kTooOften, http, "", minutes};
    }
    return {Outcome::kServerTrouble, http, "", 0};
  }
  // Redirects are not followed (the credentials stay with the configured
  // host), so a redirect, like a missing page, means the URL is wrong.
  if (status >= 300 && status < 500) return {Outcome::kStopped, http, "", 0};
  if (status < 200 || status >= 300) return {Outcome::kServerTrouble, http, "", 0};

  std::string_view body = reply.body;
  // The three-byte prefix is dropped so the first line's code compares equal to "good" or "nochg".
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!body.empty()) {
    const auto end = body.find('\n');
    // Lines are split on LF and trimmed, so CRLF endings work; blank lines are dropped and do not
    // count as answers.
    const std::string_view line = Trim(body.substr(0, end));
    body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
    if (!line.empty()) lines.push_back(line);
  }
  // One line is read per name, or a single line when the provider answers once per request. Extra
  // lines are ignored, and a missing line counts as "no answer" for that name.
  const std::size_t expected = provider.one_answer_per_request ? 1 : names.size();
  Verdict worst{Outcome::kUnchanged, "nochg", "", 0};
  for (std::size_t i = 0; i < expected; ++i) {
    const std::string_view host =
        provider.one_answer_per_request || i >= names.size() ? std::string_view{} : names[i];
    const Verdict line = i < lines.size()
                             ? JudgeLine(lines[i], host, address_sent, provider)
                             : Verdict{Outcome::kServerTrouble, "no answer", std::string(host), 0};
    // The first line always replaces the "nochg" seed. After that only a strictly worse line
    // replaces it, so for equal outcomes the earliest name's verdict is kept; "good" then "nochg"
    // gives "good".
    if (i == 0 || Severity(line.outcome) > Severity(worst.outcome)) worst = line;
  }
  return worst;
}

const Verdict& Worse(const Verdict& a, const Verdict& b) {
  // Ties return `a`.
  return Severity(b.outcome) > Severity(a.outcome) ? b : a;
}

const char* Explain(std::string_view code) {
  if (code == "badauth") return "the user name or password is wrong";
  if (code == "notfqdn") return "a host name is not a fully qualified domain name";
  if (code == "nohost") return "a host name does not exist in this account";
  if (code == "numhost") return "too many host names in one update";
  if (code == "abuse") return "the host name is blocked for abuse";
  if (code == "badagent") return "the server refuses this client";
  if (code == "!donator") return "the account does not offer this feature";
  if (code == "badsys") return "the server does not take this kind of update";
  if (code == "!yours") return "a host name belongs to another account";
  if (code == "!active") return "a host name is not active";
  if (code == "fatal") return "a host name is disabled";
  if (code == "badip") return "the server refused the address";
  if (code == "good 127.0.0.1") return "the server ignored the update: it refuses this client";
  if (code == "dnserr" || code == "911") return "the server has a problem";
  if (code == "interval") return "updates too often; waiting as the server asks";
  if (code == "no answer") return "the server did not answer for every host name";
  if (code == "HTTP 429") return "the server asks for fewer requests";
  // These prefix tests come before the space test below, because "HTTP 404" also contains a space.
  if (code.substr(0, 6) == "HTTP 3" || code.substr(0, 6) == "HTTP 4") {
    return "the server or path is wrong";
  }
  if (code.substr(0, 6) == "HTTP 5") return "the server has a problem";
  if (code.substr(0, 5) == "HTTP ") return "the server gave an answer this client does not know";
  if (!code.empty() && code.find(' ') != std::string_view::npos) {
    return "the server refused the update's values";  // a provider's own stopping line
  }
  return "the server gave an answer this client does not know";
}

unsigned EffectiveInterval(unsigned configured_minutes) {
  // Zero means not set; any other value below the minimum is raised to it.
  if (configured_minutes == 0) return kDefaultIntervalMinutes;
  return configured_minutes < kMinIntervalMinutes ? kMinIntervalMinutes : configured_minutes;
}

unsigned ServerTroubleWait(unsigned failures) {
  unsigned wait = kServerTroubleMinutes;
  // The wait doubles once for each failure after the first: one failure gives
  // kServerTroubleMinutes, three give four times that. The loop stops once the cap is reached, so
  // the doubling cannot overflow.
  for (unsigned i = 1; i < failures && wait < kMaxServerTroubleMinutes; ++i) wait *= 2;
  return wait < kMaxServerTroubleMinutes ? wait : kMaxServerTroubleMinutes;
}

unsigned NetworkRetryWait(unsigned failures, unsigned interval_minutes) {
  unsigned wait = kFirstNetworkRetryMinutes;
  for (unsigned i = 1; i < failures && wait < kMaxNetworkRetryMinutes; ++i) wait *= 2;
  if (wait > kMaxNetworkRetryMinutes) wait = kMaxNetworkRetryMinutes;
  const unsigned interval = EffectiveInterval(interval_minutes);
  // A network retry never waits longer than the regular interval, which would come round sooner
  // anyway.
  return wait < interval ? wait : interval;
}

std::uint64_t Fingerprint(std::string_view server, std::string_view host_names,
                          std::string_view user_name, std::string_view password) {
  // FNV-1a over the fields, each closed by a byte no text contains, so that
  // moving characters from one field to the next changes the result.
  std::uint64_t h = 14695981039346656037ull;
  for (std::string_view field : {server, host_names, user_name, password}) {
    for (char c : field) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    // Without the closing byte, ("ab", "c") and ("a", "bc") would hash the same byte run.
    h ^= 0xffu;
    h *= 1099511628211ull;
  }
  return h;
}

namespace {

// Time arithmetic on stored values, which may be anything: saturating
// instead of overflowing (which would be undefined, and in practice a wait
// that wraps into the far past or future).
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();

std::int64_t AddSeconds(std::int64_t when, std::int64_t seconds) {
  // Saturates at the int64 limits: adding a minute to a stored value near the maximum gives the
  // maximum rather than a wrapped negative time.
  if (seconds > 0 && when > kLatest - seconds) return kLatest;
  if (seconds < 0 && when < kEarliest - seconds) return kEarliest;
  return when + seconds;
}

std::int64_t SecondsBetween(std::int64_t later, std::int64_t earlier) {
  // Returns later minus earlier, saturated the same way when the true difference lies outside
  // int64.
  if (earlier < 0 && later > kLatest + earlier) return kLatest;
  if (earlier > 0 && later < kEarliest + earlier) return kEarliest;
  return later - earlier;
}

}  // namespace

// The longest wait any outcome can set here, which is the larger of the effective interval and the
// server-trouble cap.
unsigned StoredWaitBoundMinutes(unsigned interval_minutes) {
  const unsigned interval = EffectiveInterval(interval_minutes);
  return interval > kMaxServerTroubleMinutes ? interval : kMaxServerTroubleMinutes;
}

// A retry_after read from storage can lie far ahead, for example after the clock was set back. It
// is pulled in to now plus the bound, and true reports that State changed and should be saved
// again.
bool BoundStoredWait(State& state, std::int64_t now, unsigned interval_minutes) {
  const std::int64_t latest =
      AddSeconds(now, static_cast<std::int64_t>(StoredWaitBoundMinutes(interval_minutes)) * 60);
  if (state.retry_after <= latest) return false;
  state.retry_after = latest;
  return true;
}

unsigned MinutesUntil(std::int64_t when, std::int64_t now) {
  const std::int64_t seconds = SecondsBetween(when, now);
  if (seconds <= 0) return 0;
  // Rounds up: 61 seconds gives 2 minutes, while a time now or in the past gives 0.
  const std::int64_t minutes = seconds / 60 + (seconds % 60 != 0 ? 1 : 0);
  return minutes > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                       : static_cast<unsigned>(minutes);
}

Gate CanRun(const State& state, std::uint64_t fingerprint, std::int64_t now) {
  // A block holds only for the settings it was earned with; any change to server, names, user or
  // password changes the fingerprint and lifts it. A block is reported before any wait.
  if (!state.blocked_code.empty() && state.blocked_for == fingerprint) return Gate::kBlocked;
  if (now < state.retry_after) return Gate::kWaiting;
  return Gate::kGo;
}

namespace {

Due DueFor(std::string_view last_address, std::uint64_t accepted_for, std::int64_t last_update,
           std::string_view address, std::uint64_t fingerprint, std::int64_t now,
           unsigned refresh_days) {
  // An address change wins over a settings change, which wins over a refresh, so the reason
  // reported is the most specific one.
  if (address != last_address) return Due::kAddressChanged;
  if (fingerprint != accepted_for) return Due::kSettingsChanged;
  // refresh_days 0 turns the periodic refresh off, so only changes trigger an update.
  if (refresh_days == 0) return Due::kNo;
  constexpr std::int64_t kDay = 24 * 60 * 60;
  const std::int64_t age = SecondsBetween(now, last_update);
  // A time of the last update from the future means the clock went back: we
  // cannot know the age, and one refresh too many costs less than a host the
  // provider dropped.
  if (last_update <= 0 || age >= static_cast<std::int64_t>(refresh_days) * kDay || age < -kDay) {
    return Due::kRefresh;
  }
  return Due::kNo;
}

}  // namespace

Due UpdateDue(const State& state, std::string_view address, std::uint64_t fingerprint,
              std::int64_t now, unsigned refresh_days) {
  // IPv4-only form, for callers that track one family.
  return UpdateDue(state, Family::kIPv4, address, fingerprint, now, refresh_days);
}

Due UpdateDue(const State& state, Family family, std::string_view address,
              std::uint64_t fingerprint, std::int64_t now, unsigned refresh_days) {
  if (family == Family::kIPv6) {
    return DueFor(state.last_address6, state.accepted_for6, state.last_update6, address,
                  fingerprint, now, refresh_days);
  }
  return DueFor(state.last_address, state.accepted_for, state.last_update, address, fingerprint,
                now, refresh_days);
}

std::vector<Sent> PlanUpdates(const Provider& provider, const Sent& current, const State& state,
                              std::uint64_t fingerprint, std::int64_t now, unsigned refresh_days,
                              Due& why) {
  const std::string ipv6 = provider.v6 == V6Style::kNone ? std::string() : current.ipv6;
  // A family with no current address is never due, so a failed IPv6 check does not trigger an
  // update on its own.
  const Due due4 = current.ipv4.empty() ? Due::kNo
                                        : UpdateDue(state, Family::kIPv4, current.ipv4,
                                                    fingerprint, now, refresh_days);
  const Due due6 =
      ipv6.empty() ? Due::kNo
                   : UpdateDue(state, Family::kIPv6, ipv6, fingerprint, now, refresh_days);
  // The IPv4 reason is reported when both families are due.
  why = due4 != Due::kNo ? due4 : due6;
  if (why == Due::kNo) return {};
  // For a provider that takes both families in one request, both are sent together even when only
  // one is due, so the other is refreshed at the same time.
  if (provider.v6 != V6Style::kOnePerRequest) return {Sent{current.ipv4, ipv6}};
  std::vector<Sent> plan;
  // A provider that wants one family per request gets a Sent only for each due family; an
  // unchanged IPv4 with a new IPv6 plans just {"", ipv6}.
  if (due4 != Due::kNo) plan.push_back(Sent{current.ipv4, {}});
  if (due6 != Due::kNo) plan.push_back(Sent{{}, ipv6});
  return plan;
}

void Accept(State& state, const Sent& sent, std::uint64_t fingerprint, std::int64_t now) {
  // Only the families that were sent are recorded, so a one-family request leaves the other
  // family's address, fingerprint and time as they were.
  if (!sent.ipv4.empty()) {
    state.last_address = sent.ipv4;
    state.accepted_for = fingerprint;
    state.last_update = now;
  }
  if (!sent.ipv6.empty()) {
    state.last_address6 = sent.ipv6;
    state.accepted_for6 = fingerprint;
    state.last_update6 = now;
  }
}

std::int64_t NextRefresh(const State& state, unsigned refresh_days) {
  // 0 means no refresh is scheduled, either because refresh is off or because no family has an
  // accepted update yet.
  if (refresh_days == 0) return 0;
  const std::int64_t age = static_cast<std::int64_t>(refresh_days) * 24 * 60 * 60;
  // The earlier of the two families' refreshes.
  std::int64_t next = 0;
  for (const auto& [address, when] : {std::pair<const std::string&, std::int64_t>{
                                          state.last_address, state.last_update},
                                      {state.last_address6, state.last_update6}}) {
    // A family without an address or a valid time has no refresh to schedule.
    if (address.empty() || when <= 0) continue;
    const std::int64_t due = AddSeconds(when, age);
    if (next == 0 || due < next) next = due;
  }
  return next;
}

unsigned Apply(State& state, const Verdict& verdict, std::string_view address,
               std::uint64_t fingerprint, std::int64_t now, unsigned interval_minutes) {
  // IPv4-only form of Apply.
  return Apply(state, verdict, Sent{std::string(address), {}}, fingerprint, now, interval_minutes);
}

unsigned Apply(State& state, const Verdict& verdict, const Sent& sent, std::uint64_t fingerprint,
               std::int64_t now, unsigned interval_minutes) {
  const unsigned interval = EffectiveInterval(interval_minutes);
  unsigned wait = interval;
  switch (verdict.outcome) {
    case Outcome::kUpdated:
    case Outcome::kUnchanged:
      // A success, changed or not, records the sent addresses and clears every trace of earlier
      // failures or blocks.
      Accept(state, sent, fingerprint, now);
      state.blocked_code.clear();
      state.blocked_for = 0;
      state.failures = 0;
      state.retry_after = 0;
      return interval;
    case Outcome::kStopped:
      // A stop records the code and the fingerprint it applies to, with no timed wait; CanRun
      // keeps refusing until the settings change.
      state.blocked_code = verdict.code;
      state.blocked_for = fingerprint;
      state.failures = 0;
      state.retry_after = 0;
      return interval;
    case Outcome::kServerTrouble:
      // The failure count is capped so it cannot wrap, and once the cap is reached the backoff
      // stays at its maximum.
      if (state.failures < kMaxCountedFailures) ++state.failures;
      wait = ServerTroubleWait(state.failures);
      break;
    case Outcome::kNetworkError:
      if (state.failures < kMaxCountedFailures) ++state.failures;
      wait = NetworkRetryWait(state.failures, interval);
      break;
    case Outcome::kTooOften:
      // What the server asked for, within the bounds; not a failure of ours,
      // so the back-off does not grow.
      wait = verdict.wait_minutes == 0 ? 1 : verdict.wait_minutes;
      if (wait > kMaxRetryAfterMinutes) wait = kMaxRetryAfterMinutes;
      break;
  }
  // Only the failure and too-often cases reach here; retry_after becomes now plus the wait,
  // saturated by AddSeconds.
  state.retry_after = AddSeconds(now, static_cast<std::int64_t>(wait) * 60);
  return wait;
}

}  // namespace qvr::dyndns
