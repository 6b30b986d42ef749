// One move-only owner for every handle kind. Traits supply Close(); a zero
// value is "no handle" and is never closed.
#pragma once

#include <utility>

#include "platform/types.h"

namespace platform {

template <class Traits>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : h_(h) {}
  ~UniqueHandle() { Reset(); }

  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }

  Handle Get() const { return h_; }
  explicit operator bool() const { return h_ != 0; }
  Handle Release() { return std::exchange(h_, 0); }
  void Reset(Handle h = 0) {
    Handle old = std::exchange(h_, h);
    if (old != 0) Traits::Close(old);
  }

 private:
  Handle h_ = 0;
};

}  // namespace platform
