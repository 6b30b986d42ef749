// Owning wrappers for the few handle kinds the client holds; each closes
// its handle exactly once, and none can be copied.
#pragma once

#include <windows.h>

#include <utility>

namespace qvr {

template <typename T, auto Close, T Invalid>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T value) : value_(value) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, Invalid)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, Invalid);
    }
    return *this;
  }
  ~Owned() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != Invalid; }
  void reset() {
    if (value_ != Invalid) Close(std::exchange(value_, Invalid));
  }

 private:
  T value_ = Invalid;
};

inline void CloseKernelHandle(HANDLE h) { ::CloseHandle(h); }
inline void CloseRegKey(HKEY h) { ::RegCloseKey(h); }
inline void CloseService(SC_HANDLE h) { ::CloseServiceHandle(h); }

// CreateFile signals failure with INVALID_HANDLE_VALUE, most other calls with null.
using FileHandle = Owned<HANDLE, CloseKernelHandle, INVALID_HANDLE_VALUE>;
using KernelHandle = Owned<HANDLE, CloseKernelHandle, nullptr>;
using RegKey = Owned<HKEY, CloseRegKey, nullptr>;
using ServiceHandle = Owned<SC_HANDLE, CloseService, nullptr>;

}  // namespace qvr
