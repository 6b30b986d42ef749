/*
 * Implements the dyndns2 rules as pure functions over strings and a State: strict validation of
 * addresses, host names and URLs, building the update query and Basic credentials, reading an
 * answer into one Verdict, and turning outcomes into waits. Apply is where these meet: given an
 * outcome such as ReadAnswer yields, it uses EffectiveInterval and the two back-off functions to
 * choose the wait. It then writes the address, the stop, the failure count and retry_after into
 * the State that CanRun reads at the next cycle. Nothing here keeps state of its own.
 */
#include "client/dyndns.h"

namespace qvr::dyndns {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only space, tab, CR and LF count as blanks; other control characters are kept.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII only, with no locale: bytes outside A-Z pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// A host name or an IPv4 literal: letters, digits, '-', '.'; nothing that
// could end the host part of a URL early or smuggle in user information.
bool IsHostName(std::string_view host) {
  // Empty text, or text over 253 characters, is refused before any character is looked at.
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const bool ok = IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                    c == '.';
    if (!ok) return false;
  }
  return host.front() != '.' && host.front() != '-';
}

// "host[:port]"; the port, when given, is 1-65535 in decimal.
bool SplitHostPort(std::string_view text, Url& url) {
  // Everything before the first colon is the host. With no colon, substr(0, npos) takes the whole
  // text and url.port is left as it was, which ParseServer then fills in.
  const auto colon = text.find(':');
  const std::string_view host = text.substr(0, colon);
  if (!IsHostName(host)) return false;
  if (colon != std::string_view::npos) {
    const std::string_view digits = text.substr(colon + 1);
    // At most five digits keeps the accumulation far from overflow before the range check. For
    // example, "8080" gives 8080, while "0" and "65536" are refused.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned port = 0;
    for (char c : digits) {
      if (!IsDigit(c)) return false;
      port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (port == 0 || port > 65535) return false;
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
    case Outcome::kServerTrouble: return 3;
    case Outcome::kStopped: return 4;
  }
  // Reached only for a value outside the enum, which is ranked as server trouble.
  return 3;
}

// Matching is exact and case-sensitive, so "Good" counts as server trouble.
Outcome ReadCode(std::string_view code) {
  if (code == "good") return Outcome::kUpdated;
  if (code == "nochg") return Outcome::kUnchanged;
  for (std::string_view stop :
       {"badauth", "notfqdn", "nohost", "numhost", "abuse", "badagent", "!donator"}) {
    if (code == stop) return Outcome::kStopped;
  }
  // dnserr, 911, and anything else: the server is not in a state to be
  // trusted, so it gets the long wait rather than a quick retry.
  return Outcome::kServerTrouble;
}

}  // namespace

bool ParseIPv4(std::string_view text, std::string& address) {
  if (text.size() < 7 || text.size() > 15) return false;
  unsigned parts = 0;
  std::size_t i = 0;
  while (true) {
    const std::size_t start = i;
    unsigned value = 0;
    // A part ends after three digits, and a fourth digit then fails as not being a '.'. For
    // example, "1234.1.1.1" reads 123, meets '4' and is refused.
    while (i < text.size() && IsDigit(text[i]) && i - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    const std::size_t length = i - start;
    // A part with no digits ("1..2.3.4"), above 255, or with a leading zero ("01") is refused; a
    // lone "0" passes.
    if (length == 0 || value > 255 || (length > 1 && text[start] == '0')) return false;
    ++parts;
    if (i == text.size()) break;
    // A fifth part, or any separator other than '.', fails; a trailing '.' leaves an empty part
    // that fails on the next pass.
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
  if (parts != 4) return false;
  address = std::string(text);
  return true;
}

bool ParseCheckIpAnswer(std::string_view body, std::string& address) {
  // The size limit applies to the raw body, before trimming.
  if (body.size() > kMaxCheckIpAnswer) return false;
  const std::string_view bare = Trim(body);
  if (ParseIPv4(bare, address)) return true;
  constexpr std::string_view kLabel = "Current IP Address:";
  const auto at = body.find(kLabel);
  // The label must occur exactly once; a page that names two addresses is refused rather than
  // picking one.
  if (at == std::string_view::npos || body.find(kLabel, at + 1) != std::string_view::npos) {
    return false;
  }
  // Only spaces are skipped after the label, not tabs.
  std::size_t begin = at + kLabel.size();
  while (begin < body.size() && body[begin] == ' ') ++begin;
  std::size_t end = begin;
  while (end < body.size() && (IsDigit(body[end]) || body[end] == '.')) ++end;
  // The address must end where the text does, or at a tag or line end: a
  // trailing ':' or letter means this was something else (IPv6, a name).
  if (end < body.size() && body[end] != '<' && !IsBlank(body[end])) return false;
  return ParseIPv4(body.substr(begin, end - begin), address);
}

bool IsLoopbackHost(std::string_view host) {
  if (EqualsNoCase(host, "localhost")) return true;
  std::string address;
  // The text must first be a valid dotted quad, so "127.foo" is not loopback; only 127.x.x.x and
  // "localhost" are.
  return ParseIPv4(host, address) && host.substr(0, 4) == "127.";
}

bool ParseServer(std::string_view server, Url& url) {
  Url parsed;
  if (!SplitHostPort(Trim(server), parsed)) return false;
  // Every host that is not loopback is forced to HTTPS. With no port given, the port follows the
  // scheme: 443, or 80 for loopback.
  parsed.secure = !IsLoopbackHost(parsed.host);
  if (Trim(server).find(':') == std::string_view::npos) parsed.port = parsed.secure ? 443 : 80;
  url = std::move(parsed);
  return true;
}

bool ParseUrl(std::string_view text, Url& url) {
  text = Trim(text);
  Url parsed;
  // The scheme is matched without case and sets a default port, which an explicit port in
  // SplitHostPort overrides.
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
  // The host part ends at the first '/', so a colon inside the path is never read as a port.
  const auto slash = text.find('/');
  if (!SplitHostPort(text.substr(0, slash), parsed)) return false;
  if (!parsed.secure && !IsLoopbackHost(parsed.host)) return false;
  parsed.path = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
  for (char c : parsed.path) {
    // Control bytes, space, DEL and '#' are refused; bytes above 0x7f pass because of the unsigned
    // cast.
    if (static_cast<unsigned char>(c) <= ' ' || c == '#' || c == 0x7f) return false;
  }
  url = std::move(parsed);
  return true;
}

// Empty pieces from doubled or trailing commas are skipped, so "a, ,b," gives
// "hostname=a,b&myip=". Other characters are percent-encoded byte by byte in upper-case hex, so a
// space inside a name becomes %20. The address is appended unencoded.
std::string UpdateQuery(std::string_view host_names, std::string_view address) {
  std::string names;
  while (!host_names.empty()) {
    const auto comma = host_names.find(',');
    const std::string_view name = Trim(host_names.substr(0, comma));
    host_names = comma == std::string_view::npos ? std::string_view{} : host_names.substr(comma + 1);
    if (name.empty()) continue;
    if (!names.empty()) names += ',';
    for (char c : name) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
          c == '_' || c == '*') {
        names += c;
      } else {
        constexpr char kHex[] = "0123456789ABCDEF";
        names += '%';
        names += kHex[u >> 4];
        names += kHex[u & 15];
      }
    }
  }
  if (names.empty()) return {};
  return "hostname=" + names + "&myip=" + std::string(address);
}

std::string Base64(std::string_view data) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // (n + 2) / 3 * 4 is the padded length; for example, 5 bytes give 8 characters.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Writing i + 2 < size avoids unsigned underflow on short input and stops before a partial
  // group.
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(data[i]) << 16 |
                       static_cast<unsigned char>(data[i + 1]) << 8 |
                       static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  // A partial group is padded with '='. For example, "Ma" ends in "TWE=" and "M" ends in "TQ==".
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

Verdict ReadAnswer(std::string_view body) {
  // Returned as it is when no line has any text.
  Verdict worst{Outcome::kServerTrouble, ""};
  bool any = false;
  while (!body.empty()) {
    const auto end = body.find('\n');
    const std::string_view line = Trim(body.substr(0, end));
    body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
    if (line.empty()) continue;
    // The code is the text up to the first space; anything after it, such as the address after
    // "good", is ignored.
    const std::string_view code = line.substr(0, line.find(' '));
    const Outcome outcome = ReadCode(code);
    // The first line always sets the verdict, and a later line replaces it only when strictly
    // worse, so among equal lines the first code stays. For example, "good", then "nohost", then
    // "badauth" give stopped with "nohost".
    if (!any || Severity(outcome) > Severity(worst.outcome)) {
      // The kept code is cut to 32 characters.
      worst = {outcome, std::string(code.substr(0, 32))};
    }
    any = true;
  }
  return worst;
}

const char* Explain(std::string_view code) {
  if (code == "badauth") return "the user name or password is wrong";
  if (code == "notfqdn") return "a host name is not a fully qualified domain name";
  if (code == "nohost") return "a host name does not exist in this account";
  if (code == "numhost") return "too many host names in one update";
  if (code == "abuse") return "the host name is blocked for abuse";
  if (code == "badagent") return "the server refuses this client";
  if (code == "!donator") return "the account does not offer this feature";
  if (code == "dnserr" || code == "911") return "the server has a problem";
  // Reached for every unknown code, and also for "good" and "nochg".
  return "the server gave an answer this client does not know";
}

// For example, 0 gives 10, 3 gives 5 and 15 stays 15.
unsigned EffectiveInterval(unsigned configured_minutes) {
  if (configured_minutes == 0) return kDefaultIntervalMinutes;
  return configured_minutes < kMinIntervalMinutes ? kMinIntervalMinutes : configured_minutes;
}

unsigned ServerTroubleWait(unsigned failures) {
  unsigned wait = kServerTroubleMinutes;
  // Doubling begins with the second failure and stops at the cap. For example, failures 0 or 1
  // give 30, failures 3 give 120, and from 5 on the wait is 480.
  for (unsigned i = 1; i < failures && wait < kMaxServerTroubleMinutes; ++i) wait *= 2;
  return wait < kMaxServerTroubleMinutes ? wait : kMaxServerTroubleMinutes;
}

unsigned NetworkRetryWait(unsigned failures, unsigned interval_minutes) {
  unsigned wait = kFirstNetworkRetryMinutes;
  // Six failures give 1, 2, 4, 8, 16, then 32, which is capped to 30. The interval bounds the
  // result, so with a 10-minute interval the fifth failure waits 10 rather than 16.
  for (unsigned i = 1; i < failures && wait < kMaxNetworkRetryMinutes; ++i) wait *= 2;
  if (wait > kMaxNetworkRetryMinutes) wait = kMaxNetworkRetryMinutes;
  const unsigned interval = EffectiveInterval(interval_minutes);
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
    h ^= 0xffu;
    h *= 1099511628211ull;
  }
  return h;
}

Gate CanRun(const State& state, std::uint64_t fingerprint, std::int64_t now) {
  // A stop outranks a wait, but a stop recorded for other settings (a different fingerprint) does
  // not block. With retry_after 0, any later now goes ahead.
  if (!state.blocked_code.empty() && state.blocked_for == fingerprint) return Gate::kBlocked;
  if (now < state.retry_after) return Gate::kWaiting;
  return Gate::kGo;
}

// Success records the address and clears both the stop and the back-off. A stop records the code
// and fingerprint and clears the back-off but keeps last_address. Trouble and network errors add a
// failure and set retry_after; for example, a third server trouble gives 120 minutes, so
// retry_after is now + 7200.
unsigned Apply(State& state, Outcome outcome, std::string_view code, std::string_view address,
               std::uint64_t fingerprint, std::int64_t now, unsigned interval_minutes) {
  const unsigned interval = EffectiveInterval(interval_minutes);
  unsigned wait = interval;
  switch (outcome) {
    case Outcome::kUpdated:
    case Outcome::kUnchanged:
      state.last_address = std::string(address);
      state.blocked_code.clear();
      state.blocked_for = 0;
      state.failures = 0;
      state.retry_after = 0;
      return interval;
    case Outcome::kStopped:
      state.blocked_code = std::string(code);
      state.blocked_for = fingerprint;
      state.failures = 0;
      state.retry_after = 0;
      return interval;
    case Outcome::kServerTrouble:
      ++state.failures;
      wait = ServerTroubleWait(state.failures);
      break;
    case Outcome::kNetworkError:
      ++state.failures;
      wait = NetworkRetryWait(state.failures, interval);
      break;
  }
  state.retry_after = now + static_cast<std::int64_t>(wait) * 60;
  return wait;
}

}  // namespace qvr::dyndns
