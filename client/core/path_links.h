// Links on a path that a process with more rights than the user writes or
// deletes through. A user who may create a folder, or rename one, on such a
// path can put a link there (a symbolic link, a junction, a hard link) and
// have the process truncate or delete a file it names elsewhere. The
// decisions live here, free of the system's headers, so that their tables
// run natively; the Windows side (link_probe.h) tells what is on the path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvr {

// What the system says about one name on a path.
struct PathEntry {
  bool exists = false;
  bool directory = false;
  // A reparse point (a symbolic link, a junction, a mount point), or a name
  // whose opened file is known by another path.
  bool link = false;
  unsigned long names = 1;  // hard links of a file, this one included
};

// The folders a full path passes through below its root, outermost first,
// the last name excluded: "C:\a\b\f" gives "C:\a" and "C:\a\b";
// "\\srv\share\a\f" gives "\\srv\share\a"; "C:\f" none. Nothing for what
// is not a full, plain path of a drive or a share (a device's, one with an
// empty, "." or ".." name in it).
std::optional<std::vector<std::wstring>> FoldersOnPath(std::wstring_view full_path);

// The last name of a full path ("f" for "C:\a\f"), empty when it ends with
// a separator or has none.
std::wstring_view LastName(std::wstring_view full_path);

// A path as the system gives it for an open handle ("\\?\C:\a",
// "\\?\UNC\srv\share\a") in the form it is named by ("C:\a",
// "\\srv\share\a").
std::wstring WithoutVerbatimPrefix(std::wstring_view path);

// The log file an elevated run was told to write.
enum class LogTarget {
  kCreate,            // nothing there: made new
  kReplace,           // a plain file of one name: removed, then made new
  kRefuseLinkOnPath,  // a folder on the path is a link
  kRefuseLinkAtName,  // the name is a link, or a file with other names
  kRefuseNotAFile,    // the name is a folder, or no folder holds it
};
LogTarget JudgeLogTarget(const std::vector<PathEntry>& folders, const PathEntry& name);

// The user's own log folder, removed by an elevated uninstall.
enum class LogFolderRemoval {
  kAbsent,
  kRemove,            // a plain folder: its log, then the folder when empty
  kRemoveLinkItself,  // the folder's name is a link the system opens as itself
  kKeep,              // reached through a link, or a link that cannot be told
                      // from what it points to
  kKeepNotAFolder,    // a file of its name
};
// `above`: the folders on the way to it; `folder`: the folder by its path;
// `opened_as_link`: the handle opened on it without following links is the
// link itself (false for a plain folder).
LogFolderRemoval JudgeLogFolderRemoval(const std::vector<PathEntry>& above, const PathEntry& folder,
                                       bool opened_as_link);

}  // namespace qvr
