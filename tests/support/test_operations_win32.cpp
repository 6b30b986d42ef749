// The test-only operations on the real API.
#include "tests/support/test_operations.h"

#include "platform/win32/windows_api.h"

#include <objidl.h>
#include <shobjidl.h>
// The operations' names, not the A/W macros.
#undef RemoveDirectory

#include <string>

#include "platform/win32/handle_cast.h"
#include "platform/win32/owned.h"

namespace test_ops {

using platform::Error;
using platform::HResult;
namespace err = platform::err;
using platform::win32::UniqueCom;
using platform::win32::UniqueHandle;
using platform::win32::UniqueLocal;

// The Platform is not used here; the file is read straight from disk. The share mode allows no
// writers, so the open fails while another handle holds the file open for writing.
Error ReadFile(platform::Platform&, std::string_view path, std::vector<std::uint8_t>& bytes) {
  const std::string p(path);
  UniqueHandle file(CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return GetLastError();
  // Sizes above 0x7FFFFFFF bytes are refused before anything is allocated. This keeps each
  // remaining count within the DWORD passed to ReadFile below.
  if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > 0x7FFFFFFFull)
    return err::kNotEnoughMemory;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size.QuadPart));
  std::size_t got = 0;
  // ReadFile may return fewer bytes than asked, so the loop keeps reading from `got` until the
  // buffer is full or a read returns 0.
  while (got < data.size()) {
    DWORD n = 0;
    if (!::ReadFile(file.Get(), data.data() + got, static_cast<DWORD>(data.size() - got), &n,
                    nullptr))
      return GetLastError();
    if (n == 0) break;  // shrank while reading
    got += n;
  }
  // If the file shrank, this trims the bytes never read. `bytes` is assigned only here, so it
  // stays untouched on every error return.
  data.resize(got);
  bytes = std::move(data);
  return err::kSuccess;
}

Error RemoveDirectory(platform::Platform& p, std::string_view path) {
  return p.files().RemoveDirectory(path);
}

Error QueryAccess(platform::Platform& p, std::string_view path, platform::FolderAccess& access) {
  return p.files().QueryAccess(path, access);
}

// RegDeleteTreeA returns its Win32 code directly rather than through GetLastError, so the code is
// cast to Error as it is.
Error DeleteTree(platform::Platform&, platform::Handle parent, std::string_view path) {
  const std::string sub(path);
  return static_cast<Error>(RegDeleteTreeA(platform::win32::ToHkey(parent), sub.c_str()));
}

HResult ReadShellLink(platform::Platform&, std::string_view file, LinkFields& fields) {
  // Without COM initialised on this thread, CoCreateInstance fails and its HRESULT is returned
  // unchanged.
  UniqueCom<IShellLinkA> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(link.Put()));
  if (FAILED(hr)) return hr;
  UniqueCom<IPersistFile> persist;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.Put()));
  if (FAILED(hr)) return hr;
  const std::string name(file);
  // This is a two-pass conversion because IPersistFile::Load takes a wide path. With -1, the first
  // call counts the terminating zero too, so "a.lnk" gives 6. The second call fills the buffer and
  // must return that same count.
  const int length = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
  // The buffer holds at least one character, so wide.data() is valid even when the first pass
  // failed.
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  if (length <= 0 || MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), length) != length)
    return HRESULT_FROM_WIN32(GetLastError());
  hr = persist->Load(wide.c_str(), STGM_READ);
  if (FAILED(hr)) return hr;

  // INFOTIPSIZE: the longest description and argument text a link holds.
  constexpr int kInfoTipSize = 1024;
  LinkFields read;
  char text[kInfoTipSize] = {};
  // SLGP_RAWPATH keeps environment strings unexpanded. Path and icon are limited to MAX_PATH,
  // while description and arguments get the whole 1024 bytes.
  if (FAILED(hr = link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) return hr;
  read.path = text;
  // Clearing the first byte means a getter that succeeds without writing yields an empty field,
  // not the previous field's text.
  text[0] = '\0';
  if (FAILED(hr = link->GetDescription(text, kInfoTipSize))) return hr;
  read.description = text;
  text[0] = '\0';
  if (FAILED(hr = link->GetArguments(text, kInfoTipSize))) return hr;
  read.arguments = text;
  text[0] = '\0';
  if (FAILED(hr = link->GetIconLocation(text, MAX_PATH, &read.icon_index))) return hr;
  read.icon = text;
  // `fields` is written only after the load and all four getters have succeeded.
  fields = std::move(read);
  return S_OK;
}

}  // namespace test_ops
