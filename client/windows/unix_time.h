// The system clock as seconds since 1970 (UTC), the unit the client's
// stored state and its rules use.
#pragma once

#include <windows.h>

#include <cstdint>

namespace qvr {

inline std::int64_t UnixNow() {
  FILETIME ft{};
  ::GetSystemTimeAsFileTime(&ft);
  const unsigned long long ticks =
      (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>((ticks - 116444736000000000ull) / 10000000ull);
}

}  // namespace qvr
