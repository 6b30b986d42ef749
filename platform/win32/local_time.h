// The system's local time as the clock's parts that the shared log-line
// formatter takes (common/log_line.h).
#pragma once

#include "platform/win32/windows_api.h"

#include "common/log_line.h"

namespace platform::win32 {

inline common::ClockTime ClockTimeOf(const SYSTEMTIME& t) {
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

inline common::ClockTime LocalClockTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return ClockTimeOf(now);
}

}  // namespace platform::win32
