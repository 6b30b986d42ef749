// How large the client's Events.log may grow. Every client process writes it
// (the service, the window, "-once"), and the service writes as the system
// beside the program, on the system drive: without a bound, anything that
// makes the client log (a user asking for updates, a server that keeps
// failing) could fill the drive. At the bound the log becomes
// Events.old.log, replacing an older one, and a new log starts; so at most
// twice the bound is kept. Free of the system's headers, tested natively.
#pragma once

#include <cstdint>

namespace qvr {

inline constexpr std::uint64_t kMaxEventLogBytes = 1024 * 1024;

// Whether a line of `line_bytes` goes to a new log rather than the end of
// one that holds `log_bytes`: when it would carry the log past the bound. An
// empty log takes any line.
bool StartsNewLog(std::uint64_t log_bytes, std::uint64_t line_bytes);

}  // namespace qvr
