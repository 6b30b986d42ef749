// The client's HTTP GET (client/windows/http.cpp) against a loopback server of the
// test's own that gives one canned answer per connection: the headers a
// cycle needs come back, and a redirect is reported, never followed.
#include <winsock2.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/windows/http.h"
#include "platform/unique_handle.h"

namespace {

struct SocketTraits {
  static SOCKET Invalid() { return INVALID_SOCKET; }
  static bool IsValid(SOCKET s) { return s != INVALID_SOCKET; }
  static void Close(SOCKET s) { ::closesocket(s); }
};
using UniqueSocket = platform::Unique<SOCKET, SocketTraits>;

// What a slow server sends after the answer's first part: one byte at a
// time, each after a pause.
struct Trickle {
  std::string bytes;
  DWORD every_ms = 0;
};

// Answers every connection with `answer` (then `trickle`, when given) and
// keeps each request's head.
class CannedHttpServer {
 public:
  explicit CannedHttpServer(std::string answer, Trickle trickle = {})
      : answer_(std::move(answer)), trickle_(std::move(trickle)) {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listener_.Reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (!listener_ ||
        ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_.Get(), 4) != 0 ||
        ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  CannedHttpServer(const CannedHttpServer&) = delete;
  CannedHttpServer& operator=(const CannedHttpServer&) = delete;
  ~CannedHttpServer() {
    // A closed listener ends the pending accept; the flag, a trickle.
    stopping_ = true;
    listener_.Reset();
    if (thread_.joinable()) thread_.join();
    if (started_) ::WSACleanup();
  }

  std::uint16_t port() const { return port_; }
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    for (;;) {
      UniqueSocket client(::accept(listener_.Get(), nullptr, nullptr));
      if (!client) return;
      std::string head;
      char buffer[1024];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const int n = ::recv(client.Get(), buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(head);
      }
      ::send(client.Get(), answer_.data(), static_cast<int>(answer_.size()), 0);
      for (char byte : trickle_.bytes) {
        ::Sleep(trickle_.every_ms);
        if (stopping_ || ::send(client.Get(), &byte, 1, 0) != 1) break;
      }
      ::shutdown(client.Get(), SD_SEND);
    }
  }

  std::string answer_;
  Trickle trickle_;
  std::atomic<bool> stopping_{false};
  bool started_ = false;
  UniqueSocket listener_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

qvr::dyndns::Url Loopback(std::uint16_t port, const char* path) {
  qvr::dyndns::Url url;
  url.secure = false;
  url.host = "127.0.0.1";
  url.port = port;
  url.path = path;
  return url;
}

TEST(ClientHttp, ReturnsTheStatusBodyAndRetryAfterAsTheServerSentThem) {
  struct Row {
    const char* label;
    const char* headers;  // after the status line
    unsigned status;
    const char* retry_after;
  };
  const Row rows[] = {
      {"seconds", "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 120\r\n", 503, "120"},
      {"a date", "HTTP/1.1 429 Too Many Requests\r\nRetry-After: Fri, 31 Dec 1999 23:59:59 GMT\r\n",
       429, "Fri, 31 Dec 1999 23:59:59 GMT"},
      {"absent", "HTTP/1.1 200 OK\r\n", 200, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    CannedHttpServer server(std::string(row.headers) +
                            "Content-Length: 5\r\nConnection: close\r\n\r\nnochg");
    ASSERT_NE(server.port(), 0);
    const qvr::HttpAnswer answer =
        qvr::HttpGet(Loopback(server.port(), "/nic/update"), "test agent", qvr::Secret(), {});
    EXPECT_TRUE(answer.received) << answer.error;
    EXPECT_EQ(answer.status, row.status);
    EXPECT_EQ(answer.body, "nochg");
    EXPECT_EQ(answer.retry_after, row.retry_after);
    EXPECT_EQ(server.Requests().size(), 1u);
  }
}

TEST(ClientHttp, ARedirectIsReportedAndTheCredentialsGoNowhereElse) {
  CannedHttpServer server("");
  ASSERT_NE(server.port(), 0);
  // The redirect points back at the same server, where a followed request
  // (and its credentials) would be seen.
  CannedHttpServer redirecting("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                               std::to_string(server.port()) +
                               "/elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  ASSERT_NE(redirecting.port(), 0);
  const qvr::HttpAnswer answer =
      qvr::HttpGet(Loopback(redirecting.port(), "/nic/update"), "test agent",
                   qvr::Secret("Basic dGVzdGVyOnNlY3JldA=="), {});
  EXPECT_TRUE(answer.received) << answer.error;
  EXPECT_EQ(answer.status, 302u);
  const std::vector<std::string> requests = redirecting.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("\r\nAuthorization: Basic dGVzdGVyOnNlY3JldA==\r\n"), std::string::npos)
      << requests[0];
  EXPECT_TRUE(server.Requests().empty());
}

// The JSON APIs answer with lists: a protocol's request reads an answer up
// to what the JSON reader takes, a check page's to a few kilobytes. A larger
// answer is marked cut (server trouble for the cycle), never read further.
TEST(ClientHttp, AnAnswerIsReadToItsBoundAndALargerOneIsMarkedCut) {
  struct Row {
    const char* label;
    bool api;  // a protocol's request (HttpSend), else a check page's (HttpGet)
    std::size_t size;
    bool cut;
  };
  const Row rows[] = {
      {"an API's list at the bound", true, qvr::kMaxApiHttpBody, false},
      {"an API's answer beyond it", true, qvr::kMaxApiHttpBody + 1, true},
      {"a check page beyond its bound", false, qvr::kMaxHttpBody + 900, true},
      {"a check page within it", false, 12, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string body(row.size, 'x');
    CannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body);
    ASSERT_NE(server.port(), 0);
    qvr::HttpAnswer answer;
    if (row.api) {
      qvr::dyndns::Request request;
      request.method = "POST";
      request.url = Loopback(server.port(), "/v4/domains");
      request.headers.push_back({"Content-Type", "application/json"});
      request.body = "{}";
      answer = qvr::HttpSend(request, "test agent", {});
    } else {
      answer = qvr::HttpGet(Loopback(server.port(), "/checkip"), "test agent", qvr::Secret(), {});
    }
    EXPECT_TRUE(answer.received) << answer.error;
    EXPECT_EQ(answer.cut, row.cut);
    const std::size_t bound = row.api ? qvr::kMaxApiHttpBody : qvr::kMaxHttpBody;
    EXPECT_EQ(answer.body.size(), row.size < bound ? row.size : bound);
  }
}

// A server that sends its answer a byte every half second never starves a
// read (each byte comes well within the receive timeout), yet the request
// ends at its deadline, and what came by then is no answer: part of a page
// may look like a whole one. The product's deadline is a minute; the test
// sets three seconds, against a trickle that would take twenty.
TEST(ClientHttp, ATricklingServerHoldsARequestNoLongerThanItsDeadline) {
  CannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 40\r\nConnection: close\r\n\r\n",
                          Trickle{std::string(40, '7'), 500});
  ASSERT_NE(server.port(), 0);
  qvr::HttpOptions options;
  options.deadline_ms = 3000;
  const ULONGLONG start = ::GetTickCount64();
  const qvr::HttpAnswer answer =
      qvr::HttpGet(Loopback(server.port(), "/checkip"), "test agent", qvr::Secret(), options);
  const ULONGLONG took = ::GetTickCount64() - start;
  std::printf("trickled request ended after %llu ms (deadline %lu ms)\n", took, options.deadline_ms);
  EXPECT_FALSE(answer.received);
  EXPECT_EQ(answer.error, static_cast<unsigned long>(ERROR_WINHTTP_TIMEOUT));
  EXPECT_TRUE(answer.body.empty());
  // The bound with a margin for a loaded machine, far below the trickle's
  // own twenty seconds.
  EXPECT_LT(took, options.deadline_ms + 2000u);
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
