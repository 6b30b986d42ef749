// Which proxy the client's requests go through. The "Proxy" setting wins;
// else the service follows the machine's WinHTTP proxy (it runs for no
// user), and a user's program the user's own configuration, as the user's
// browser does.
#pragma once

#include "platform/win32/windows_api.h"
#include <winhttp.h>

#include <string>

#include "client/windows/http.h"

namespace qvr {

// What the session is opened with, and whether each request first asks the
// user's automatic configuration (detection, a script) for its proxy.
struct ProxyPlan {
  DWORD access_type = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
  std::wstring proxy;   // a named proxy: "host:port"
  std::wstring bypass;  // its bypass list; empty: nothing bypasses it
  bool auto_detect = false;
  std::wstring script_url;

  bool automatic() const { return auto_detect || !script_url.empty(); }
};

// Reads the user's configuration through `winhttp` where the options ask for
// it; the machine's proxy where the user has none or it cannot be read.
ProxyPlan PlanProxy(HMODULE winhttp, const HttpOptions& options);

// For an automatic plan: gives `request` the proxy (or the direct way) that
// detection or the script chooses for `url`. Where they find nothing, the
// request keeps the session's proxy: the user's fixed one, else the
// machine's.
void ChooseProxyForRequest(HMODULE winhttp, HINTERNET session, HINTERNET request,
                           const ProxyPlan& plan, const std::wstring& url);

}  // namespace qvr
