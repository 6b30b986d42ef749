#include "client/windows/http.h"

#include "platform/win32/windows_api.h"
#include <winhttp.h>

#include "client/core/apis/json_reader.h"
#include "client/core/ascii_text.h"
#include "client/core/wipe.h"
#include "client/windows/proxy.h"
#include "client/windows/system_library.h"

// Older headers lack the flag; the value is the system's.
#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3 0x00002000
#endif

namespace qvr {
namespace {

using OpenFn = HINTERNET(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
using ConnectFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, INTERNET_PORT, DWORD);
using OpenRequestFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR*,
                                         DWORD);
using SetTimeoutsFn = BOOL(WINAPI*)(HINTERNET, int, int, int, int);
using SetOptionFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using SendRequestFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, DWORD, LPVOID, DWORD, DWORD, DWORD_PTR);
using ReceiveResponseFn = BOOL(WINAPI*)(HINTERNET, LPVOID);
using QueryHeadersFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPCWSTR, LPVOID, LPDWORD, LPDWORD);
using QueryDataAvailableFn = BOOL(WINAPI*)(HINTERNET, LPDWORD);
using ReadDataFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using CloseHandleFn = BOOL(WINAPI*)(HINTERNET);

// Closes through the library's own function, taken from the module that
// opened the handle.
struct InternetTraits {
  CloseHandleFn close = nullptr;
  static HINTERNET Invalid() { return nullptr; }
  static bool IsValid(HINTERNET h) { return h != nullptr; }
  void Close(HINTERNET h) const { close(h); }
};
using UniqueInternet = platform::Unique<HINTERNET, InternetTraits>;

// Windows 7 and 8 refuse the TLS 1.3 flag as an unknown one; there 1.2 alone
// is asked for, which Windows 7 does not enable by default. Where even that
// is refused, the system's default is better than no request at all.
void AskForModernTls(SetOptionFn set_option, HINTERNET session) {
  constexpr DWORD kTls12 = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
  constexpr DWORD kTls13 = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  for (DWORD protocols : {kTls12 | kTls13, kTls12}) {
    if (set_option(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) return;
  }
}

// WinHTTP keeps threads of its own that outlive the handles they served: a
// process that unloads it may later run code that is gone (Wine's did, in
// about one run of 600 requests in three). Once loaded, it stays.
HMODULE LoadWinHttp() {
  UniqueModule winhttp = LoadSystemLibrary("winhttp.dll");
  if (!winhttp) return nullptr;
  HMODULE pinned = nullptr;
  if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(winhttp.Get()), &pinned)) {
    // Unpinned, our reference is what keeps it.
    return winhttp.Release();
  }
  return pinned;
}

// The host as a URL writes it: an IPv6 literal in brackets. WinHTTP takes
// the server name so too; given the bare literal, it connects but sends a
// Host header ("::1:8080") that no server can read.
std::string UrlHost(const dyndns::Url& url) {
  const bool literal_v6 = url.host.find(':') != std::string::npos && url.host.front() != '[';
  return literal_v6 ? "[" + url.host + "]" : url.host;
}

// The URL as a proxy configuration script sees it.
std::wstring RequestUrl(const dyndns::Url& url) {
  return WidenAscii((url.secure ? "https://" : "http://") + UrlHost(url) + ":" +
                    std::to_string(url.port) + url.path);
}

// Retry-After is a number of seconds or an HTTP date, either far shorter
// than this; a longer value is no Retry-After we could use.
std::string RetryAfter(QueryHeadersFn query, HINTERNET request) {
  wchar_t text[64];
  DWORD size = sizeof text;
  if (!query(request, WINHTTP_QUERY_RETRY_AFTER, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  return NarrowAscii(std::wstring_view(text, size / sizeof(wchar_t)));
}

constexpr int kResolveMs = 5000;
constexpr int kConnectMs = 5000;
constexpr int kSendMs = 5000;
constexpr int kReceiveMs = 10000;

// The end of a request's time. WinHTTP's timeouts bound each step, and the
// receive timeout each read, not the request: every wait is given what is
// left of the whole instead, so that the last one ends at the deadline.
class Deadline {
 public:
  explicit Deadline(unsigned long ms) : end_(::GetTickCount64() + ms) {}
  bool Spent() const { return ::GetTickCount64() >= end_; }
  // Why a step failed: a wait cut by the deadline says so, whichever error
  // the library gives for it (Wine's is the socket's own).
  DWORD Error() const { return Spent() ? ERROR_WINHTTP_TIMEOUT : ::GetLastError(); }
  // What is left, at most `cap`; never 0, which WinHTTP reads as "no limit".
  int Left(int cap) const {
    const ULONGLONG now = ::GetTickCount64();
    const ULONGLONG left = now >= end_ ? 1 : end_ - now;
    return static_cast<int>(left < static_cast<ULONGLONG>(cap) ? left : cap);
  }

 private:
  ULONGLONG end_;
};

// Cuts the handle's timeouts to what is left before a step that waits;
// false (with ERROR_WINHTTP_TIMEOUT) once nothing is left.
bool CutTimeouts(SetTimeoutsFn set_timeouts, SetOptionFn set_option, HINTERNET handle,
                 const Deadline& deadline) {
  if (deadline.Spent()) {
    ::SetLastError(ERROR_WINHTTP_TIMEOUT);
    return false;
  }
  set_timeouts(handle, deadline.Left(kResolveMs), deadline.Left(kConnectMs),
               deadline.Left(kSendMs), deadline.Left(kReceiveMs));
  // All the answer's headers (Windows bounds them as a whole with this).
  DWORD headers = static_cast<DWORD>(deadline.Left(0x7fffffff));
  set_option(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headers, sizeof headers);
  return true;
}

static_assert(kMaxApiHttpBody == dyndns::JsonDocument::kMaxBytes,
              "an API's answer is read as far as the JSON reader takes it");

// One request of any method, with its extra header lines (wiped here once
// sent) and body, its answer read up to `max_body`.

HttpAnswer Exchange(const dyndns::Url& url, const wchar_t* method, std::wstring& headers,
                    std::string_view body, const char* user_agent, const HttpOptions& options,
                    std::size_t max_body) {
  struct WipeHeaders {
    std::wstring& text;
    ~WipeHeaders() { WipeText(text); }
  } wipe_headers{headers};
  HttpAnswer answer;
  const Deadline deadline(options.deadline_ms);
  const HMODULE m = LoadWinHttp();
  if (!m) {
    answer.error = ::GetLastError();
    return answer;
  }
  const auto open = Export<OpenFn>(m, "WinHttpOpen");
  const auto connect = Export<ConnectFn>(m, "WinHttpConnect");
  const auto open_request = Export<OpenRequestFn>(m, "WinHttpOpenRequest");
  const auto set_timeouts = Export<SetTimeoutsFn>(m, "WinHttpSetTimeouts");
  const auto set_option = Export<SetOptionFn>(m, "WinHttpSetOption");
  const auto send = Export<SendRequestFn>(m, "WinHttpSendRequest");
  const auto receive = Export<ReceiveResponseFn>(m, "WinHttpReceiveResponse");
  const auto query = Export<QueryHeadersFn>(m, "WinHttpQueryHeaders");
  const auto available = Export<QueryDataAvailableFn>(m, "WinHttpQueryDataAvailable");
  const auto read = Export<ReadDataFn>(m, "WinHttpReadData");
  const InternetTraits closer{Export<CloseHandleFn>(m, "WinHttpCloseHandle")};
  if (!open || !connect || !open_request || !set_timeouts || !set_option || !send || !receive ||
      !query || !available || !read || !closer.close) {
    answer.error = ERROR_PROC_NOT_FOUND;
    return answer;
  }

  const std::wstring agent = WidenAscii(user_agent);
  const ProxyPlan proxy = PlanProxy(m, options);
  UniqueInternet session(
      open(agent.c_str(), proxy.access_type,
           proxy.proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.proxy.c_str(),
           proxy.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : proxy.bypass.c_str(), 0),
      closer);
  if (!session) {
    answer.error = ::GetLastError();
    return answer;
  }
  if (!CutTimeouts(set_timeouts, set_option, session.Get(), deadline)) {
    answer.error = ::GetLastError();
    return answer;
  }
  AskForModernTls(set_option, session.Get());
  const std::wstring host = WidenAscii(UrlHost(url));
  UniqueInternet connection(connect(session.Get(), host.c_str(), url.port, 0), closer);
  if (!connection) {
    answer.error = ::GetLastError();
    return answer;
  }
  const std::wstring path = WidenAscii(url.path);
  UniqueInternet request(open_request(connection.Get(), method, path.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      url.secure ? WINHTTP_FLAG_SECURE : 0),
                         closer);
  if (!request) {
    answer.error = ::GetLastError();
    return answer;
  }
  DWORD disable = WINHTTP_DISABLE_REDIRECTS;
  set_option(request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
  ChooseProxyForRequest(m, session.Get(), request.Get(), proxy, RequestUrl(url));

  if (!CutTimeouts(set_timeouts, set_option, request.Get(), deadline)) {
    answer.error = ::GetLastError();
    return answer;
  }
  const DWORD body_size = static_cast<DWORD>(body.size());
  const BOOL sent = send(request.Get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                         headers.empty() ? 0 : static_cast<DWORD>(-1L),
                         body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()),
                         body_size, body_size, 0);
  const DWORD send_error = deadline.Error();
  if (!sent) {
    answer.error = send_error;
    return answer;
  }
  if (!CutTimeouts(set_timeouts, set_option, request.Get(), deadline) ||
      !receive(request.Get(), nullptr)) {
    answer.error = deadline.Error();
    return answer;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!query(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    answer.error = ::GetLastError();
    return answer;
  }
  // Read as it arrives: a read of a whole buffer waits until it is full.
  // An answer cut short (by the deadline or the connection) is no answer:
  // part of a check page may look like a whole address. One byte beyond
  // the bound is read to tell an answer that fills it from a larger one.
  std::string text;
  char buffer[1024];
  while (text.size() <= max_body) {
    DWORD ready = 0;
    if (!CutTimeouts(set_timeouts, set_option, request.Get(), deadline) ||
        !available(request.Get(), &ready)) {
      answer.error = deadline.Error();
      return answer;
    }
    if (ready == 0) break;
    DWORD n = 0;
    if (!read(request.Get(), buffer, ready < sizeof buffer ? ready : sizeof buffer, &n)) {
      answer.error = deadline.Error();
      return answer;
    }
    if (n == 0) break;
    const std::size_t room = max_body + 1 - text.size();
    text.append(buffer, n < room ? n : room);
  }
  if (text.size() > max_body) {
    answer.cut = true;
    text.resize(max_body);
  }
  answer.received = true;
  answer.status = status;
  answer.retry_after = RetryAfter(query, request.Get());
  answer.body = std::move(text);
  return answer;
}

// "Name: value\r\n" for each header, in one buffer reserved up front: no
// reallocation or temporary leaves a copy of a credential in freed memory.
std::wstring HeaderLines(const std::vector<dyndns::Header>& list) {
  std::size_t size = 0;
  for (const dyndns::Header& header : list) size += header.name.size() + header.value.size() + 4;
  std::wstring lines;
  lines.reserve(size);
  for (const dyndns::Header& header : list) {
    for (char c : header.name) lines += WidenAscii(c);
    lines += L": ";
    for (char c : header.value) lines += WidenAscii(c);
    lines += L"\r\n";
  }
  return lines;
}

}  // namespace

HttpAnswer HttpGet(const dyndns::Url& url, const char* user_agent, const Secret& authorization,
                   const HttpOptions& options) {
  std::vector<dyndns::Header> list;
  if (!authorization.empty()) list.push_back({"Authorization", authorization.text()});
  std::wstring headers = HeaderLines(list);
  for (dyndns::Header& header : list) WipeText(header.value);
  return Exchange(url, L"GET", headers, {}, user_agent, options, kMaxHttpBody);
}

HttpAnswer HttpSend(const dyndns::Request& request, const char* user_agent,
                    const HttpOptions& options) {
  std::wstring headers = HeaderLines(request.headers);
  const std::wstring method = WidenAscii(request.method);
  return Exchange(request.url, method.c_str(), headers, request.body, user_agent, options,
                  kMaxApiHttpBody);
}

}  // namespace qvr
