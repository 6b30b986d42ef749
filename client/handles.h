// Owning wrappers for the few handle kinds the client holds; each closes
// its handle exactly once, and none can be copied.
#pragma once

#include <windows.h>

#include <utility>

namespace qvr {

template <typename Traits>
class Owned {
 public:
  using Handle = typename Traits::Handle;

  Owned() = default;
  explicit Owned(Handle value) : value_(value) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, Traits::Invalid())) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, Traits::Invalid());
    }
    return *this;
  }
  ~Owned() { reset(); }

  Handle get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Invalid(); }
  void reset() {
    if (*this) Traits::Close(std::exchange(value_, Traits::Invalid()));
  }

 private:
  Handle value_ = Traits::Invalid();
};

struct KernelTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::CloseHandle(h); }
};
// CreateFile signals failure with INVALID_HANDLE_VALUE, not null.
struct FileTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::CloseHandle(h); }
};
struct FindTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::FindClose(h); }
};
struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::RegCloseKey(h); }
};
struct ServiceTraits {
  using Handle = SC_HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::CloseServiceHandle(h); }
};

using KernelHandle = Owned<KernelTraits>;
using FileHandle = Owned<FileTraits>;
using FindHandle = Owned<FindTraits>;
using RegKey = Owned<RegKeyTraits>;
using ServiceHandle = Owned<ServiceTraits>;

}  // namespace qvr
