#include "client/core/dyndns2.h"

#include "client/core/host_name_characters.h"
#include "client/core/plain_text.h"
#include "client/core/server_text.h"

#include <utility>

namespace qvr::dyndns {
namespace {

// The answers that mean the settings or the account are wrong, or the server
// will not take updates from us: a retry would only repeat the refusal (and
// count towards an abuse block).
constexpr std::string_view kStoppingAnswers[] = {
    "badauth", "notfqdn", "nohost", "numhost", "abuse", "badagent",
    "!donator", "badsys", "!yours", "!active", "fatal", "badip"};


// One answer line for the name `host`.
Verdict JudgeLine(std::string_view line, std::string_view host, std::string_view address_sent,
                  const Provider& provider) {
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
    v.wait_minutes = provider.too_often_minutes;
  } else {
    for (std::string_view stop : kStoppingAnswers) {
      if (code == stop) v.outcome = Outcome::kStopped;
    }
  }
  // dnserr, 911, and anything else: the server is not in a state to be
  // trusted, so it gets the long wait rather than a quick retry.
  return v;
}

void AppendEncoded(std::string& out, std::string_view name) {
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (IsUpdatedNameCharacter(c)) {
      out += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
}

}  // namespace

std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& names,
                                              std::size_t per_request) {
  if (per_request == 0) per_request = 1;
  std::vector<std::vector<std::string>> batches;
  for (std::size_t i = 0; i < names.size(); i += per_request) {
    const std::size_t end = i + per_request < names.size() ? i + per_request : names.size();
    batches.emplace_back(names.begin() + static_cast<std::ptrdiff_t>(i),
                         names.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return batches;
}

bool UpdateServer(const Provider& provider, std::string_view server_setting, Url& url) {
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

std::string_view JudgedAddress(const Sent& sent) {
  return sent.ipv4.empty() ? std::string_view(sent.ipv6) : std::string_view(sent.ipv4);
}

std::string Base64(std::string_view data) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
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

bool JudgeStatus(unsigned status, std::string_view retry_after, Verdict& verdict) {
  const std::string http = "HTTP " + std::to_string(status);
  if (status == 401 || status == 403) {
    verdict = {Outcome::kStopped, "badauth", "", 0};
    return true;
  }
  if (status == 429) {
    unsigned minutes = 0;
    verdict = RetryAfterMinutes(retry_after, minutes) ? Verdict{Outcome::kTooOften, http, "", minutes}
                                                      : Verdict{Outcome::kServerTrouble, http, "", 0};
    return true;
  }
  // Redirects are not followed (the credentials stay with the configured
  // host), so a redirect, like a missing page, means the URL is wrong.
  if (status >= 300 && status < 500) {
    verdict = {Outcome::kStopped, http, "", 0};
    return true;
  }
  if (status < 200 || status >= 300) {
    verdict = {Outcome::kServerTrouble, http, "", 0};
    return true;
  }
  return false;
}

std::vector<Verdict> JudgeEach(const Reply& reply, std::span<const std::string> names,
                               std::string_view address_sent, const Provider& provider) {
  Verdict status;
  if (JudgeStatus(reply.status, reply.retry_after, status)) {
    return std::vector<Verdict>(names.empty() ? 1 : names.size(), status);
  }
  std::string_view body = reply.body;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!body.empty()) {
    const auto end = body.find('\n');
    const std::string_view line = Trim(body.substr(0, end));
    body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
    if (!line.empty()) lines.push_back(line);
  }
  // One line for a request of several names answers for all of them (the
  // server's way of saying it once); otherwise one line per name, in order,
  // and a name without its line is server trouble for that name alone.
  const bool one_for_all = provider.one_answer_per_request || lines.size() == 1;
  std::vector<Verdict> verdicts;
  if (names.empty()) {
    verdicts.push_back(lines.empty() ? Verdict{Outcome::kServerTrouble, "no answer", "", 0}
                                     : JudgeLine(lines[0], "", address_sent, provider));
    return verdicts;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t line = one_for_all ? 0 : i;
    verdicts.push_back(line < lines.size()
                           ? JudgeLine(lines[line], names[i], address_sent, provider)
                           : Verdict{Outcome::kServerTrouble, "no answer", names[i], 0});
  }
  return verdicts;
}

Verdict WorstOf(std::span<const Verdict> verdicts) {
  Verdict worst{Outcome::kUnchanged, "nochg", "", 0};
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    if (i == 0 || IsWorse(verdicts[i].outcome, worst.outcome)) worst = verdicts[i];
  }
  return worst;
}

Verdict Judge(const Reply& reply, std::span<const std::string> names, std::string_view address_sent,
              const Provider& provider) {
  Verdict worst = WorstOf(JudgeEach(reply, names, address_sent, provider));
  // One line for the whole request names no single host.
  if (provider.one_answer_per_request) worst.host.clear();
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

}  // namespace qvr::dyndns
