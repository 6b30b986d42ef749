// Simulated file system: drive letters, case-insensitive names, files and
// folders, files in use, a disk that can fill up and folders the user may
// not write to. Paths are made full the way Windows does it (relative to the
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
  Error DeleteFile(std::string_view path) override;
  Error WriteFile(std::string_view path, std::span<const std::uint8_t> bytes) override;

  // ---- what only tests do (tests/support/test_operations.h), with the same
  // rules, faults and journal as the calls above
  // The folder's access list: its own, else what its parent passes on.
  Error QueryAccess(std::string_view path, FolderAccess& access);
  Error RemoveDirectory(std::string_view path);
  Error ReadFile(std::string_view path, std::vector<std::uint8_t>& bytes);

  // ---- set-up and inspection for tests; no checks, no journal
  void AddDrive(char letter);
  // Creates every missing folder on the way.
  void SeedDirectory(std::string_view path);
  void SeedFile(std::string_view path, std::span<const std::uint8_t> bytes);
  void SeedFile(std::string_view path, std::string_view text);
  std::optional<std::vector<std::uint8_t>> Contents(std::string_view path) const;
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
    std::optional<FolderAccess> access;  // set: its own, not the parent's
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
  Error Inject(Error error, std::string_view call, const FullPath& p);
  bool InUse(const std::string& key, const Entry& entry) const;
  Error WriteBesideAndReplace(const FullPath& p, std::span<const std::uint8_t> bytes);

  SimPlatform& sim_;
  std::map<std::string, Entry> entries_;  // key: upper-cased full path
  std::vector<std::string> denied_;       // upper-cased folder keys
  std::optional<std::uint64_t> free_bytes_;
  unsigned temp_counter_ = 0;
};

}  // namespace platform::sim
