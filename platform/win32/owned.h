// Owners for native handles: a traits type and an alias per handle kind over
// the one owning template. The win32 layer, the client and the Windows-side
// tests all use these.
#pragma once

#include "platform/win32/windows_api.h"
#include <oleauto.h>
#include <winsvc.h>

#include "platform/unique_handle.h"

namespace platform::win32 {

// Kernel objects: files, tokens, processes, events. Some APIs report failure
// with INVALID_HANDLE_VALUE, others with NULL; neither is ever closed.
struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
using UniqueHandle = Unique<HANDLE, KernelHandleTraits>;

struct FindHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::FindClose(h); }
};
using UniqueFindHandle = Unique<HANDLE, FindHandleTraits>;

struct RegKeyHandleTraits {
  static HKEY Invalid() { return nullptr; }
  static bool IsValid(HKEY h) { return h != nullptr; }
  static void Close(HKEY h) { ::RegCloseKey(h); }
};
using UniqueHkey = Unique<HKEY, RegKeyHandleTraits>;

// SC_HANDLE; the service interface's opaque counterpart is
// platform::UniqueScHandle.
struct ServiceHandleTraits {
  static SC_HANDLE Invalid() { return nullptr; }
  static bool IsValid(SC_HANDLE h) { return h != nullptr; }
  static void Close(SC_HANDLE h) { ::CloseServiceHandle(h); }
};
using UniqueServiceHandle = Unique<SC_HANDLE, ServiceHandleTraits>;

// Memory the system allocated with LocalAlloc (ConvertSidToStringSid,
// FormatMessage).
template <class P>
struct LocalMemoryTraits {
  static P Invalid() { return nullptr; }
  static bool IsValid(P p) { return p != nullptr; }
  static void Close(P p) { ::LocalFree(reinterpret_cast<HLOCAL>(p)); }
};
template <class P>
using UniqueLocal = Unique<P, LocalMemoryTraits<P>>;

// Automation strings (SysAllocString).
struct BstrTraits {
  static BSTR Invalid() { return nullptr; }
  static bool IsValid(BSTR s) { return s != nullptr; }
  static void Close(BSTR s) { ::SysFreeString(s); }
};
using UniqueBstr = Unique<BSTR, BstrTraits>;

template <class I>
struct ComTraits {
  static I* Invalid() { return nullptr; }
  static bool IsValid(I* p) { return p != nullptr; }
  static void Close(I* p) { p->Release(); }
};
template <class I>
using UniqueCom = Unique<I*, ComTraits<I>>;

}  // namespace platform::win32
