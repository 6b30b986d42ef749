// The client's event log, "Events.log": one line per event,
// "YYYY-MM-DD HH:MM:SS <event>" in local time. Beside the executable where
// this process may write there (the service, an administrator's window), as
// the installer expects; else the user's own, below the user's local
// application data, so that a window without rights still logs. The window
// and the service may append at the same time. Every log is bounded: at
// 1 MiB it becomes "Events.old.log" beside it (event_log_file.h).
#pragma once

#include <string>

namespace qvr {

// Appends one line; a log that cannot be written is skipped, never an error.
void LogEvent(const char* event);

// The log this process writes (chosen at its first use, then kept).
std::string EventLogPath();

}  // namespace qvr
