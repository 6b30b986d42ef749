// Namecheap's dynamic DNS: one GET per name, IPv4 only, the domain's
// Dynamic DNS password in the query; the answer is XML, searched as text.
#include "client/core/plain_text.h"
#include "client/core/protocol.h"
#include "client/core/server_text.h"

namespace qvr::dyndns {
namespace {

// The name's part before the domain ("@" for the domain itself); false
// when the name is not in the domain.
bool HostPart(std::string_view name, std::string_view domain, std::string_view& host) {
  if (domain.empty()) return false;
  if (EqualsNoCase(name, domain)) {
    host = "@";
    return true;
  }
  if (name.size() < domain.size() + 2) return false;
  const std::size_t dot = name.size() - domain.size() - 1;
  if (name[dot] != '.' || !EqualsNoCase(name.substr(dot + 1), domain)) return false;
  host = name.substr(0, dot);
  return true;
}

// The text between <tag> and </tag>, or empty.
std::string_view Element(std::string_view text, std::string_view open, std::string_view close) {
  const auto start = text.find(open);
  if (start == std::string_view::npos) return {};
  const auto from = start + open.size();
  const auto end = text.find(close, from);
  if (end == std::string_view::npos) return {};
  return text.substr(from, end - from);
}

class Namecheap final : public Protocol {
 public:
  bool Build(const Account& account, const Job& job, const Held&, const Progress&,
             Request& request, Verdict& refusal) const override {
    const std::string_view name = job.names.empty() ? std::string_view{} : job.names[0];
    const std::string_view domain = Trim(account.user);
    std::string_view host;
    if (!HostPart(name, domain, host)) {
      refusal = StopWith("domain", name,
                         "the host name " + std::string(name) + " is not in the domain " +
                             std::string(domain) + " (the user name holds the domain)");
      return false;
    }
    if (account.password == nullptr || account.password->empty() || job.sent.ipv4.empty()) {
      refusal = StopWith("password", name,
                         "enter the domain's Dynamic DNS password in the password field");
      return false;
    }
    request.method = "GET";
    request.url.secure = true;
    request.url.host = std::string(account.provider->host);
    request.url.port = 443;
    std::string visible = "/update?host=";
    AppendQueryValue(visible, host);
    visible += "&domain=";
    AppendQueryValue(visible, domain);
    const std::string_view password = account.password->text();
    std::string& path = request.url.path;
    path.clear();
    path.reserve(visible.size() + 16 + password.size() * 3 + job.sent.ipv4.size());
    path.append(visible).append("&password=");
    AppendQueryValue(path, password);
    path.append("&ip=").append(job.sent.ipv4);
    request.loggable_path = visible + "&password=***&ip=" + job.sent.ipv4;
    return true;
  }

  Next Read(const Account&, const Job& job, Progress&, const Answer& answer,
            std::vector<Verdict>& verdicts) const override {
    if (StatusDecides(job, answer, verdicts)) return Next::kDone;
    const std::string_view name = job.names.empty() ? std::string_view{} : job.names[0];
    // The declared encoding is not to be trusted: a body sent as UTF-16
    // after all reads the same once its zero bytes are gone.
    std::string text;
    text.reserve(answer.body.size());
    for (char c : answer.body) {
      if (c != '\0') text += c;
    }
    Verdict v{Outcome::kServerTrouble, "no answer", std::string(name), 0};
    if (text.find("<ErrCount>0</ErrCount>") != std::string::npos) {
      v = {Outcome::kUpdated, "ErrCount 0", std::string(name), 0};
    } else if (text.find("<ErrCount>") != std::string::npos) {
      const std::string said = PrintableText(Trim(Element(text, "<Err1>", "</Err1>")).substr(0, 120));
      v = StopWith("ErrCount", name,
                   said.empty() ? std::string("Namecheap refused the update")
                                : "Namecheap refused the update: " + said);
    }
    verdicts.assign(job.names.empty() ? 1 : job.names.size(), v);
    return Next::kDone;
  }
};

}  // namespace

const Protocol& NamecheapProtocol() {
  static constexpr Namecheap kProtocol;
  return kProtocol;
}

}  // namespace qvr::dyndns
