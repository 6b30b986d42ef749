/*
 * Starts a file through the running desktop shell rather than from this process. It walks from the
 * shell's window list to the desktop view's automation object and calls its ShellExecute. COM is
 * set up for this one call, each interface is held by an owner that releases it, and the first
 * failing step's HRESULT is passed back. A separate helper tells whether this process's token is
 * elevated.
 */
#include "platform/win32/win32_desktop_shell.h"

#include "platform/win32/windows_api.h"
#include <exdisp.h>
#include <objbase.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <string_view>

#include "platform/win32/owned.h"

namespace platform::win32 {
namespace {

// COM for this thread for the length of one call. A thread already in the
// other apartment kind keeps it: the shell's objects are reached from there
// as well.
class ComForThisCall {
 public:
  ComForThisCall() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComForThisCall() {
    // Only a successful initialisation, S_FALSE included, is balanced. RPC_E_CHANGED_MODE
    // initialised nothing, so there is nothing to undo.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComForThisCall(const ComForThisCall&) = delete;
  ComForThisCall& operator=(const ComForThisCall&) = delete;
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

// The length is passed explicitly, so no terminator is converted; an empty input or a failed size
// query yields an empty string.
std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

template <class I>
HRESULT QueryInterfaceOf(IUnknown* object, REFIID iid, UniqueCom<I>& out) {
  return object->QueryInterface(iid, reinterpret_cast<void**>(out.Put()));
}

// The desktop's shell application object, or why it cannot be had.
HRESULT DesktopShellApplication(UniqueCom<IShellDispatch2>& out) {
  UniqueCom<IShellWindows> windows;
  // The window list is created in the shell's own process, hence the local-server context.
  HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                IID_IShellWindows, reinterpret_cast<void**>(windows.Put()));
  if (FAILED(hr)) return hr;

  VARIANT location;
  VariantInit(&location);
  location.vt = VT_I4;
  // Locates the desktop by its special folder id, held as a 4-byte integer.
  location.lVal = CSIDL_DESKTOP;
  VARIANT root;
  VariantInit(&root);
  LONG window = 0;
  UniqueCom<IDispatch> desktop;
  hr = windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                             desktop.Put());
  // S_FALSE, and no object: there is no desktop window.
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  // A success that still hands back no object counts as a failure.
  if (!desktop) return E_NOINTERFACE;

  // Walks from the desktop window's dispatch to its top-level browser, then the browser's active
  // view, then that view's background object. The Application property of that object is the shell
  // dispatch object.
  UniqueCom<IServiceProvider> services;
  if (FAILED(hr = QueryInterfaceOf(desktop.Get(), IID_IServiceProvider, services))) return hr;
  UniqueCom<IShellBrowser> browser;
  hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                              reinterpret_cast<void**>(browser.Put()));
  if (FAILED(hr)) return hr;
  UniqueCom<IShellView> view;
  if (FAILED(hr = browser->QueryActiveShellView(view.Put()))) return hr;
  if (!view) return E_NOINTERFACE;
  UniqueCom<IDispatch> background;
  hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch,
                           reinterpret_cast<void**>(background.Put()));
  if (FAILED(hr)) return hr;
  UniqueCom<IShellFolderViewDual> folder_view;
  if (FAILED(hr = QueryInterfaceOf(background.Get(), IID_IShellFolderViewDual, folder_view)))
    return hr;
  UniqueCom<IDispatch> application;
  if (FAILED(hr = folder_view->get_Application(application.Put()))) return hr;
  if (!application) return E_NOINTERFACE;
  return QueryInterfaceOf(application.Get(), IID_IShellDispatch2, out);
}

// An optional automation argument: a string, or left out when empty.
VARIANT OptionalText(const UniqueBstr& text) {
  // After VariantInit the VARIANT is VT_EMPTY, which stands for a left-out argument.
  VARIANT v;
  VariantInit(&v);
  if (text) {
    v.vt = VT_BSTR;
    v.bstrVal = text.Get();  // still owned by `text`
  }
  return v;
}

}  // namespace

// Reads the token's elevation flag; a failure to open or query the token reports not elevated.
bool ProcessIsElevated() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size))
    return false;
  return elevation.TokenIsElevated != 0;
}

DesktopShellAnswer ExecuteThroughDesktopShell(const DesktopUserStart& request) {
  DesktopShellAnswer answer;
  // Declared before every COM owner below, so COM stays initialised until all of them have
  // released their interfaces.
  const ComForThisCall com;
  if (!com.usable()) {
    answer.result = com.result();
    return answer;
  }
  UniqueCom<IShellDispatch2> shell;
  answer.result = DesktopShellApplication(shell);
  // S_FALSE, meaning no desktop window, also stops here, with reached still false.
  if (answer.result != S_OK) return answer;

  const UniqueBstr file(SysAllocString(Wide(request.file).c_str()));
  // An empty verb stays a null BSTR, so OptionalText passes no operation at all.
  const UniqueBstr verb(request.verb.empty() ? nullptr
                                             : SysAllocString(Wide(request.verb).c_str()));
  // A null BSTR for a string that was not empty means the allocation failed.
  if (!file || (!request.verb.empty() && !verb)) {
    answer.result = E_OUTOFMEMORY;
    return answer;
  }
  VARIANT show;
  VariantInit(&show);
  show.vt = VT_I4;
  show.lVal = request.show;
  // A null owner, used to leave out the arguments and the directory.
  const UniqueBstr none;
  // Set before the call: from here on the shell was found, whatever ShellExecute then answers.
  answer.reached = true;
  answer.result =
      shell->ShellExecute(file.Get(), OptionalText(none), OptionalText(none), OptionalText(verb), show);
  return answer;
}

}  // namespace platform::win32
