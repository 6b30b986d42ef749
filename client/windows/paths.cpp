#include "client/windows/paths.h"

#include <windows.h>

namespace qvr {

std::string OwnExePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string OwnFolder() {
  std::string path = OwnExePath();
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string InOwnFolder(const char* name) { return OwnFolder() + "\\" + name; }

}  // namespace qvr
