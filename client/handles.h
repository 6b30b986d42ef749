// Owners for the few handle kinds the client holds, over the project's one
// owning template: each closes its handle exactly once, none can be copied.
#pragma once

#include <windows.h>

#include "platform/unique_handle.h"

namespace qvr {

struct KernelTraits {
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE h) { return h != Invalid(); }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
// CreateFile signals failure with INVALID_HANDLE_VALUE, not null.
struct FileTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != Invalid(); }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct FindTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != Invalid(); }
  static void Close(HANDLE h) { ::FindClose(h); }
};
struct RegKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static bool IsValid(HKEY h) { return h != Invalid(); }
  static void Close(HKEY h) { ::RegCloseKey(h); }
};
struct ServiceTraits {
  static SC_HANDLE Invalid() { return nullptr; }
  static bool IsValid(SC_HANDLE h) { return h != Invalid(); }
  static void Close(SC_HANDLE h) { ::CloseServiceHandle(h); }
};

using KernelHandle = platform::Owned<HANDLE, KernelTraits>;
using FileHandle = platform::Owned<HANDLE, FileTraits>;
using FindHandle = platform::Owned<HANDLE, FindTraits>;
using RegKey = platform::Owned<HKEY, RegKeyTraits>;
using ServiceHandle = platform::Owned<SC_HANDLE, ServiceTraits>;

}  // namespace qvr
