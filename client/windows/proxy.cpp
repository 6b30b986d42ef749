#include "client/windows/proxy.h"

#include "client/core/ascii_text.h"
#include "platform/unique_handle.h"
#include "client/windows/system_library.h"

namespace qvr {
namespace {

using GetUserConfigFn = BOOL(WINAPI*)(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG*);
using GetProxyForUrlFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS*,
                                       WINHTTP_PROXY_INFO*);
using SetOptionFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);

// The strings WinHTTP's proxy calls hand over are the caller's to free with
// GlobalFree.
struct GlobalStringTraits {
  static LPWSTR Invalid() { return nullptr; }
  static bool IsValid(LPWSTR p) { return p != nullptr; }
  static void Close(LPWSTR p) { ::GlobalFree(p); }
};
using UniqueGlobalString = platform::Unique<LPWSTR, GlobalStringTraits>;

std::wstring Text(const UniqueGlobalString& s) { return s ? std::wstring(s.Get()) : std::wstring(); }

}  // namespace

ProxyPlan PlanProxy(HMODULE winhttp, const HttpOptions& options) {
  ProxyPlan plan;
  if (!options.named_proxy.empty()) {
    // No bypass list: every request goes through the named proxy, loopback
    // ones included. Someone who names a proxy means all of the traffic,
    // and that is also what lets a test put a local proxy in the way.
    plan.access_type = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    plan.proxy = WidenAscii(options.named_proxy);
    return plan;
  }
  if (options.proxy == ProxySource::kMachine) return plan;

  const auto get_user_config =
      Export<GetUserConfigFn>(winhttp, "WinHttpGetIEProxyConfigForCurrentUser");
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!get_user_config || !get_user_config(&config)) return plan;
  const UniqueGlobalString script(config.lpszAutoConfigUrl);
  const UniqueGlobalString proxy(config.lpszProxy);
  const UniqueGlobalString bypass(config.lpszProxyBypass);
  plan.auto_detect = config.fAutoDetect != FALSE;
  plan.script_url = Text(script);
  if (proxy && *proxy.Get()) {
    plan.access_type = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    plan.proxy = Text(proxy);
    plan.bypass = Text(bypass);
  }
  return plan;
}

void ChooseProxyForRequest(HMODULE winhttp, HINTERNET session, HINTERNET request,
                           const ProxyPlan& plan, const std::wstring& url) {
  if (!plan.automatic()) return;
  const auto get_proxy_for_url = Export<GetProxyForUrlFn>(winhttp, "WinHttpGetProxyForUrl");
  const auto set_option = Export<SetOptionFn>(winhttp, "WinHttpSetOption");
  if (!get_proxy_for_url || !set_option) return;

  WINHTTP_AUTOPROXY_OPTIONS ask{};
  if (plan.auto_detect) {
    ask.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    ask.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (!plan.script_url.empty()) {
    ask.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    ask.lpszAutoConfigUrl = plan.script_url.c_str();
  }
  WINHTTP_PROXY_INFO found{};
  // The user's logon goes to the script's server only when it asks for it,
  // as Windows' own guidance has it: first without, then with.
  BOOL ok = get_proxy_for_url(session, url.c_str(), &ask, &found);
  if (!ok && ::GetLastError() == ERROR_WINHTTP_LOGIN_FAILURE) {
    ask.fAutoLogonIfChallenged = TRUE;
    ok = get_proxy_for_url(session, url.c_str(), &ask, &found);
  }
  if (!ok) return;
  const UniqueGlobalString proxy(found.lpszProxy);
  const UniqueGlobalString bypass(found.lpszProxyBypass);
  set_option(request, WINHTTP_OPTION_PROXY, &found, sizeof found);
}

}  // namespace qvr
