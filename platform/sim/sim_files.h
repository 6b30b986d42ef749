// Simulated file system: drive letters, case-insensitive names, files and
// folders, files in use, a disk that can fill up, folders the user may not
// write to, and who owns each file and folder and what its access list
// gives: its own entries and those its parent passes on, as Windows
// computes them. The system drive C: has Windows' default list (users may
// read and create folders at the root, and get Modify on what they create
// there), any other drive the one Windows formats with (authenticated users
// Modify on everything). Links (symbolic links, junctions) are entries of
// their own: read, replaced and deleted as themselves; nothing is reached
// through them. Paths are made full the way Windows does it (relative to the
// current directory, "\x" on the current drive, "/" as a separator, "." and
// ".." resolved, trailing dots and blanks dropped from names), and what
// Windows refuses is refused with its error: names with " < > | * ? or
// control characters, over-long paths, device names such as CON or COM1.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::sim {

class SimPlatform;

class SimFiles : public FileSystem {
 public:
  explicit SimFiles(SimPlatform& sim);

  bool DirectoryExists(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  Error CreateDirectory(std::string_view path) override;
  Error CreateProtectedDirectory(std::string_view path) override;
  Error RemoveDirectory(std::string_view path) override;
  Error ListDirectory(std::string_view path, std::vector<std::string>& names) override;
  Error QueryAccess(std::string_view path, FolderAccess& access) override;
  Error SecureDirectory(std::string_view path) override;
  Error DeleteFile(std::string_view path) override;
  Error WriteFile(std::string_view path, std::span<const std::uint8_t> bytes) override;
  Error WriteProtectedFile(std::string_view path, std::span<const std::uint8_t> bytes) override;

  // The list CreateProtectedDirectory gives, as the folder's own.
  static FolderAccess ProgramFilesAccess();

  // ---- what only tests do (tests/support/test_operations.h), with the same
  // rules, faults and journal as the calls above
  Error ReadFile(std::string_view path, std::vector<std::uint8_t>& bytes);

  // ---- set-up and inspection for tests; no checks, no journal
  // A drive with the default list of its kind (C: is the system drive).
  void AddDrive(char letter);
  // Creates every missing folder on the way, as an administrator's
  // installer makes them: owner the Administrators group, the protected
  // list of CreateProtectedDirectory.
  void SeedDirectory(std::string_view path);
  // A file's or folder's owner, and its own entries (nullopt: none, all
  // from the parent). `access.owner` is not used.
  void SetOwner(std::string_view path, std::string sid);
  void SetOwnAccess(std::string_view path, std::optional<FolderAccess> access);
  // A link (a junction when `directory`) where nothing is yet, owned by
  // `owner`, leading to `target`.
  void SeedLink(std::string_view path, std::string target, bool directory, std::string owner);
  bool IsLink(std::string_view path) const;
  // Whether the file has an own list that its folder's entries do not reach.
  bool HasProtectedList(std::string_view path) const;
  void SeedFile(std::string_view path, std::span<const std::uint8_t> bytes);
  void SeedFile(std::string_view path, std::string_view text);
  std::optional<std::vector<std::uint8_t>> Contents(std::string_view path) const;
  // The owner of a file or folder, empty when there is none.
  std::string Owner(std::string_view path) const;
  // Names (as stored) of the entries directly in a folder, sorted.
  std::vector<std::string> List(std::string_view dir) const;
  // A file in use, like a running program: it can be read, not deleted or
  // replaced.
  void SetInUse(std::string_view path, bool in_use);
  // Free bytes on every drive; nullopt = unlimited. Files written consume
  // it, deleted files return it. A write that does not fit fills the disk
  // part of the way, fails, and gives the space back.
  void SetFreeBytes(std::optional<std::uint64_t> bytes) { free_bytes_ = bytes; }
  // The user may read but not change this folder or anything below it.
  void DenyWrites(std::string_view dir);

 private:
  struct Entry {
    std::string name;  // as first written
    bool directory = false;
    bool in_use = false;
    std::vector<std::uint8_t> data;
    std::optional<FolderAccess> access;  // its own entries; nullopt: none
    std::string owner;
    std::optional<std::string> link_target;  // a link, read as itself
  };
  struct FullPath {
    std::vector<std::string> parts;  // "C:", then names
    bool trailing_separator = false;
    // A path Windows refuses before looking (invalid or too long) is not
    // valid and carries the error it gets; so does a network path here.
    bool valid = false;
    Error error = err::kPathNotFound;
    bool device = false;  // the last name is a device (CON, NUL, COM1, ...)
  };

  FullPath Full(std::string_view path) const;
  static std::string Key(const std::vector<std::string>& parts, std::size_t count);
  static std::string Shown(const std::vector<std::string>& parts);
  const Entry* Lookup(const FullPath& p) const;
  const Entry* Parent(const FullPath& p) const;
  bool WriteDenied(const FullPath& p) const;
  void Log(bool ok, std::string_view call, const FullPath& p);
  Error MakeDirectory(std::string_view path, std::optional<FolderAccess> access);
  // Owner and entries in effect: the own ones, then what the parents pass on.
  FolderAccess Effective(const std::vector<std::string>& parts, std::size_t count) const;
  std::string Caller() const;  // the owner of what the program makes
  Error Write(std::string_view path, std::span<const std::uint8_t> bytes, bool own_list);
  Error Inject(Error error, std::string_view call, const FullPath& p);
  bool InUse(const std::string& key, const Entry& entry) const;
  Error WriteBesideAndReplace(const FullPath& p, std::span<const std::uint8_t> bytes,
                              bool own_list);

  SimPlatform& sim_;
  std::map<std::string, Entry> entries_;  // key: upper-cased full path
  std::vector<std::string> denied_;       // upper-cased folder keys
  std::optional<std::uint64_t> free_bytes_;
  unsigned temp_counter_ = 0;
};

}  // namespace platform::sim
