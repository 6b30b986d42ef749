// One HTTP GET through the system's HTTP library (WinHTTP), loaded from the
// system folder at run time.
#pragma once

#include <string>

#include "client/dyndns.h"

namespace qvr {

struct HttpAnswer {
  bool received = false;  // an HTTP answer arrived (any status)
  unsigned status = 0;
  std::string body;       // at most kMaxBody bytes
  unsigned long error = 0;  // the system error when nothing arrived
};

inline constexpr std::size_t kMaxHttpBody = 4096;

// `authorization`, when not empty, is sent as the whole value of the
// Authorization header. Redirects are not followed: the credentials go to
// the configured host or nowhere. Every step has a timeout, so a call ends
// within about a minute at worst.
HttpAnswer HttpGet(const dyndns::Url& url, const char* user_agent, const std::string& authorization);

}  // namespace qvr
