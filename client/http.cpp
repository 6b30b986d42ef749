/*
 * Performs one HTTP GET through WinHTTP, loaded at run time: the entry points are looked up by
 * name, then a session, a connection and a request are opened in that order. Each handle is owned
 * by an object that closes it through the module's own close function. A failure before a status
 * code arrives leaves `error` set and `received` false. Once the status code is read, the answer
 * is marked received and up to kMaxHttpBody bytes of body are kept.
 */
#include "http.h"

#include "platform/win32/windows_api.h"
#include <winhttp.h>

#include "system_library.h"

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
using ReadDataFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using CloseHandleFn = BOOL(WINAPI*)(HINTERNET);

// Closes through the library's own function, taken from the module that
// opened the handle.
struct InternetTraits {
  // Filled from the loaded module. Each owner below is built with `closer`, since a
  // default-constructed instance has no function to close with.
  CloseHandleFn close = nullptr;
  static HINTERNET Invalid() { return nullptr; }
  static bool IsValid(HINTERNET h) { return h != nullptr; }
  void Close(HINTERNET h) const { close(h); }
};
using UniqueInternet = platform::Unique<HINTERNET, InternetTraits>;

// Maps each byte to one wide character without decoding UTF-8, so a two-byte character becomes two
// '?' and the length never changes.
std::wstring Widen(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  // Everything sent is ASCII by construction (host names, encoded paths,
  // base64); a byte outside it would be a fault upstream, not a character.
  for (std::size_t i = 0; i < text.size(); ++i) {
    wide[i] = static_cast<unsigned char>(text[i]) < 0x80 ? static_cast<wchar_t>(text[i]) : L'?';
  }
  return wide;
}

// Milliseconds, in the order WinHttpSetTimeouts takes them: name resolution, connect, send,
// receive.
constexpr int kResolveMs = 5000;
constexpr int kConnectMs = 5000;
constexpr int kSendMs = 5000;
constexpr int kReceiveMs = 10000;

}  // namespace

HttpAnswer HttpGet(const dyndns::Url& url, const char* user_agent, const Secret& authorization,
                   const HttpOptions& options) {
  (void)options;
  HttpAnswer answer;
  // Declared first so it is released last: the handles below close through a function inside this
  // module, which must still be loaded when they are destroyed.
  UniqueModule winhttp = LoadSystemLibrary("winhttp.dll");
  if (!winhttp) {
    answer.error = ::GetLastError();
    return answer;
  }
  HMODULE m = winhttp.Get();
  const auto open = Export<OpenFn>(m, "WinHttpOpen");
  const auto connect = Export<ConnectFn>(m, "WinHttpConnect");
  const auto open_request = Export<OpenRequestFn>(m, "WinHttpOpenRequest");
  const auto set_timeouts = Export<SetTimeoutsFn>(m, "WinHttpSetTimeouts");
  const auto set_option = Export<SetOptionFn>(m, "WinHttpSetOption");
  const auto send = Export<SendRequestFn>(m, "WinHttpSendRequest");
  const auto receive = Export<ReceiveResponseFn>(m, "WinHttpReceiveResponse");
  const auto query = Export<QueryHeadersFn>(m, "WinHttpQueryHeaders");
  const auto read = Export<ReadDataFn>(m, "WinHttpReadData");
  const InternetTraits closer{Export<CloseHandleFn>(m, "WinHttpCloseHandle")};
  // All ten are checked before any handle is opened, so a missing export leaves nothing to close.
  if (!open || !connect || !open_request || !set_timeouts || !set_option || !send || !receive ||
      !query || !read || !closer.close) {
    answer.error = ERROR_PROC_NOT_FOUND;
    return answer;
  }

  const std::wstring agent = Widen(user_agent);
  UniqueInternet session(open(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0),
                         closer);
  if (!session) {
    answer.error = ::GetLastError();
    return answer;
  }
  // Set on the session, so the connection and request opened from it share these values; the
  // result is not checked.
  set_timeouts(session.Get(), kResolveMs, kConnectMs, kSendMs, kReceiveMs);
  const std::wstring host = Widen(url.host);
  UniqueInternet connection(connect(session.Get(), host.c_str(), url.port, 0), closer);
  if (!connection) {
    answer.error = ::GetLastError();
    return answer;
  }
  const std::wstring path = Widen(url.path);
  UniqueInternet request(open_request(connection.Get(), L"GET", path.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      url.secure ? WINHTTP_FLAG_SECURE : 0),
                         closer);
  if (!request) {
    answer.error = ::GetLastError();
    return answer;
  }
  // A 3xx status is returned as the answer instead of being followed; this call's result is not
  // checked either.
  DWORD disable = WINHTTP_DISABLE_REDIRECTS;
  set_option(request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);

  std::wstring headers;
  if (!authorization.empty()) headers = L"Authorization: " + Widen(authorization.text()) + L"\r\n";
  // The length -1 tells WinHTTP that the header text ends at its terminating zero.
  const BOOL sent = send(request.Get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                         headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0,
                         0, 0);
  // Saved at once, because the zeroing and the receive call that follow may change the thread's
  // last error.
  const DWORD send_error = ::GetLastError();
  ::SecureZeroMemory(headers.data(), headers.size() * sizeof(wchar_t));
  // receive runs only after a successful send, so GetLastError at that point belongs to receive,
  // and the saved code belongs to send.
  if (!sent || !receive(request.Get(), nullptr)) {
    answer.error = sent ? ::GetLastError() : send_error;
    return answer;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  // With WINHTTP_QUERY_FLAG_NUMBER the code comes back as a DWORD in `status`, such as 200, not as
  // text.
  if (!query(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    answer.error = ::GetLastError();
    return answer;
  }
  // From here the answer counts as received whatever the status is; a failing read only shortens
  // the body.
  answer.received = true;
  answer.status = status;
  char buffer[1024];
  // Reads 1024-byte pieces until end of data, a read error or the cap. Example: holding 3500
  // bytes, room is 596, so only 596 bytes of the next piece are kept and the loop stops at 4096.
  while (answer.body.size() < kMaxHttpBody) {
    DWORD n = 0;
    if (!read(request.Get(), buffer, sizeof buffer, &n) || n == 0) break;
    const std::size_t room = kMaxHttpBody - answer.body.size();
    answer.body.append(buffer, n < room ? n : room);
  }
  return answer;
}

}  // namespace qvr
