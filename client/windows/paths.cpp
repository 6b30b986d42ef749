#include "client/windows/paths.h"

#include <windows.h>
#include <shlobj.h>

#include "client/contract.h"
#include "client/windows/wide_text.h"
#include "common/path_text.h"

namespace qvr {

std::wstring OwnExePathWide() {
  // A path cut at the buffer's end fills it exactly: grow until it fits, up
  // to the longest path the system has.
  constexpr std::size_t kLongest = 32768;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= kLongest) return {};
    path.resize(path.size() * 2 < kLongest ? path.size() * 2 : kLongest);
  }
}

std::string OwnExePath() { return NarrowPath(OwnExePathWide()); }

std::string OwnFolder() { return std::string(common::FolderOf(OwnExePath())); }

std::string InOwnFolder(const char* name) { return OwnFolder() + "\\" + name; }

std::wstring UsersLogFolder(bool create) {
  // SHGetFolderPath's buffer is MAX_PATH by its contract.
  wchar_t local[MAX_PATH] = {};
  const int folder = CSIDL_LOCAL_APPDATA | (create ? CSIDL_FLAG_CREATE : 0);
  if (FAILED(::SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, local))) return {};
  return std::wstring(local) + L"\\" + WidenUtf8(kProductName);
}

}  // namespace qvr
