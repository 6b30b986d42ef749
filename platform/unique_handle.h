// One move-only owner for every handle kind: the opaque handles of the
// platform interfaces, the native handles inside platform/win32, and the
// client's own. Traits say which value means "nothing owned" (never closed)
// and how to close the others; one alias per handle kind, each named
// Unique<Kind>.
//
// Traits may carry state: an owner of an interface's opaque handle keeps the
// interface that opened it and closes through that, never through whatever
// happens to be current when the owner dies. Stateless traits (the native
// handles) cost nothing and let an owner be made from the value alone.
#pragma once

#include <type_traits>
#include <utility>

namespace platform {

template <class T, class Traits>
class Unique {
 public:
  Unique() = default;
  explicit Unique(T value)
    requires std::is_empty_v<Traits>
      : value_(value) {}
  Unique(T value, Traits traits) : value_(value), traits_(traits) {}
  ~Unique() { Reset(); }

  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : value_(other.Release()), traits_(other.traits_) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) Reset(other.Release(), other.traits_);
    return *this;
  }

  T Get() const { return value_; }
  explicit operator bool() const { return Traits::IsValid(value_); }
  T Release() { return std::exchange(value_, Traits::Invalid()); }
  void Reset() { Reset(Traits::Invalid(), traits_); }
  void Reset(T value)
    requires std::is_empty_v<Traits>
  {
    Reset(value, Traits());
  }
  // Closes what is held (through the traits it came with) and takes `value`.
  void Reset(T value, Traits traits) {
    const T old = std::exchange(value_, value);
    const Traits closer = std::exchange(traits_, traits);
    if (Traits::IsValid(old)) closer.Close(old);
  }
  // For APIs that fill an out-parameter: frees what is held first.
  T* Put()
    requires std::is_empty_v<Traits>
  {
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
  [[no_unique_address]] Traits traits_{};
};

}  // namespace platform
