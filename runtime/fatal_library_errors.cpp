// For programs built without exceptions (-fno-exceptions): the standard
// library's failures (out of memory, a string past its maximum length, an
// index out of range) end the program, as an uncaught exception would, but
// without the exception and unwinding machinery, the threading library it
// locks with and the string-based exception classes it would pull in.
#include <cstdlib>
#include <new>

namespace {
[[noreturn]] void Fatal() noexcept { std::abort(); }
}  // namespace

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  Fatal();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

// Every thrower the library's headers declare, so that none of them brings
// in the library's own set (and a duplicate definition with it); the one
// for std::function lives with its exception class in the library, so
// programs built this way do not use std::function.
namespace std {
void __throw_bad_exception() { Fatal(); }
void __throw_bad_alloc() { Fatal(); }
void __throw_bad_array_new_length() { Fatal(); }
void __throw_bad_cast() { Fatal(); }
void __throw_bad_typeid() { Fatal(); }
void __throw_logic_error(const char*) { Fatal(); }
void __throw_domain_error(const char*) { Fatal(); }
void __throw_invalid_argument(const char*) { Fatal(); }
void __throw_length_error(const char*) { Fatal(); }
void __throw_out_of_range(const char*) { Fatal(); }
void __throw_out_of_range_fmt(const char*, ...) { Fatal(); }
void __throw_runtime_error(const char*) { Fatal(); }
void __throw_range_error(const char*) { Fatal(); }
void __throw_overflow_error(const char*) { Fatal(); }
void __throw_underflow_error(const char*) { Fatal(); }
void __throw_ios_failure(const char*) { Fatal(); }
void __throw_ios_failure(const char*, int) { Fatal(); }
void __throw_system_error(int) { Fatal(); }
void __throw_future_error(int) { Fatal(); }
}  // namespace std
