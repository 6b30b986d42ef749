// DuckDNS: every name of a job and both families in one GET, the account's
// token in the query; the answer is "OK" or "KO" for the whole request.
#include "client/core/dyndns2.h"
#include "client/core/plain_text.h"
#include "client/core/protocol.h"
#include "client/core/server_text.h"

namespace qvr::dyndns {
namespace {

constexpr std::string_view kSuffix = ".duckdns.org";

// The name as DuckDNS takes it: without its own domain.
std::string_view SubName(std::string_view name) {
  if (name.size() > kSuffix.size() &&
      EqualsNoCase(name.substr(name.size() - kSuffix.size()), kSuffix)) {
    name.remove_suffix(kSuffix.size());
  }
  return name;
}

class DuckDns final : public Protocol {
 public:
  bool Build(const Account& account, const Job& job, const Held&, const Progress&,
             Request& request, Verdict& refusal) const override {
    if (account.password == nullptr || account.password->empty()) {
      refusal = StopWith("token", "", "enter the DuckDNS token in the password field");
      return false;
    }
    request.method = "GET";
    request.url.secure = true;
    request.url.host = std::string(account.provider->host);
    request.url.port = 443;
    std::string names;
    for (const std::string& name : job.names) {
      if (!names.empty()) names += ',';
      AppendQueryValue(names, SubName(name));
    }
    // A family not sent is left out: a blank "ip" would set the record to
    // the address the request comes from.
    std::string addresses;
    if (!job.sent.ipv4.empty()) addresses += "&ip=" + job.sent.ipv4;
    if (!job.sent.ipv6.empty()) addresses += "&ipv6=" + job.sent.ipv6;
    const std::string_view token = account.password->text();
    std::string& path = request.url.path;
    path.clear();
    path.reserve(32 + names.size() + token.size() * 3 + addresses.size());
    path.append("/update?domains=").append(names).append("&token=");
    AppendQueryValue(path, token);
    path.append(addresses);
    request.loggable_path = "/update?domains=" + names + "&token=***" + addresses;
    return true;
  }

  Next Read(const Account&, const Job& job, Progress&, const Answer& answer,
            std::vector<Verdict>& verdicts) const override {
    if (StatusDecides(job, answer, verdicts)) return Next::kDone;
    // "OK" or "KO" on the first line; verbose answers add lines after it.
    std::string_view first = answer.body.substr(0, answer.body.find('\n'));
    first = Trim(first);
    Verdict v;
    if (first == "OK") {
      v = {Outcome::kUpdated, "OK", "", 0};
    } else if (first == "KO") {
      v = StopWith("KO", "",
                   "DuckDNS refused the token or a name: check the token and that every name "
                   "is one of the account's (with or without .duckdns.org)");
    } else {
      v = {Outcome::kServerTrouble, first.empty() ? "no answer" : PrintableText(first.substr(0, 32)),
           "", 0};
    }
    verdicts.assign(job.names.size(), v);
    for (std::size_t i = 0; i < job.names.size(); ++i) verdicts[i].host = job.names[i];
    return Next::kDone;
  }
};

}  // namespace

const Protocol& DuckDnsProtocol() {
  static constexpr DuckDns kProtocol;
  return kProtocol;
}

}  // namespace qvr::dyndns
