/*
 * Simulates a Windows file system as a sorted map from a case-folded, backslash-joined path key to
 * an entry: a file's bytes or a folder, with owner, optional own access list, link target and
 * in-use flag. Each call given a path string first parses it with Full, which resolves drive and
 * current directory, '.', '..', trailing dots and blanks, length, bad characters and device names.
 * The operations ask the fault plan through Inject, change the map only on success, and the
 * changing ones log one journal line. The Seed and Set calls build a test's starting state without
 * faults or journal lines.
 */
#include "platform/sim/sim_files.h"

#include <algorithm>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_security.h"
#include "platform/sim/sim_text.h"

namespace platform::sim {
namespace {

constexpr Error kDirectoryError = 267;   // ERROR_DIRECTORY
constexpr Error kInvalidName = 123;      // ERROR_INVALID_NAME
constexpr Error kNameTooLong = 206;      // ERROR_FILENAME_EXCED_RANGE

// An ANSI call converts its path into a buffer of MAX_PATH + 1 characters;
// a longer path is refused before the file system sees it.
constexpr std::size_t kMaxAnsiPath = 260;
// CreateDirectoryA keeps room for an 8.3 name below the new folder
// (MAX_PATH - 12). This is Windows' documented rule; Wine does not apply it.
constexpr std::size_t kMaxDirectoryPath = 248;
// The longest name one folder entry can have. Windows refuses a longer one
// as an invalid name; Wine answers "not found".
constexpr std::size_t kMaxName = 255;

// Rejects bytes below 32 and the quote, angle bracket, pipe and wildcard characters; the cast to
// unsigned makes bytes above 127 pass rather than count as negative.
bool IsInvalidNameChar(char c) {
  return static_cast<unsigned char>(c) < 32 || c == '"' || c == '<' || c == '>' || c == '|' ||
         c == '*' || c == '?';
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 and the console's own names are devices
// in every folder, with any extension and trailing blanks (up to Windows 10;
// Windows 11 only takes the bare name).
bool IsDeviceName(std::string_view name) {
  // Only the text before the first dot counts, and trailing blanks go, so "NUL.txt" and "COM1
  // .log" are devices too; the base is folded with FoldCase before it is compared.
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = FoldCase(c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$")
    return true;
  // Exactly four characters with a last digit from 1 to 9, so COM0 and COM10 are ordinary names.
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// A name's trailing dots and blanks are not part of it on Windows.
std::string_view TrimName(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

// Applies each backslash-separated part of `rest` to `parts`: ".." drops the last part but never
// the drive at index 0, empty parts and "." are skipped, and trailing dots and blanks are trimmed,
// so "a. " becomes "a" and "..." vanishes. The loop runs while start <= size so the part after the
// last separator is handled too.
void Append(std::vector<std::string>& parts, std::string_view rest) {
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      if (parts.size() > 1) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      const std::string_view name = TrimName(part);
      if (!name.empty()) parts.emplace_back(name);
    }
    start = end + 1;
  }
}

AccessEntry Allow(std::string sid, std::uint32_t mask, std::uint8_t flags) {
  AccessEntry e;
  e.sid = std::move(sid);
  e.mask = mask;
  e.flags = flags;
  return e;
}

constexpr std::uint8_t kAll = ace::kObjectInherit | ace::kContainerInherit;
// FILE_ADD_SUBDIRECTORY: create folders (and nothing else) in a folder.
constexpr std::uint32_t kAddSubdirectory = 0x4;

// What an entry of a parent's list becomes on a child, if anything.
std::optional<AccessEntry> PassedOn(const AccessEntry& e, bool child_is_directory) {
  // A file takes only object-inherit entries, marked inherited and passing nothing on. A folder
  // takes container-inherit entries with their inherit flags, or with none when no-propagate stops
  // them here; an entry that is only object-inherit reaches a folder as inherit-only, so it passes
  // on to files below without applying to the folder.
  AccessEntry child = e;
  const bool once = (e.flags & ace::kNoPropagate) != 0;
  if (!child_is_directory) {
    if ((e.flags & ace::kObjectInherit) == 0) return std::nullopt;
    child.flags = ace::kInherited;
  } else if ((e.flags & ace::kContainerInherit) != 0) {
    // Masking with kAll clears inherit-only, so an entry that only passed through the parent
    // applies to this folder.
    child.flags = static_cast<std::uint8_t>((once ? 0 : e.flags & kAll) | ace::kInherited);
  } else if ((e.flags & ace::kObjectInherit) != 0 && !once) {
    child.flags = static_cast<std::uint8_t>(ace::kObjectInherit | ace::kInheritOnly | ace::kInherited);
  } else {
    return std::nullopt;
  }
  return child;
}

}  // namespace

SimFiles::SimFiles(SimPlatform& sim) : sim_(sim) {}

// Protected from its parent, so Effective adds nothing inherited; each of the three entries has
// both inherit flags and reaches everything created below.
FolderAccess SimFiles::ProgramFilesAccess() {
  FolderAccess access;
  access.protected_from_parent = true;
  access.entries = {Allow(kSidSystem, access::kFileAllAccess, kAll),
                    Allow(kSidAdministrators, access::kFileAllAccess, kAll),
                    Allow(kSidUsers, access::kFileGenericReadExecute, kAll)};
  return access;
}

// The owner given to new entries: the administrators group when IsAdministrator holds, else the
// user from the security simulation.
std::string SimFiles::Caller() const {
  return sim_.sim_security().IsAdministrator() ? std::string(kSidAdministrators)
                                               : sim_.sim_security().user();
}

// The entry's own entries with the inherited flag cleared, then, unless it is protected or a drive
// root, what PassedOn lets through from the parent's effective list, computed recursively up the
// path. The entry for `count` parts must exist, as at() throws otherwise; an absent parent adds
// nothing.
FolderAccess SimFiles::Effective(const std::vector<std::string>& parts, std::size_t count) const {
  const Entry& entry = entries_.at(Key(parts, count));
  FolderAccess result;
  result.owner = entry.owner;
  result.reparse_point = entry.link_target.has_value();
  if (entry.access) {
    result.protected_from_parent = entry.access->protected_from_parent;
    for (AccessEntry e : entry.access->entries) {
      e.flags = static_cast<std::uint8_t>(e.flags & ~ace::kInherited);
      result.entries.push_back(std::move(e));
    }
  }
  if (count > 1 && !result.protected_from_parent && entries_.count(Key(parts, count - 1)) != 0) {
    for (const AccessEntry& e : Effective(parts, count - 1).entries)
      if (auto child = PassedOn(e, entry.directory)) result.entries.push_back(std::move(*child));
  }
  return result;
}

// Splits a path into a drive part and names, plus whether it ended in a separator; an invalid
// result carries its error. Relative paths start from the current directory: with C:\w current,
// "a\..\b" gives C:, w, b.
SimFiles::FullPath SimFiles::Full(std::string_view path) const {
  FullPath p;
  std::string s(path);
  std::replace(s.begin(), s.end(), '/', '\\');
  if (s.empty() || s.rfind("\\\\", 0) == 0) return p;  // no network paths here
  const std::string cwd = sim_.system().CurrentDirectory();
  const std::string cwd_drive = cwd.size() >= 2 && cwd[1] == ':'
                                    ? std::string{FoldCase(cwd[0]), ':'}
                                    : std::string("C:");
  std::string_view rest = s;
  if (s.size() >= 2 && s[1] == ':') {
    p.parts.push_back(std::string{FoldCase(s[0]), ':'});
    rest.remove_prefix(2);
    // "C:name" counts from the current directory when it is on that drive.
    if ((rest.empty() || rest.front() != '\\') && p.parts[0] == cwd_drive)
      Append(p.parts, std::string_view(cwd).substr(2));
  } else {
    p.parts.push_back(cwd_drive);
    // `rest` is not empty here, since an empty path returned above; a leading backslash roots the
    // path at the current drive.
    if (rest.front() != '\\') Append(p.parts, std::string_view(cwd).substr(2));
  }
  // Taken before Append drops empty parts; a lone "\" does not count, so "C:\" is not marked.
  p.trailing_separator = rest.size() > 1 && rest.back() == '\\';
  Append(p.parts, rest);
  // Both the given text and the rebuilt full path must fit, so a short relative name under a long
  // current directory is refused too.
  if (path.size() > kMaxAnsiPath || Shown(p.parts).size() > kMaxAnsiPath) {
    p.error = kNameTooLong;
    return p;
  }
  for (std::size_t i = 1; i < p.parts.size(); ++i) {
    const std::string& name = p.parts[i];
    if (name.size() > kMaxName ||
        std::any_of(name.begin(), name.end(), [](char c) { return IsInvalidNameChar(c); })) {
      p.error = kInvalidName;
      return p;
    }
  }
  // Only the last part is tested, so C:\NUL\x is an ordinary path and C:\x\NUL a device; a bare
  // drive never is.
  p.device = p.parts.size() > 1 && IsDeviceName(p.parts.back());
  p.error = err::kSuccess;
  p.valid = true;
  return p;
}

// Folded parts joined by backslashes, so C:\A and c:\a are one entry; `count` keys a prefix, such
// as the parent with count - 1. Keys beginning with a folder's key and a backslash lie together in
// sorted order, which List relies on.
std::string SimFiles::Key(const std::vector<std::string>& parts, std::size_t count) {
  std::string key;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) key += '\\';
    key += Folded(parts[i]);
  }
  return key;
}

std::string SimFiles::Shown(const std::vector<std::string>& parts) {
  std::string shown;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) shown += '\\';
    shown += parts[i];
  }
  // "C:" comes out as "C:\", so passing it back to Full names the root, not the drive's current
  // directory.
  return parts.size() == 1 ? shown + "\\" : shown;
}

const SimFiles::Entry* SimFiles::Lookup(const FullPath& p) const {
  if (!p.valid) return nullptr;
  const auto it = entries_.find(Key(p.parts, p.parts.size()));
  if (it == entries_.end()) return nullptr;
  // "name\" names a folder; a file by that name is not found.
  if (p.trailing_separator && !it->second.directory) return nullptr;
  return &it->second;
}

const SimFiles::Entry* SimFiles::Parent(const FullPath& p) const {
  // A drive root has no parent, and a parent that is a file counts as none, so callers answer
  // kPathNotFound.
  if (!p.valid || p.parts.size() < 2) return nullptr;
  const auto it = entries_.find(Key(p.parts, p.parts.size() - 1));
  if (it == entries_.end() || !it->second.directory) return nullptr;
  return &it->second;
}

// Denied when the key equals a DenyWrites key or lies below it; the added backslash keeps C:\ab
// clear of a denial of C:\a.
bool SimFiles::WriteDenied(const FullPath& p) const {
  const std::string key = Key(p.parts, p.parts.size());
  for (const std::string& d : denied_)
    if (key == d || key.rfind(d + "\\", 0) == 0) return true;
  return false;
}

// Failures get a "failed " prefix, so Journal::Find with "files." matches only successful calls.
void SimFiles::Log(bool ok, std::string_view call, const FullPath& p) {
  std::string entry = "files." + std::string(call) + " " + Shown(p.parts);
  sim_.journal().Add(ok ? entry : "failed " + entry);
}

// The call is named as in the journal, "files.<call> <path>", so the fault plan's list lines up
// with the log.
Error SimFiles::Inject(Error error, std::string_view call, const FullPath& p) {
  return sim_.faults().Check(error, [&] { return "files." + std::string(call) + " " + Shown(p.parts); });
}

// A running program holds its own image: the flag a test set, or a window or
// a service whose program is this file.
bool SimFiles::InUse(const std::string& key, const Entry& entry) const {
  // Each running image goes through Full, so it matches however its case or form differs; an image
  // that does not parse is skipped.
  if (entry.in_use) return true;
  for (const std::string& image : sim_.RunningImages()) {
    const FullPath p = Full(image);
    if (p.valid && Key(p.parts, p.parts.size()) == key) return true;
  }
  return false;
}

bool SimFiles::DirectoryExists(std::string_view path) {
  const Entry* e = Lookup(Full(path));
  return e != nullptr && e->directory;
}

// A device answers as a file in every folder, as GetFileAttributes has it.
bool SimFiles::FileExists(std::string_view path) {
  const FullPath p = Full(path);
  // A device counts only where its folder exists.
  if (p.valid && p.device && Parent(p) != nullptr) return true;
  const Entry* e = Lookup(p);
  return e != nullptr && !e->directory;
}

Error SimFiles::CreateDirectory(std::string_view path) { return MakeDirectory(path, std::nullopt); }

// What a folder created by an administrator gets when its access is its own:
// that of the system's program files folder.
Error SimFiles::CreateProtectedDirectory(std::string_view path) {
  return MakeDirectory(path, ProgramFilesAccess());
}

// The injected error comes first and wins over every real check; then length (the 248 rule),
// device name, existing entry, missing parent and denied writes, in that order. C:\a\b with no
// C:\a gives kPathNotFound; with C:\a\b already a file, kAlreadyExists.
Error SimFiles::MakeDirectory(std::string_view path, std::optional<FolderAccess> access) {
  const FullPath p = Full(path);
  if (!p.valid) return p.error;
  Error e = Inject(err::kAccessDenied, "CreateDirectory", p);
  if (e == err::kSuccess) {
    if (Shown(p.parts).size() > kMaxDirectoryPath)
      e = kNameTooLong;
    else if (p.device)
      e = kDirectoryError;  // what Windows' md says of CON ("the directory name is invalid")
    else if (entries_.count(Key(p.parts, p.parts.size())) != 0)
      e = err::kAlreadyExists;
    else if (Parent(p) == nullptr)
      e = err::kPathNotFound;
    else if (WriteDenied(p))
      e = err::kAccessDenied;
  }
  const bool own_list = access.has_value();
  if (e == err::kSuccess) {
    // A null `access` leaves the folder with only what Effective passes down from its parent.
    Entry& made = entries_[Key(p.parts, p.parts.size())];
    made.name = p.parts.back();
    made.directory = true;
    made.access = std::move(access);
    made.owner = Caller();
  }
  Log(e == err::kSuccess, own_list ? "CreateProtectedDirectory" : "CreateDirectory", p);
  return e;
}

Error SimFiles::QueryAccess(std::string_view path, FolderAccess& access) {
  const FullPath p = Full(path);
  if (!p.valid) return p.error;
  if (Error e = Inject(err::kAccessDenied, "QueryAccess", p)) return e;
  if (Lookup(p) == nullptr) return Parent(p) == nullptr ? err::kPathNotFound : err::kFileNotFound;
  access = Effective(p.parts, p.parts.size());
  return err::kSuccess;
}

// SetNamedSecurityInfo with owner and a protected list: the entries the
// folder's contents took from it follow at once.
Error SimFiles::SecureDirectory(std::string_view path) {
  const FullPath p = Full(path);
  if (!p.valid) return p.error;
  const auto it = entries_.find(Key(p.parts, p.parts.size()));
  Error e = Inject(err::kAccessDenied, "SecureDirectory", p);
  if (e != err::kSuccess) {
  } else if (it == entries_.end()) {
    e = Parent(p) == nullptr ? err::kPathNotFound : err::kFileNotFound;
  } else if (!it->second.directory) {
    e = kDirectoryError;
  } else {
    // Replacing the own list is enough for the contents: Effective recomputes inherited entries on
    // each query, so children see the change at once.
    it->second.owner = kSidAdministrators;
    it->second.access = ProgramFilesAccess();
  }
  Log(e == err::kSuccess, "SecureDirectory", p);
  return e;
}

Error SimFiles::ListDirectory(std::string_view path, std::vector<std::string>& names) {
  const FullPath p = Full(path);
  if (!p.valid) return p.error;
  if (Error e = Inject(err::kAccessDenied, "ListDirectory", p)) return e;
  const Entry* dir = Lookup(p);
  if (dir == nullptr) return err::kPathNotFound;
  if (!dir->directory) return kDirectoryError;
  names = List(path);
  return err::kSuccess;
}

Error SimFiles::RemoveDirectory(std::string_view path) {
  const FullPath p = Full(path);
  if (!p.valid) return p.error;
  const std::string key = Key(p.parts, p.parts.size());
  const auto it = entries_.find(key);
  Error e = Inject(err::kSharingViolation, "RemoveDirectory", p);
  // Checked in this order: a device in an existing folder, a missing entry, a file (kInvalidName
  // with a trailing separator, else kDirectoryError), a drive root or denied path, then any child
  // left inside.
  if (e != err::kSuccess) {
    // Another program has the folder open.
  } else if (p.device && Parent(p) != nullptr)
    e = kDirectoryError;
  else if (it == entries_.end())
    e = Parent(p) == nullptr ? err::kPathNotFound : err::kFileNotFound;
  else if (!it->second.directory)
    e = p.trailing_separator ? kInvalidName : kDirectoryError;
  else if (p.parts.size() == 1 || WriteDenied(p))
    e = err::kAccessDenied;
  else if (!List(Shown(p.parts)).empty())
    e = err::kDirNotEmpty;
  if (e == err::kSuccess) entries_.erase(it);
  Log(e == err::kSuccess, "RemoveDirectory", p);
  return e;
}

Error SimFiles::DeleteFile(std::string_view path) {
  const FullPath p = Full(path);
  if (!p.valid) return p.error;
  const auto it = entries_.find(Key(p.parts, p.parts.size()));
  // A folder, an image a running program holds and a denied path all answer kAccessDenied below.
  Error e = Inject(err::kSharingViolation, "DeleteFile", p);
  if (e != err::kSuccess) {
    // Another program has the file open without sharing its deletion.
  } else if (p.device && Parent(p) != nullptr)
    e = err::kAccessDenied;  // a device is no file that can go
  else if (it == entries_.end())
    e = Parent(p) == nullptr ? err::kPathNotFound : err::kFileNotFound;
  else if (p.trailing_separator && !it->second.directory)
    e = kInvalidName;
  else if (it->second.directory || InUse(it->first, it->second) || WriteDenied(p))
    e = err::kAccessDenied;
  // The size goes back to the free-byte count before the entry and its data are erased.
  if (e == err::kSuccess) {
    if (free_bytes_) *free_bytes_ += it->second.data.size();
    entries_.erase(it);
  }
  Log(e == err::kSuccess, "DeleteFile", p);
  return e;
}

Error SimFiles::WriteFile(std::string_view path, std::span<const std::uint8_t> bytes) {
  return Write(path, bytes, false);
}

Error SimFiles::WriteProtectedFile(std::string_view path, std::span<const std::uint8_t> bytes) {
  return Write(path, bytes, true);
}

// No fault is asked for until WriteBesideAndReplace, so a path refused here is not counted by the
// fault plan; a trailing separator names a folder, which cannot be written as a file.
Error SimFiles::Write(std::string_view path, std::span<const std::uint8_t> bytes, bool own_list) {
  const FullPath p = Full(path);
  if (!p.valid) return p.error;
  Error e = err::kSuccess;
  if (Parent(p) == nullptr || p.trailing_separator)
    e = err::kPathNotFound;
  else if (p.device)
    e = err::kAccessDenied;  // the bytes would go to the device, never into a file
  else if (WriteDenied(p))
    e = err::kAccessDenied;
  else
    e = WriteBesideAndReplace(p, bytes, own_list);
  Log(e == err::kSuccess, own_list ? "WriteProtectedFile" : "WriteFile", p);
  return e;
}

// As the real one does it: a new file beside the target (never one that is
// there, planted or left), filled as far as the disk allows, then moved over
// the target in one step: a link there is replaced, not followed. Any
// failure removes the new file and leaves the target as it was.
Error SimFiles::WriteBesideAndReplace(const FullPath& p, std::span<const std::uint8_t> bytes,
                                      bool own_list) {
  // The target's name plus a counter and ".part", counted up past any key in use: setup.exe may
  // become setup.exe.1.part, and a planted entry of that name is skipped, never reused.
  FullPath temp = p;
  std::string temp_key;
  do {
    temp.parts.back() = p.parts.back() + "." + std::to_string(++temp_counter_) + ".part";
    temp_key = Key(temp.parts, temp.parts.size());
  } while (entries_.count(temp_key) != 0);
  Entry& written = entries_[temp_key];
  written.name = temp.parts.back();
  written.owner = Caller();
  // A protected write takes the program-files list as its own with all flags cleared: it inherits
  // nothing and passes nothing on.
  if (own_list) {
    written.access = ProgramFilesAccess();
    for (AccessEntry& entry : written.access->entries) entry.flags = 0;
  }

  Error e = err::kSuccess;
  std::size_t fits = bytes.size();
  // A known free count short of the size keeps what fits: 100 bytes with 40 free keeps 40 and
  // answers kDiskFull. Only when space suffices is the fault plan asked, and an injected fault
  // keeps half, 50 of 100.
  if (free_bytes_ && *free_bytes_ < fits) {
    fits = static_cast<std::size_t>(*free_bytes_);
    e = err::kDiskFull;
  } else if (Inject(err::kDiskFull, "WriteFile", p) != err::kSuccess) {
    // The disk filled up half way through.
    fits /= 2;
    e = err::kDiskFull;
  }
  written.data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(fits));
  if (free_bytes_) *free_bytes_ -= fits;

  const std::string key = Key(p.parts, p.parts.size());
  const auto target = entries_.find(key);
  // A folder or a running image at the target refuses the replacement; a link there is replaced
  // like any entry.
  if (e == err::kSuccess && target != entries_.end() &&
      (target->second.directory || InUse(target->first, target->second)))
    e = err::kAccessDenied;

  if (e != err::kSuccess) {
    // The partial file's bytes return to the free count and the target stays untouched.
    if (free_bytes_) *free_bytes_ += written.data.size();
    entries_.erase(temp_key);
    return e;
  }
  // operator[] creates the target when absent; the old contents' size returns to free space before
  // they are overwritten, and an existing name keeps its letters.
  Entry& entry = entries_[key];
  if (free_bytes_) *free_bytes_ += entry.data.size();
  const std::string name = entry.name.empty() ? p.parts.back() : entry.name;
  // The whole entry is replaced, so a link at the target becomes a plain file with the temporary
  // entry's own list or none.
  entry = std::move(written);
  entry.name = name;
  entries_.erase(temp_key);
  return err::kSuccess;
}

Error SimFiles::ReadFile(std::string_view path, std::vector<std::uint8_t>& bytes) {
  const FullPath p = Full(path);
  if (!p.valid) return p.error;
  // Unlike the changing calls, a read logs nothing to the journal.
  if (Error e = Inject(err::kSharingViolation, "ReadFile", p)) return e;
  if (p.device && Parent(p) != nullptr) return err::kAccessDenied;
  const auto it = entries_.find(Key(p.parts, p.parts.size()));
  if (it == entries_.end()) return Parent(p) == nullptr ? err::kPathNotFound : err::kFileNotFound;
  if (p.trailing_separator && !it->second.directory) return kInvalidName;
  if (it->second.directory) return err::kAccessDenied;
  bytes = it->second.data;
  return err::kSuccess;
}

// ---------------------------------------------------------------- set-up

// Windows' lists: the system drive's root lets users create folders there
// (and gives them Modify on what they create); a drive formatted later
// lets authenticated users change everything on it.
void SimFiles::AddDrive(char letter) {
  // Folded as Full folds the drive letter, so the root's key matches the first part of any path on
  // it.
  const std::string drive{FoldCase(letter), ':'};
  Entry root;
  root.name = drive;
  root.directory = true;
  FolderAccess access;
  access.protected_from_parent = true;
  // Flags 0 keep folder creation to the root itself; the inherit-only Modify entry does not apply
  // at the root but reaches each folder created below through PassedOn.
  if (drive == "C:") {
    root.owner = kSidTrustedInstaller;
    access.entries = {Allow(kSidAdministrators, access::kFileAllAccess, kAll),
                      Allow(kSidSystem, access::kFileAllAccess, kAll),
                      Allow(kSidUsers, access::kFileGenericReadExecute, kAll),
                      Allow(kSidAuthenticatedUsers, kAddSubdirectory, 0),
                      Allow(kSidAuthenticatedUsers, access::kFileModify,
                            kAll | ace::kInheritOnly)};
  } else {
    root.owner = kSidAdministrators;
    access.entries = {Allow(kSidAdministrators, access::kFileAllAccess, kAll),
                      Allow(kSidSystem, access::kFileAllAccess, kAll),
                      Allow(kSidAuthenticatedUsers, access::kFileModify, kAll),
                      Allow(kSidUsers, access::kFileGenericReadExecute, kAll)};
  }
  root.access = std::move(access);
  // try_emplace leaves an existing drive and any access set on it untouched.
  entries_.try_emplace(drive, std::move(root));
}

// Adds a missing drive and each missing folder on the path, owned by the administrators with a
// protected program-files list; folders already there keep their state, as try_emplace skips them.
void SimFiles::SeedDirectory(std::string_view path) {
  const FullPath p = Full(path);
  if (!p.valid) return;
  if (entries_.count(Key(p.parts, 1)) == 0) AddDrive(p.parts[0][0]);
  for (std::size_t n = 2; n <= p.parts.size(); ++n) {
    Entry made;
    made.name = p.parts[n - 1];
    made.directory = true;
    made.owner = kSidAdministrators;
    made.access = ProgramFilesAccess();
    entries_.try_emplace(Key(p.parts, n), std::move(made));
  }
}

// Seeds the containing folders first, then overwrites any entry at the path with a plain file and
// clears its link; operator[] keeps other fields, such as an own list or the in-use flag.
void SimFiles::SeedFile(std::string_view path, std::span<const std::uint8_t> bytes) {
  const FullPath p = Full(path);
  if (!p.valid || p.parts.size() < 2) return;
  std::vector<std::string> dir(p.parts.begin(), p.parts.end() - 1);
  SeedDirectory(Shown(dir));
  Entry& entry = entries_[Key(p.parts, p.parts.size())];
  entry.name = p.parts.back();
  entry.directory = false;
  entry.owner = kSidAdministrators;
  entry.link_target.reset();
  entry.data.assign(bytes.begin(), bytes.end());
}

void SimFiles::SetOwner(std::string_view path, std::string sid) {
  const FullPath p = Full(path);
  if (!p.valid) return;
  const auto it = entries_.find(Key(p.parts, p.parts.size()));
  if (it != entries_.end()) it->second.owner = std::move(sid);
}

void SimFiles::SetOwnAccess(std::string_view path, std::optional<FolderAccess> access) {
  const FullPath p = Full(path);
  if (!p.valid) return;
  const auto it = entries_.find(Key(p.parts, p.parts.size()));
  if (it != entries_.end()) it->second.access = std::move(access);
}

// A link is only an entry with a target, never followed by these calls; an existing entry at the
// path is kept.
void SimFiles::SeedLink(std::string_view path, std::string target, bool directory,
                        std::string owner) {
  const FullPath p = Full(path);
  if (!p.valid || p.parts.size() < 2) return;
  Entry link;
  link.name = p.parts.back();
  link.directory = directory;
  link.owner = std::move(owner);
  link.link_target = std::move(target);
  entries_.try_emplace(Key(p.parts, p.parts.size()), std::move(link));
}

bool SimFiles::IsLink(std::string_view path) const {
  const Entry* e = Lookup(Full(path));
  return e != nullptr && e->link_target.has_value();
}

bool SimFiles::HasProtectedList(std::string_view path) const {
  const Entry* e = Lookup(Full(path));
  return e != nullptr && e->access && e->access->protected_from_parent;
}

std::string SimFiles::Owner(std::string_view path) const {
  const Entry* e = Lookup(Full(path));
  return e == nullptr ? std::string() : e->owner;
}

void SimFiles::SeedFile(std::string_view path, std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  SeedFile(path, std::span<const std::uint8_t>(data, text.size()));
}

std::optional<std::vector<std::uint8_t>> SimFiles::Contents(std::string_view path) const {
  const Entry* e = Lookup(Full(path));
  if (e == nullptr || e->directory) return std::nullopt;
  return e->data;
}

// Walks the keys from the folder's key plus a backslash while they keep that prefix, taking only
// those with no further backslash, the direct children; names come out in their stored letters,
// sorted, and a path that does not parse gives an empty list.
std::vector<std::string> SimFiles::List(std::string_view dir) const {
  const FullPath p = Full(dir);
  std::vector<std::string> names;
  if (!p.valid) return names;
  const std::string prefix = Key(p.parts, p.parts.size()) + "\\";
  for (auto it = entries_.lower_bound(prefix);
       it != entries_.end() && it->first.rfind(prefix, 0) == 0; ++it)
    if (it->first.find('\\', prefix.size()) == std::string::npos)
      names.push_back(it->second.name);
  std::sort(names.begin(), names.end());
  return names;
}

void SimFiles::SetInUse(std::string_view path, bool in_use) {
  const FullPath p = Full(path);
  if (!p.valid) return;
  const auto it = entries_.find(Key(p.parts, p.parts.size()));
  if (it != entries_.end()) it->second.in_use = in_use;
}

void SimFiles::DenyWrites(std::string_view dir) {
  const FullPath p = Full(dir);
  // Denials accumulate and none is ever removed; a path that does not parse is ignored.
  if (p.valid) denied_.push_back(Key(p.parts, p.parts.size()));
}

}  // namespace platform::sim
