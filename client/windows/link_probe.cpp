/*
 * Probes paths and opens names without following reparse points, so callers can tell a link, a
 * directory or a file with extra hard links from a plain entry. ProbePath reads attributes only.
 * OpenNameItself opens the name itself, fills its PathEntry from the handle, and compares the
 * handle's final path with the given one to catch a link the system followed anyway. FinalPathOf
 * and LongPath grow their buffer at most once, to the size the first call reports. DeleteByHandle
 * marks an opened name for removal at close.
 */
#include "client/windows/link_probe.h"

namespace qvr {

using platform::win32::UniqueHandle;

PathEntry ProbePath(const std::wstring& path) {
  PathEntry entry;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // Any failure, not only absence, leaves the entry as not existing.
  if (attributes == INVALID_FILE_ATTRIBUTES) return entry;
  entry.exists = true;
  entry.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  entry.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return entry;
}

std::vector<PathEntry> ProbePaths(const std::vector<std::wstring>& paths) {
  std::vector<PathEntry> entries;
  entries.reserve(paths.size());
  for (const std::wstring& path : paths) entries.push_back(ProbePath(path));
  return entries;
}

std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(),
                                                     static_cast<DWORD>(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    // On success the length excludes the terminator; when the buffer is short, the size needed is
    // returned with it. For example, needing 300 with 260 given regrows to 300 and tries again.
    if (length < path.size()) {
      path.resize(length);
      return WithoutVerbatimPrefix(path);
    }
    path.assign(length, L'\0');  // the size asked for, its terminator included
  }
  return {};
}

bool SamePath(std::wstring_view a, std::wstring_view b) {
  // TRUE makes the ordinal comparison ignore case. Lengths are passed, so the views need no
  // terminator.
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

namespace {

// GetLongPathNameW into a string; empty when it fails.
std::wstring LongPath(const std::wstring& path) {
  std::wstring long_path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = ::GetLongPathNameW(path.c_str(), long_path.data(),
                                            static_cast<DWORD>(long_path.size()));
    if (length == 0) return {};
    if (length < long_path.size()) {
      long_path.resize(length);
      return long_path;
    }
    long_path.assign(length, L'\0');
  }
  return {};
}

}  // namespace

// When the whole path has no long form, such as a last name not yet created, only its folder is
// expanded and the last name is appended as given.
std::wstring LongFolderForm(const std::wstring& path) {
  if (std::wstring whole = LongPath(path); !whole.empty()) return whole;
  const size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return {};
  // A drive's root ("C:\") keeps its separator.
  std::wstring folder = LongPath(path.substr(0, slash == 2 && path[1] == L':' ? 3 : slash));
  if (folder.empty()) return {};
  // A root such as "C:\" loses its separator here, since path.substr(slash) brings its own
  // backslash.
  if (folder.back() == L'\\') folder.pop_back();
  return folder + path.substr(slash);
}

OpenedName OpenNameItself(const std::wstring& path, DWORD access, DWORD share) {
  OpenedName opened;
  opened.entry = ProbePath(path);
  // FILE_READ_ATTRIBUTES is always added so GetFileInformationByHandle can run. Backup semantics
  // let a directory open, and FILE_FLAG_OPEN_REPARSE_POINT opens the link rather than its target.
  opened.handle.Reset(::CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr,
                                    OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
  if (!opened.handle) {
    const DWORD error = ::GetLastError();
    // Any other failure, such as access denied or a sharing conflict, means something is there. It
    // counts as existing, with its error kept.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      opened.entry.exists = true;
      opened.error = error;
    }
    return opened;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(opened.handle.Get(), &information)) {
    opened.error = ::GetLastError();
    opened.handle.Reset();
    opened.entry.exists = true;
    return opened;
  }
  opened.entry.exists = true;
  opened.entry.directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The number of hard links to this file; 1 means no other name.
  opened.entry.names = information.nNumberOfLinks;
  opened.link_itself = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // Where the system follows a link it shows no reparse point on the handle
  // (Wine, for a link made outside Windows): what it opened is elsewhere.
  opened.entry.link = opened.entry.link || opened.link_itself ||
                      !SamePath(FinalPathOf(opened.handle.Get()), path);
  return opened;
}

bool DeleteByHandle(HANDLE handle) {
  // Its one member set to TRUE removes the name once the last handle closes.
  FILE_DISPOSITION_INFO disposition{TRUE};
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

}  // namespace qvr
