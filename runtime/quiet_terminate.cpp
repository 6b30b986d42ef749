// The terminate handler of the shipped programs. The library's default one
// prints the type of the uncaught exception to standard error, which a GUI
// program does not have, and to name that type it carries the whole C++
// demangler (tens of kilobytes). Ending the same way without the message
// keeps what the user sees, and the size.
#include <cstdlib>

namespace __gnu_cxx {
// Also the handler that std::set_terminate(nullptr) restores.
[[noreturn]] void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace __cxxabiv1 {
extern void (*__terminate_handler)();
void (*__terminate_handler)() = __gnu_cxx::__verbose_terminate_handler;
}  // namespace __cxxabiv1
