// One HTTP request a protocol asks the client to send, and the answer that
// came back. The protocols build and read these as plain values; the Windows
// side only moves the bytes, so every request and every reading of an
// answer is tested natively.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/core/address.h"

namespace qvr::dyndns {

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};

struct Request {
  std::string method = "GET";  // GET, POST, PUT or PATCH
  Url url;                     // the server and the path with its query, percent-encoded
  // Beyond Host and User-Agent, which the sender adds: Authorization,
  // Content-Type. A header or body may carry a secret: wipe them after use.
  std::vector<Header> headers;
  std::string body;  // JSON for the APIs, empty for a GET
  // The path and query as the log may show them: a secret in either (a
  // token in the path, a password in the query) replaced by "***".
  std::string loggable_path;
  bool operator==(const Request&) const = default;
};

struct Answer {
  unsigned status = 0;
  std::string_view retry_after;  // the Retry-After header, or empty
  std::string_view body;
  // The answer was larger than the client reads (`body` holds its start):
  // server trouble, whatever the start says.
  bool cut = false;
};

}  // namespace qvr::dyndns
