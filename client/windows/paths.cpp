#include "client/windows/paths.h"

#include <windows.h>

#include "client/windows/wide_text.h"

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

std::string OwnFolder() {
  std::string path = OwnExePath();
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string InOwnFolder(const char* name) { return OwnFolder() + "\\" + name; }

}  // namespace qvr
