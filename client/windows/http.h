// One HTTP GET through the system's HTTP library (WinHTTP), loaded from the
// system folder at run time.
#pragma once

#include <string>

#include "client/core/address.h"
#include "client/core/http_exchange.h"
#include "client/core/secret.h"

namespace qvr {

struct HttpAnswer {
  bool received = false;  // an HTTP answer arrived (any status)
  unsigned status = 0;
  std::string body;         // at most the request's bound (below)
  // The answer was larger than the bound: `body` holds its start only.
  bool cut = false;
  std::string retry_after;  // the Retry-After header as sent, empty when absent
  unsigned long error = 0;  // the system error when nothing arrived
};

// What of an answer is read: a check page's address and a dyndns2 answer
// fit in a few bytes; the JSON APIs answer with lists (a zone's records, a
// page of them) up to what the JSON reader takes. A larger answer is server
// trouble, never read further.
inline constexpr std::size_t kMaxHttpBody = 4096;
inline constexpr std::size_t kMaxApiHttpBody = 64 * 1024;

// Whose proxy configuration a request follows.
enum class ProxySource {
  kMachine,  // the machine's WinHTTP proxy (the service: it has no user)
  kUser,     // the user's (automatic detection, a configuration script or a
             // fixed proxy), the machine's where the user has none
};

// What one request may take in all, from resolving the name to the last
// byte of the answer: a server that sends a byte every few seconds would
// otherwise hold a cycle (and a service stop behind it) for hours.
inline constexpr unsigned long kHttpDeadlineMs = 60 * 1000;

struct HttpOptions {
  ProxySource proxy = ProxySource::kMachine;
  // The "Proxy" setting, "host:port"; when not empty it overrides both.
  std::string named_proxy;
  // The whole request's bound; the tests set a shorter one.
  unsigned long deadline_ms = kHttpDeadlineMs;
};

// `authorization`, when not empty, is sent as the whole value of the
// Authorization header. Redirects are not followed: the credentials go to
// the configured host or nowhere. HTTPS asks for TLS 1.2 (and 1.3 where the
// system has it) and keeps the certificate checks. Every step has a timeout,
// and the whole request options.deadline_ms: an answer not complete by then
// is no answer (ERROR_WINHTTP_TIMEOUT), never a part of one.
HttpAnswer HttpGet(const dyndns::Url& url, const char* user_agent, const Secret& authorization,
                   const HttpOptions& options);
// The same for a protocol's request: its method, its header lines (after
// Host and User-Agent) and its body, the answer read up to
// kMaxApiHttpBody. The caller wipes the request after.
HttpAnswer HttpSend(const dyndns::Request& request, const char* user_agent,
                    const HttpOptions& options);

}  // namespace qvr
