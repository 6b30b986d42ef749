// The Windows side of path_links.h: what is on a path, asked so that a link
// is seen rather than followed, and files judged by their open handle, not
// by the name they were opened by. Wide calls throughout: a path is the
// user's to name in any script.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "client/core/path_links.h"
#include "platform/win32/owned.h"

namespace qvr {

// By the path alone, as a directory listing shows it.
PathEntry ProbePath(const std::wstring& path);
std::vector<PathEntry> ProbePaths(const std::vector<std::wstring>& paths);

// The path an open handle resolves to, links and short names resolved, in
// the form it is named by; empty when the system cannot tell.
std::wstring FinalPathOf(HANDLE handle);

// The same path, compared as the file system does (without regard to case).
bool SamePath(std::wstring_view a, std::wstring_view b);

// `path` in its long form (8.3 short names such as ADMINI~1 spelt out, as
// a handle's path shows them): all of it where it exists, else its folders
// and the last name as given; empty where a folder does not exist. A link
// on it is not resolved.
std::wstring LongFolderForm(const std::wstring& path);

// A name opened as itself: a link is not followed where the system can open
// the link (FILE_FLAG_OPEN_REPARSE_POINT), folders open too.
struct OpenedName {
  platform::win32::UniqueHandle handle;
  PathEntry entry;  // `exists` false when nothing is there
  // The handle is on the link itself, so that deleting by it removes only
  // the link (Windows); false where the system opened what it points to.
  bool link_itself = false;
  DWORD error = ERROR_SUCCESS;  // why it could not be opened, when it exists
};
// `path` in its long form (see LongFolderForm). A name whose handle
// resolves to another path counts as a link.
OpenedName OpenNameItself(const std::wstring& path, DWORD access, DWORD share);

// Deletes the file or empty folder the handle is open on (opened with
// DELETE), whatever name it has now.
bool DeleteByHandle(HANDLE handle);

}  // namespace qvr
