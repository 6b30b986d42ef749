// dyndns2 on the protocol seam: one request per job, Basic authentication,
// one answer line per name.
#include "client/core/dyndns2.h"
#include "client/core/protocol.h"

namespace qvr::dyndns {
namespace {

class Dyndns2 final : public Protocol {
 public:
  bool Build(const Account& account, const Job& job, const Held&, const Progress&,
             Request& request, Verdict& refusal) const override {
    const Provider& provider = *account.provider;
    if (!UpdateServer(provider, account.server, request.url)) {
      refusal = StopWith("Server", "", "the server setting is not a usable host name");
      return false;
    }
    request.method = "GET";
    request.url.path = UpdateTarget(provider, job.names, job.sent);
    request.loggable_path = request.url.path;
    // "Basic base64(user:password)", built in buffers sized up front so
    // that no reallocation leaves a copy of the credentials behind.
    const std::string_view password = account.password ? std::string_view(account.password->text())
                                                        : std::string_view{};
    Secret credentials;
    credentials.mutable_text().reserve(account.user.size() + 1 + password.size());
    credentials.mutable_text().append(account.user).append(1, ':').append(password);
    const Secret encoded(Base64(credentials.text()));
    Header authorization{"Authorization", {}};
    authorization.value.reserve(6 + encoded.text().size());
    authorization.value.append("Basic ").append(encoded.text());
    request.headers.push_back(std::move(authorization));
    return true;
  }

  Next Read(const Account& account, const Job& job, Progress&, const Answer& answer,
            std::vector<Verdict>& verdicts) const override {
    verdicts = JudgeEach({answer.status, answer.retry_after, answer.body}, job.names,
                         JudgedAddress(job.sent), *account.provider);
    return Next::kDone;
  }
};

}  // namespace

const Protocol& Dyndns2Protocol() {
  static constexpr Dyndns2 kProtocol;
  return kProtocol;
}

}  // namespace qvr::dyndns
