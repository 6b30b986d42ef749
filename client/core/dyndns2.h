// The dyndns2 wire format: the update request (server, path and query, the
// names in batches, the credentials' encoding) and the reading of the
// server's answer into a verdict the schedule acts on. Plain C++ without the
// system's headers, so that every rule here is tested natively; the Windows
// side only moves bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/address.h"
#include "client/core/providers.h"
#include "client/core/schedule.h"

namespace qvr::dyndns {

// ---- The update request

// The names in groups of at most `per_request` (at least one), in order.
std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& names,
                                              std::size_t per_request);
// Where the provider's updates go: its own server, or for Custom the
// "Server" setting. False when Custom has no usable server.
bool UpdateServer(const Provider& provider, std::string_view server_setting, Url& url);
// The path and query of one update: "/nic/update?hostname=a,b&myip=1.2.3.4",
// with the provider's fixed parameters first; both families the provider's
// way ("myip=v4,v6", or a parameter each, with its "absent" value for a
// family not sent); the names percent-encoded where they need it.
std::string UpdateTarget(const Provider& provider, std::span<const std::string> names,
                         const Sent& sent);
// The address the answer is judged against (the "good 127.0.0.1" refusal).
std::string_view JudgedAddress(const Sent& sent);
// RFC 4648 base64, for "Authorization: Basic base64(user:password)".
std::string Base64(std::string_view data);

// ---- The answer

// What came back for one update request.
struct Reply {
  unsigned status = 200;
  std::string_view retry_after;  // the Retry-After header, or empty
  std::string_view body;
};

// An HTTP status that decides before the body does (refusals, redirects,
// 429 with its Retry-After, server errors): true with `verdict` set; false
// for a 2xx, whose body is the answer. Shared by every protocol.
bool JudgeStatus(unsigned status, std::string_view retry_after, Verdict& verdict);

// Judges one update request's reply name by name: the HTTP status first
// (the same for every name), then one answer line per name sent, in order;
// one line for several names answers for all of them. A name without its
// line is server trouble for that name alone.
std::vector<Verdict> JudgeEach(const Reply& reply, std::span<const std::string> names,
                               std::string_view address_sent, const Provider& provider);
// The worst of several names' verdicts (the first of equals).
Verdict WorstOf(std::span<const Verdict> verdicts);
// The request's verdict: the worst name's.
Verdict Judge(const Reply& reply, std::span<const std::string> names, std::string_view address_sent,
              const Provider& provider);

// A sentence for the window and the log saying what an answer means.
const char* Explain(std::string_view code);

}  // namespace qvr::dyndns
