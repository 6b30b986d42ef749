// The client's event log, "Events.log" beside the executable: one line per
// event, "YYYY-MM-DD HH:MM:SS <event>" in local time. The interactive client
// and the service may append at the same time.
#pragma once

namespace qvr {

// Appends one line; a log that cannot be written (a read-only install
// folder) is skipped, never an error.
void LogEvent(const char* event);

}  // namespace qvr
