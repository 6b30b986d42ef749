#include "client/core/apis/api_step.h"

#include <utility>

#include "client/core/apis/json_reader.h"
#include "client/core/plain_text.h"
#include "client/core/ipv4.h"
#include "client/core/ipv6.h"
#include "client/core/server_text.h"

namespace qvr::dyndns {
namespace {

// What of a provider's message the window and the log show.
constexpr std::size_t kMaxMessage = 160;

bool IsUnreserved(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string Encode(std::string_view text, bool keep_at) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsUnreserved(c) || (keep_at && c == '@')) {
      out += c;
    } else {
      const auto u = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// Retry-After in seconds, as minutes within [1, the bound]; false for an
// HTTP date or anything else.
bool RetryAfterMinutes(std::string_view text, unsigned& minutes) {
  text = Trim(text);
  if (text.empty() || text.size() > 9) return false;
  unsigned long seconds = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    seconds = seconds * 10 + static_cast<unsigned>(c - '0');
  }
  unsigned long m = (seconds + 59) / 60;
  if (m < 1) m = 1;
  if (m > kMaxRetryAfterMinutes) m = kMaxRetryAfterMinutes;
  minutes = static_cast<unsigned>(m);
  return true;
}

std::string_view WithoutFinalDot(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

}  // namespace

std::string_view RecordType(Family family) { return family == Family::kIPv6 ? "AAAA" : "A"; }

bool NameInZone(std::string_view name, std::string_view zone, std::string& relative) {
  name = WithoutFinalDot(name);
  zone = WithoutFinalDot(zone);
  if (zone.empty() || name.empty()) return false;
  if (EqualsNoCase(name, zone)) {
    relative.clear();
    return true;
  }
  if (name.size() <= zone.size() + 1) return false;
  const std::size_t dot = name.size() - zone.size() - 1;
  if (name[dot] != '.' || !EqualsNoCase(name.substr(dot + 1), zone)) return false;
  relative = std::string(name.substr(0, dot));
  return true;
}

std::string EncodePathSegment(std::string_view text) { return Encode(text, true); }
std::string EncodeQueryValue(std::string_view text) { return Encode(text, false); }

bool IsPlainId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!IsDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '-' && c != '_') {
      return false;
    }
  }
  return true;
}

bool SameAddress(Family family, std::string_view content, std::string_view address) {
  if (family == Family::kIPv4) {
    std::string a;
    std::string b;
    return ParseIPv4(Trim(content), a) && ParseIPv4(address, b) && a == b;
  }
  IPv6Bytes a{};
  IPv6Bytes b{};
  return ParseIPv6(Trim(content), a) && ParseIPv6(address, b) && a == b;
}

Request ApiRequest(std::string_view method, std::string_view host, std::string path) {
  Request request;
  request.method = std::string(method);
  request.url.secure = true;
  request.url.host = std::string(host);
  request.url.port = 443;
  request.loggable_path = path;
  request.url.path = std::move(path);
  return request;
}

void AddBearer(Request& request, std::string_view token) {
  request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
}

void SetJsonBody(Request& request, std::string body) {
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = std::move(body);
}

std::string StatusCode(unsigned status) { return "HTTP " + std::to_string(status); }

bool TransientVerdict(const Answer& answer, Verdict& verdict) {
  const unsigned status = answer.status;
  const bool too_many = status == 429;
  const bool overloaded = status == 503;
  const bool server = status < 200 || (status >= 300 && status < 400) || status >= 500 ||
                      status == 408;
  if (!too_many && !server) return false;
  verdict = Verdict{};
  verdict.code = StatusCode(status);
  unsigned minutes = 0;
  if ((too_many || overloaded) && RetryAfterMinutes(answer.retry_after, minutes)) {
    verdict.outcome = Outcome::kTooOften;
    verdict.wait_minutes = minutes;
  } else {
    verdict.outcome = Outcome::kServerTrouble;
  }
  return true;
}

Verdict Stop(unsigned status, std::string reason) {
  Verdict v;
  v.outcome = Outcome::kStopped;
  v.code = StatusCode(status);
  v.reason = std::move(reason);
  return v;
}

Verdict Unreadable(unsigned status, std::string_view provider) {
  Verdict v;
  v.outcome = Outcome::kServerTrouble;
  v.code = StatusCode(status);
  v.reason = "the answer from " + std::string(provider) + " could not be read";
  return v;
}

Verdict AlreadySet(unsigned status) {
  Verdict v;
  v.outcome = Outcome::kUnchanged;
  v.code = StatusCode(status);
  return v;
}

Verdict Updated(unsigned status) {
  Verdict v;
  v.outcome = Outcome::kUpdated;
  v.code = StatusCode(status);
  return v;
}

std::string MissingRecordReason(const RecordName& record, std::string_view provider) {
  return "create the " + std::string(RecordType(record.family)) + " record for " +
         PrintableText(record.name) + " at " + std::string(provider);
}

std::string RefusalReason(std::string_view provider, std::string_view message) {
  std::string text = PrintableText(Trim(message));
  if (text.size() > kMaxMessage) {
    std::size_t cut = kMaxMessage;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
  }
  std::string reason = std::string(provider) + " refused the request";
  if (!text.empty()) reason += ": " + text;
  return reason;
}

bool RecordGone(const Verdict& verdict) {
  return verdict.outcome == Outcome::kStopped && verdict.code == StatusCode(404);
}

bool ParseAnswer(const Answer& answer, std::string_view provider, JsonDocument& doc,
                 Verdict& verdict) {
  if (doc.Parse(answer.body) && doc.Root().IsObject()) return true;
  verdict = Unreadable(answer.status, provider);
  return false;
}

}  // namespace qvr::dyndns
