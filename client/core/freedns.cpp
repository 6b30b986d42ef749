// FreeDNS (v2 update URLs): one GET per record, the record's own token in
// the path, the A record's on one server and the AAAA record's on another;
// the answer is a sentence.
#include "client/core/plain_text.h"
#include "client/core/protocol.h"
#include "client/core/server_text.h"

namespace qvr::dyndns {
namespace {

// True when `part` occurs anywhere in `text`; unlike the StartsWithNoCase prefixes it is paired
// with in Read, this match is case-sensitive.
bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

class FreeDns final : public Protocol {
 public:
  bool Build(const Account& account, const Job& job, const Held&, const Progress&,
             Request& request, Verdict& refusal) const override {
    // With no names in the job, the refusals and verdicts carry an empty name instead of indexing
    // an empty vector.
    const std::string_view name = job.names.empty() ? std::string_view{} : job.names[0];
    // Counted on the account's whole list rather than on the job, so a list of two names is
    // refused even for a job that carries only one of them.
    if (account.names_in_list > 1) {
      refusal = StopWith("one name", name,
                         "a FreeDNS token updates one record: enter the one host name it belongs to");
      return false;
    }
    // A job without an IPv4 address is taken as an AAAA update, with the second secret as its
    // token and host6 as its server; when both families are set, IPv4 wins and no IPv6 address
    // goes in this request.
    const bool v6 = job.sent.ipv4.empty();
    const Secret* token = v6 ? account.second_secret : account.password;
    if (token == nullptr || token->empty()) {
      refusal = StopWith("token", name,
                         v6 ? "enter the AAAA record's FreeDNS token as the second token, or turn "
                              "IPv6 off"
                            : "enter the A record's FreeDNS token in the password field");
      return false;
    }
    const std::string& address = v6 ? job.sent.ipv6 : job.sent.ipv4;
    request.method = "GET";
    request.url.secure = true;
    request.url.host = std::string(v6 ? account.provider->host6 : account.provider->host);
    request.url.port = 443;
    // The slash after the token is part of the URL: without it the server
    // answers 404.
    std::string& path = request.url.path;
    path.clear();
    path.reserve(16 + token->text().size() * 3 + address.size());
    path.append("/u/");
    AppendQueryValue(path, token->text());
    path.append("/?ip=").append(address);
    request.loggable_path = "/u/***/?ip=" + address;
    return true;
  }

  Next Read(const Account&, const Job& job, Progress&, const Answer& answer,
            std::vector<Verdict>& verdicts) const override {
    // When the status alone settles the outcome, StatusDecides has filled `verdicts` and the body
    // is not read.
    if (StatusDecides(job, answer, verdicts)) return Next::kDone;
    const std::string_view name = job.names.empty() ? std::string_view{} : job.names[0];
    // Only the trimmed first line counts; with no newline, find returns npos and substr keeps the
    // whole body.
    const std::string_view line = Trim(answer.body.substr(0, answer.body.find('\n')));
    // Server trouble is the default, coded with at most 32 printable characters of the line (or
    // "no answer" when it is empty), so any sentence not matched below ends there.
    Verdict v{Outcome::kServerTrouble, line.empty() ? "no answer" : PrintableText(line.substr(0, 32)),
              std::string(name), 0};
    if (StartsWithNoCase(line, "Updated ")) {
      v.outcome = Outcome::kUpdated;
      v.code = "Updated";
    } else if (StartsWithNoCase(line, "No IP change detected")) {
      v.outcome = Outcome::kUnchanged;
      v.code = "No IP change";
    } else if (StartsWithNoCase(line, "ERROR: Address ") && Contains(line, "has not changed")) {
      v.outcome = Outcome::kUnchanged;
      v.code = "not changed";
    } else if (StartsWithNoCase(line, "ERROR: Unable to locate this record")) {
      v = StopWith("unknown record", name,
                   "FreeDNS knows no record for this token: copy the token from the record's "
                   "update URL again");
    } else if (StartsWithNoCase(line, "ERROR: Invalid update URL")) {
      v = StopWith("invalid URL", name,
                   "FreeDNS refused the update URL: copy the token from the record's update URL "
                   "again");
    } else if (StartsWithNoCase(line, "ERROR: \"") && Contains(line, "is an invalid IP address")) {
      v = StopWith("invalid address", name,
                   "FreeDNS refused the address as invalid: check that the token belongs to the "
                   "record of this family (A or AAAA)");
    }
    // Every name of the job gets the same verdict, and a job without names still gets one.
    verdicts.assign(job.names.empty() ? 1 : job.names.size(), v);
    return Next::kDone;
  }
};

}  // namespace

// One constant instance for every caller; the class has no fields, so Build and Read depend only
// on their arguments.
const Protocol& FreeDnsProtocol() {
  static constexpr FreeDns kProtocol;
  return kProtocol;
}

}  // namespace qvr::dyndns
