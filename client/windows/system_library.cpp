#include "client/windows/system_library.h"

namespace qvr {

UniqueModule LoadSystemLibrary(const char* name) {
  if (HMODULE m = ::LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return UniqueModule(m);
  }
  // Systems without the search flags (before the KB2533623 update) refuse it
  // with ERROR_INVALID_PARAMETER: name the file by its full path instead.
  if (::GetLastError() != ERROR_INVALID_PARAMETER) return UniqueModule();
  char path[MAX_PATH + 1];
  const UINT n = ::GetSystemDirectoryA(path, MAX_PATH);
  const UINT length = static_cast<UINT>(lstrlenA(name));
  if (n == 0 || n + 1 + length >= sizeof path) return UniqueModule();
  path[n] = '\\';
  lstrcpynA(path + n + 1, name, static_cast<int>(sizeof path - n - 1));
  return UniqueModule(::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace qvr
