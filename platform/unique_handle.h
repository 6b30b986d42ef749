// One move-only owner for every handle kind: the opaque handles of the
// platform interfaces, the native handles inside platform/win32, and the
// client's own. Traits say which value means "nothing owned" (never closed)
// and how to close the others; one alias per handle kind.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/types.h"

namespace platform {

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

// The interfaces' opaque handles: zero is "no handle"; `CloseTraits`
// supplies Close().
template <class CloseTraits>
struct OpaqueHandleTraits {
  static Handle Invalid() { return 0; }
  static bool IsValid(Handle h) { return h != 0; }
  static void Close(Handle h) { CloseTraits::Close(h); }
};
template <class CloseTraits>
using UniqueHandle = Owned<Handle, OpaqueHandleTraits<CloseTraits>>;

}  // namespace platform
