/*
 * Implements the Shell interface on ole32 and shell32: setting up the COM apartment, launching
 * programs through ShellExecuteA or WinExec, browsing for a folder, and creating the shell link
 * object with its IPersistFile. BrowseForFolder hands its request to BrowseCallback through the
 * dialog's lParam. It then turns the returned item ID list into a file-system path, or else into
 * the shell's parsing name. QueryPersistFile accepts only a link that CreateShellLink made, and
 * both need COM initialised on the calling thread.
 */
#include "platform/win32/win32_shell.h"

#include "platform/win32/windows_api.h"
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "platform/win32/owned.h"
#include "platform/win32/win32_desktop_shell.h"
#include "platform/win32/win32_shell_link.h"

namespace platform::win32 {
namespace {

// Item identifier lists the shell allocated with the COM task allocator.
template <class P>
struct CoTaskMemTraits {
  static P Invalid() { return nullptr; }
  static bool IsValid(P p) { return p != nullptr; }
  // P may point to const; the cast through const void* drops that, so CoTaskMemFree accepts either
  // kind.
  static void Close(P p) { CoTaskMemFree(const_cast<void*>(static_cast<const void*>(p))); }
};
using UniqueIdList = Unique<PIDLIST_ABSOLUTE, CoTaskMemTraits<PIDLIST_ABSOLUTE>>;
using UniqueOleString = Unique<LPWSTR, CoTaskMemTraits<LPWSTR>>;

// The dialog stays where it is if either query fails. For example, a work area 1920 wide and a
// dialog 400 wide give x = (1920 - 400) / 2 = 760.
void CentreInWorkArea(HWND dialog) {
  RECT work{}, frame{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(dialog, &frame))
    return;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// data is the request address stored in BROWSEINFOA::lParam, and it stays valid because
// SHBrowseForFolderA is modal. TRUE marks the selection as a path string, and every message
// answers 0.
int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    const auto* request = reinterpret_cast<const FolderBrowseRequest*>(data);
    if (!request->start_folder.empty())
      SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE,
                   reinterpret_cast<LPARAM>(request->start_folder.c_str()));
    if (request->centred) CentreInWorkArea(dialog);
  }
  return 0;
}

// The first call measures the size in bytes, terminator included; 0 (failure) or 1 (empty) both
// give "". For example, L"ab" measures 3, converts, and is then cut to 2.
std::string FromWide(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
}

// A folder outside the file system (a library, the network neighbourhood)
// has no path; the shell's parsing name identifies it instead.
bool ParsingName(PCIDLIST_ABSOLUTE item, std::string& name) {
  UniqueCom<IShellFolder> parent;
  PCUITEMID_CHILD child = nullptr;
  if (FAILED(SHBindToParent(item, IID_IShellFolder, reinterpret_cast<void**>(parent.Put()),
                            &child)))
    return false;
  STRRET text{};
  if (FAILED(parent->GetDisplayNameOf(child, SHGDN_FORPARSING, &text))) return false;
  switch (text.uType) {
    case STRRET_WSTR: {
      // A WSTR result is allocated with the COM task allocator and belongs to the caller; owned
      // frees it once it is converted.
      UniqueOleString owned(text.pOleStr);
      name = FromWide(owned.Get());
      return true;
    }
    case STRRET_CSTR:
      name = text.cStr;
      return true;
    case STRRET_OFFSET:
      // An OFFSET result lies inside the child ID itself, uOffset bytes from its start.
      name = reinterpret_cast<const char*>(child) + text.uOffset;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Uses a single-threaded apartment, which the new-style folder browser needs. Every successful
// result, S_FALSE included, must be matched by one UninitializeCom on the same thread.
HResult Win32Shell::InitializeCom() { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void Win32Shell::UninitializeCom() { CoUninitialize(); }

std::intptr_t Win32Shell::Execute(Handle owner, std::string_view verb, std::string_view file,
                                  std::string_view parameters, std::string_view directory,
                                  int show) {
  // The views are copied because the API needs null-terminated strings; empty ones are passed as
  // "" rather than null.
  const std::string v(verb), f(file), p(parameters), d(directory);
  return reinterpret_cast<std::intptr_t>(ShellExecuteA(
      reinterpret_cast<HWND>(owner), v.c_str(), f.c_str(), p.c_str(), d.c_str(), show));
}

std::uint32_t Win32Shell::Exec(std::string_view command_line, int show) {
  return WinExec(std::string(command_line).c_str(), static_cast<UINT>(show));
}

// The platform-wide StartForDesktopUser receives this process's elevation,
// ExecuteThroughDesktopShell and this object, and builds the result from them.
DesktopUserStartResult Win32Shell::StartForDesktopUser(const DesktopUserStart& request) {
  return platform::StartForDesktopUser(request, ProcessIsElevated(), ExecuteThroughDesktopShell,
                                       *this);
}

// Returns false only when the user cancels. An accepted virtual folder gives true with its parsing
// name, which may be empty.
bool Win32Shell::BrowseForFolder(const FolderBrowseRequest& request, std::string& chosen) {
  char display_name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = reinterpret_cast<HWND>(request.owner);
  info.pszDisplayName = display_name;
  info.lpszTitle = request.prompt.c_str();
  // No BIF_RETURNONLYFSDIRS: virtual folders may be picked too.
  info.ulFlags = BIF_NEWDIALOGSTYLE | (request.new_folder_button ? 0u : BIF_NONEWFOLDERBUTTON);
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&request);
  UniqueIdList item(SHBrowseForFolderA(&info));
  if (!item) return false;
  char path[MAX_PATH] = {};
  // Virtual folders fail here or give an empty path, and fall through to the parsing name.
  if (SHGetPathFromIDListA(item.Get(), path) && path[0] != '\0') {
    chosen = path;
    return true;
  }
  // The user accepted even when the folder has neither a path nor a parsing
  // name; the caller decides what an empty answer means.
  std::string name;
  if (!ParsingName(item.Get(), name)) name.clear();
  chosen = std::move(name);
  return true;
}

HResult Win32Shell::CreateShellLink(std::unique_ptr<ShellLink>& out) {
  UniqueCom<IShellLinkA> link;
  const HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkA, reinterpret_cast<void**>(link.Put()));
  if (FAILED(hr)) return hr;
  out = std::make_unique<Win32ShellLink>(std::move(link));
  return hr;
}

HResult Win32Shell::QueryPersistFile(ShellLink& link, std::unique_ptr<PersistFile>& out) {
  // Only links made by CreateShellLink are Win32ShellLink; any other ShellLink gets E_NOINTERFACE.
  auto* native = dynamic_cast<Win32ShellLink*>(&link);
  if (native == nullptr) return E_NOINTERFACE;
  UniqueCom<IPersistFile> file;
  // QueryInterface adds a reference of its own, so the PersistFile holds the interface apart from
  // the link wrapper.
  const HRESULT hr =
      native->get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()));
  if (FAILED(hr)) return hr;
  out = std::make_unique<Win32PersistFile>(std::move(file));
  return hr;
}

}  // namespace platform::win32
