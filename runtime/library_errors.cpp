// The standard library's throwers, for the shipped programs that keep
// exceptions. The library's own set throws the logic_error and runtime_error
// families, whose message type is a second, reference-counted string
// implementation that brings the library's random-device and string
// instantiations along (about 80 KB in the x86 installer). Here the same
// failures throw plain exceptions with the same message, caught like any
// other by the dispatch point (as std::exception); nothing in our code
// catches the library's specific types. Allocation and cast failures keep
// their standard types, which cost nothing extra (and std::function's
// thrower comes with its exception class from the library).
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* message) noexcept : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;  // the library passes string literals
};

}  // namespace

namespace std {
void __throw_bad_exception() { throw std::bad_exception(); }
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_bad_cast() { throw std::bad_cast(); }
void __throw_bad_typeid() { throw std::bad_typeid(); }
void __throw_logic_error(const char* what) { throw LibraryError(what); }
void __throw_domain_error(const char* what) { throw LibraryError(what); }
void __throw_invalid_argument(const char* what) { throw LibraryError(what); }
void __throw_length_error(const char* what) { throw LibraryError(what); }
void __throw_out_of_range(const char* what) { throw LibraryError(what); }
// The format's values are not filled in: the text still names the call.
void __throw_out_of_range_fmt(const char* format, ...) { throw LibraryError(format); }
void __throw_runtime_error(const char* what) { throw LibraryError(what); }
void __throw_range_error(const char* what) { throw LibraryError(what); }
void __throw_overflow_error(const char* what) { throw LibraryError(what); }
void __throw_underflow_error(const char* what) { throw LibraryError(what); }
void __throw_ios_failure(const char* what) { throw LibraryError(what); }
void __throw_ios_failure(const char* what, int) { throw LibraryError(what); }
void __throw_system_error(int) { throw LibraryError("system error"); }
void __throw_future_error(int) { throw LibraryError("future error"); }
}  // namespace std
