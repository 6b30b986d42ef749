// Links on a path that an elevated run writes or deletes through: which
// folders are looked at, and what each finding leads to. Wine can plant
// hard links and links made on the host side, which it shows as folder
// reparse points (tests/win32/log_file_test.cpp, client_uninstall_test.cpp),
// but no symbolic link or junction of Windows' own and no link opened as
// itself: those rows rest on this table alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/path_links.h"

namespace {

using qvr::FoldersOnPath;
using qvr::JudgeLogFolderRemoval;
using qvr::JudgeLogTarget;
using qvr::LogFolderRemoval;
using qvr::LogTarget;
using qvr::PathEntry;

// Narrows each wide character to a char by plain truncation. The result only labels SCOPED_TRACE
// output, and the table's paths are ASCII, so nothing is lost there.
std::string Shown(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Each row gives a path, whether FoldersOnPath accepts it, the folders it must list and what
// LastName must return. The root is never listed. For "C:\Users\me\AppData\Local\Temp\setup.log"
// that leaves five folders, from C:\Users down to Temp. A UNC path's \\server\share counts as its
// root, so "\\server\share\a.log" lists none.
TEST(PathLinks, EveryFolderBelowTheRootIsLookedAtAndOddPathsAreNone) {
  struct Row {
    const wchar_t* path;
    // Whether FoldersOnPath returns a value at all. The false rows cover a trailing separator, a
    // doubled separator, "." and ".." segments, relative and drive-relative paths, a verbatim or
    // device prefix and a bare server or share.
    bool full;
    std::vector<std::wstring> folders;
    // Checked for every row, even when the path is refused. "C:\a\..\b.log" is refused yet still
    // ends in "b.log", while "C:\logs\" ends in an empty name.
    const wchar_t* last;
  };
  const Row rows[] = {
      {L"C:\\setup.log", true, {}, L"setup.log"},
      {L"C:\\Users\\me\\AppData\\Local\\Temp\\setup.log", true,
       {L"C:\\Users", L"C:\\Users\\me", L"C:\\Users\\me\\AppData", L"C:\\Users\\me\\AppData\\Local",
        L"C:\\Users\\me\\AppData\\Local\\Temp"},
       L"setup.log"},
      {L"d:\\My Logs\\a.log", true, {L"d:\\My Logs"}, L"a.log"},
      {L"\\\\server\\share\\logs\\a.log", true, {L"\\\\server\\share\\logs"}, L"a.log"},
      {L"\\\\server\\share\\a.log", true, {}, L"a.log"},
      {L"C:\\logs\\", false, {}, L""},
      {L"C:\\a\\\\b.log", false, {}, L"b.log"},
      {L"C:\\a\\..\\b.log", false, {}, L"b.log"},
      {L"C:\\a\\.\\b.log", false, {}, L"b.log"},
      {L"setup.log", false, {}, L""},
      {L"C:setup.log", false, {}, L""},
      {L"\\\\?\\C:\\setup.log", false, {}, L""},
      {L"\\\\.\\pipe\\setup", false, {}, L""},
      {L"\\\\server\\share", false, {}, L""},
      {L"\\\\server", false, {}, L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Shown(row.path));
    const auto folders = FoldersOnPath(row.path);
    EXPECT_EQ(folders.has_value(), row.full);
    // The lists are compared only when a value came back and one was expected. A mismatch in
    // presence alone is already reported by the check above.
    if (folders && row.full) {
      EXPECT_EQ(*folders, row.folders);
    }
    EXPECT_EQ(std::wstring(qvr::LastName(row.path)), row.last);
  }
}

// The verbatim "\\?\" prefix is stripped, and "\\?\UNC\" becomes the plain "\\" form of a share. A
// path without the prefix comes back unchanged.
TEST(PathLinks, AHandlesPathIsComparedInTheFormItIsNamedBy) {
  EXPECT_EQ(qvr::WithoutVerbatimPrefix(L"\\\\?\\C:\\Temp\\a.log"), L"C:\\Temp\\a.log");
  EXPECT_EQ(qvr::WithoutVerbatimPrefix(L"\\\\?\\UNC\\srv\\share\\a.log"), L"\\\\srv\\share\\a.log");
  EXPECT_EQ(qvr::WithoutVerbatimPrefix(L"C:\\Temp\\a.log"), L"C:\\Temp\\a.log");
}

// Read from the rows' own labels, the PathEntry fields are: exists, is a folder, is a link, and a
// link count, where 2 marks a hard link. The folders are given from the root down, as
// FoldersOnPath lists them.
TEST(PathLinks, TheLogIsMadeNewOnlyWhereNoLinkLeadsAnywhereElse) {
  const PathEntry folder{true, true, false, 1};
  const PathEntry link_folder{true, true, true, 1};  // a junction or a folder's symbolic link
  // Value-initialised, so every field is false or zero and the entry stands for something that
  // does not exist.
  const PathEntry missing{};
  const PathEntry plain_file{true, false, false, 1};
  struct Row {
    const char* what;
    std::vector<PathEntry> folders;
    PathEntry name;
    LogTarget verdict;
  };
  // A link on the path outranks a plain file at the name, as in the "junction as the last folder"
  // row. A missing folder on the way, or a file in a folder's place, is refused as not a file
  // rather than as a link.
  const Row rows[] = {
      {"the temporary folder, no log yet", {folder, folder, folder}, missing, LogTarget::kCreate},
      {"a drive's root", {}, missing, LogTarget::kCreate},
      {"an old log of the last run", {folder, folder}, plain_file, LogTarget::kReplace},
      {"a junction on the way", {folder, link_folder, folder}, missing,
       LogTarget::kRefuseLinkOnPath},
      {"a junction as the last folder", {folder, link_folder}, plain_file,
       LogTarget::kRefuseLinkOnPath},
      {"a symbolic link at the name", {folder}, {true, false, true, 1},
       LogTarget::kRefuseLinkAtName},
      {"a symbolic link to a folder at the name", {folder}, {true, true, true, 1},
       LogTarget::kRefuseLinkAtName},
      {"a hard link at the name", {folder}, {true, false, false, 2}, LogTarget::kRefuseLinkAtName},
      {"a folder at the name", {folder}, {true, true, false, 1}, LogTarget::kRefuseNotAFile},
      {"a folder on the way is missing", {folder, missing}, missing, LogTarget::kRefuseNotAFile},
      {"a file where a folder should be", {folder, plain_file}, missing,
       LogTarget::kRefuseNotAFile},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(JudgeLogTarget(row.folders, row.name), row.verdict);
  }
}

// Any link above the folder keeps it, even when the folder itself was opened as a link. A link at
// the folder is removed as itself only when it was opened as itself; otherwise it is kept. An
// empty entry reads as absent, and a file of that name is kept.
TEST(PathLinks, TheUsersLogFolderGoesOnlyWhereNoLinkIsFollowed) {
  const PathEntry folder{true, true, false, 1};
  const PathEntry link_folder{true, true, true, 1};
  struct Row {
    const char* what;
    std::vector<PathEntry> above;
    PathEntry folder;
    bool opened_as_link;
    LogFolderRemoval verdict;
  };
  const Row rows[] = {
      {"a plain folder", {folder, folder, folder}, folder, false, LogFolderRemoval::kRemove},
      {"none", {folder, folder}, {}, false, LogFolderRemoval::kAbsent},
      {"a junction in its place, opened as itself", {folder, folder}, link_folder, true,
       LogFolderRemoval::kRemoveLinkItself},
      {"a link the system follows when opened", {folder, folder}, link_folder, false,
       LogFolderRemoval::kKeep},
      {"the local application data is a junction", {folder, link_folder}, folder, false,
       LogFolderRemoval::kKeep},
      {"a link above and in its place", {link_folder, folder}, link_folder, true,
       LogFolderRemoval::kKeep},
      {"a file of its name", {folder}, {true, false, false, 1}, false,
       LogFolderRemoval::kKeepNotAFolder},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(JudgeLogFolderRemoval(row.above, row.folder, row.opened_as_link), row.verdict);
  }
}

}  // namespace
