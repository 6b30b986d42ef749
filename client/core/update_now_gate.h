// How often "Update now" may start a cycle in the service. Any local user
// may send the service its control, as fast as they can: each cycle asks
// the check pages (whose services ban an address that asks too often) and
// writes a log line, so the service takes at most one request a minute,
// whoever asks, and drops the others without a trace. Free of the system's
// headers, tested natively.
#pragma once

namespace qvr {

inline constexpr unsigned long long kUpdateNowSpacingMs = 60 * 1000;

class UpdateNowGate {
 public:
  // Whether a request at `now_ms` (a monotonic clock, such as
  // GetTickCount64) may start a cycle: the first one, or one at least
  // kUpdateNowSpacingMs after the last one let through. A request turned
  // away does not push the next chance further out.
  bool Admit(unsigned long long now_ms);

 private:
  bool admitted_any_ = false;
  unsigned long long last_ = 0;
};

}  // namespace qvr
