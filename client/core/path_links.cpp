/*
 * Decides from plain strings, and from what the system reports about each name, whether an
 * elevated process may write or remove a path. RootLength finds a drive or share root, which
 * FoldersOnPath and LastName split the rest after. JudgeLogTarget and JudgeLogFolderRemoval turn
 * the PathEntry of each folder and of the final name into a verdict, with links deciding most
 * cases.
 */
#include "client/core/path_links.h"

namespace qvr {

namespace {

constexpr wchar_t kSeparator = L'\\';

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// "C:" for a drive's path, "\\srv\share" for a share's; 0 for anything else
// (a relative path, "\\?\" and "\\.\" device paths).
size_t RootLength(std::wstring_view path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == kSeparator) {
    // The root "C:" is two characters long; the folders start after its separator, at root + 1.
    return 2;
  }
  if (path.size() < 3 || path[0] != kSeparator || path[1] != kSeparator) return 0;
  if (path[2] == L'?' || path[2] == L'.') return 0;
  const size_t server_end = path.find(kSeparator, 2);
  // A server_end of 2 means "\\\", a share path with an empty server name.
  if (server_end == std::wstring_view::npos || server_end == 2) return 0;
  const size_t share_end = path.find(kSeparator, server_end + 1);
  if (share_end == server_end + 1) return 0;
  // A share path with no further separator is all root: "\\srv\share" gives its full length.
  return share_end == std::wstring_view::npos ? path.size() : share_end;
}

bool IsPlainName(std::wstring_view name) { return !name.empty() && name != L"." && name != L".."; }

}  // namespace

std::optional<std::vector<std::wstring>> FoldersOnPath(std::wstring_view full_path) {
  const size_t root = RootLength(full_path);
  // root + 1 >= size means nothing follows the root's separator, so "C:\" gives nothing.
  if (root == 0 || root + 1 >= full_path.size()) return std::nullopt;
  std::vector<std::wstring> folders;
  size_t start = root + 1;
  while (start <= full_path.size()) {
    const size_t end = full_path.find(kSeparator, start);
    if (end == std::wstring_view::npos) {
      // The last name is checked but not kept; a trailing separator leaves it empty, and the path
      // is refused.
      if (!IsPlainName(full_path.substr(start))) return std::nullopt;
      break;
    }
    if (!IsPlainName(full_path.substr(start, end - start))) return std::nullopt;
    // Each folder is the whole prefix up to its separator, so "C:\a\b\f" yields "C:\a" and then
    // "C:\a\b".
    folders.emplace_back(full_path.substr(0, end));
    start = end + 1;
  }
  return folders;
}

std::wstring_view LastName(std::wstring_view full_path) {
  const size_t root = RootLength(full_path);
  if (root == 0 || root >= full_path.size()) return {};
  // Since root < size, rfind finds at least the separator that follows the root.
  return full_path.substr(full_path.rfind(kSeparator) + 1);
}

std::wstring WithoutVerbatimPrefix(std::wstring_view path) {
  constexpr std::wstring_view kShare = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kVerbatim = L"\\\\?\\";
  if (path.substr(0, kShare.size()) == kShare) {
    return L"\\\\" + std::wstring(path.substr(kShare.size()));
  }
  if (path.substr(0, kVerbatim.size()) == kVerbatim) {
    return std::wstring(path.substr(kVerbatim.size()));
  }
  return std::wstring(path);
}

LogTarget JudgeLogTarget(const std::vector<PathEntry>& folders, const PathEntry& name) {
  for (const PathEntry& folder : folders) {
    // The outermost folder that is missing, not a folder, or a link decides, before the name is
    // looked at.
    if (!folder.exists || !folder.directory) return LogTarget::kRefuseNotAFile;
    if (folder.link) return LogTarget::kRefuseLinkOnPath;
  }
  if (!name.exists) return LogTarget::kCreate;
  // A file with more than one hard link is refused like a link at the name.
  if (name.link || name.names != 1) return LogTarget::kRefuseLinkAtName;
  if (name.directory) return LogTarget::kRefuseNotAFile;
  return LogTarget::kReplace;
}

LogFolderRemoval JudgeLogFolderRemoval(const std::vector<PathEntry>& above, const PathEntry& folder,
                                       bool opened_as_link) {
  for (const PathEntry& entry : above) {
    // Any link above the folder keeps it, whatever the folder itself is.
    if (entry.link) return LogFolderRemoval::kKeep;
  }
  if (!folder.exists) return LogFolderRemoval::kAbsent;
  // A linked folder is removed only as the link itself; if the open followed the link, the folder
  // is kept.
  if (folder.link) {
    return opened_as_link ? LogFolderRemoval::kRemoveLinkItself : LogFolderRemoval::kKeep;
  }
  return folder.directory ? LogFolderRemoval::kRemove : LogFolderRemoval::kKeepNotAFolder;
}

}  // namespace qvr
