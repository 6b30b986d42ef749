// Move-only owners for the native handles the win32 layer holds internally:
// one template, one traits type and one alias per handle kind. A value the
// traits call invalid is "nothing owned" and is never closed.
#pragma once

#include "platform/win32/windows_api.h"
#include <winsvc.h>

#include <type_traits>
#include <utility>

namespace platform::win32 {

template <class T, class Traits>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T value) : value_(value) {}
  ~Owned() { Reset(); }

  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : value_(other.Release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  T Get() const { return value_; }
  explicit operator bool() const { return Traits::IsValid(value_); }
  T Release() { return std::exchange(value_, Traits::Invalid()); }
  void Reset(T value = Traits::Invalid()) {
    T old = std::exchange(value_, value);
    if (Traits::IsValid(old)) Traits::Close(old);
  }
  // For APIs that fill an out-parameter: frees what is held first.
  T* Put() {
    Reset();
    return &value_;
  }
  // Member access for COM interface pointers.
  T operator->() const
    requires std::is_class_v<std::remove_pointer_t<T>>
  {
    return value_;
  }

 private:
  T value_ = Traits::Invalid();
};

// Kernel objects: files, tokens, processes, events. Some APIs report failure
// with INVALID_HANDLE_VALUE, others with NULL; neither is ever closed.
struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
using OwnedHandle = Owned<HANDLE, KernelHandleTraits>;

struct FindHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::FindClose(h); }
};
using OwnedFindHandle = Owned<HANDLE, FindHandleTraits>;

struct RegKeyHandleTraits {
  static HKEY Invalid() { return nullptr; }
  static bool IsValid(HKEY h) { return h != nullptr; }
  static void Close(HKEY h) { ::RegCloseKey(h); }
};
using OwnedHkey = Owned<HKEY, RegKeyHandleTraits>;

struct ScHandleTraitsNative {
  static SC_HANDLE Invalid() { return nullptr; }
  static bool IsValid(SC_HANDLE h) { return h != nullptr; }
  static void Close(SC_HANDLE h) { ::CloseServiceHandle(h); }
};
using OwnedScHandle = Owned<SC_HANDLE, ScHandleTraitsNative>;

// Memory the system allocated with LocalAlloc (ConvertSidToStringSid,
// FormatMessage).
template <class P>
struct LocalMemoryTraits {
  static P Invalid() { return nullptr; }
  static bool IsValid(P p) { return p != nullptr; }
  static void Close(P p) { ::LocalFree(reinterpret_cast<HLOCAL>(p)); }
};
template <class P>
using OwnedLocal = Owned<P, LocalMemoryTraits<P>>;

template <class I>
struct ComTraits {
  static I* Invalid() { return nullptr; }
  static bool IsValid(I* p) { return p != nullptr; }
  static void Close(I* p) { p->Release(); }
};
template <class I>
using ComPtr = Owned<I*, ComTraits<I>>;

}  // namespace platform::win32
