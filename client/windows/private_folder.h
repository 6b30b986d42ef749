// A new folder of this process's own, made and opened in one step, so that
// nobody can swap another folder in between: a folder below the temporary
// folder can be renamed by any process of the same user (they may delete
// the temporary folder's children), and a program started from it with
// more rights than theirs must be the one put there.
#pragma once

#include <string>

#include "platform/win32/owned.h"

namespace qvr {

struct HeldFolder {
  std::wstring path;  // without trailing backslash
  // Shares reading and writing, never deletion: while it is open, nobody
  // can rename or remove the folder, or a folder above it.
  platform::win32::UniqueHandle handle;
};

// Makes a folder named `prefix` and a random name below `parent` (a full
// path) that nobody but the system and this process's owner may change.
// `inheritable`: processes this one starts with inherited handles hold it
// too. False, and nothing made, when it cannot.
bool MakeHeldFolder(const std::wstring& parent, const wchar_t* prefix, bool inheritable,
                    HeldFolder& made);

}  // namespace qvr
