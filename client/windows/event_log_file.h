// Appending to an Events.log file, as every client process does. The service
// writes as the local system account into the program's folder: a link or a
// hard link planted there under the log's name must never make it write (or
// rename) some other file, so the log is opened without following a reparse
// point and checked by its handle before anything is written. The log is
// bounded (log_rotation.h).
#pragma once

#include <string_view>

namespace qvr {

// Appends `line` (whole, line end included) to the log at `path`. An existing
// entry there that is not a plain file with one name (a symbolic link, a
// junction, a hard link to another file) is removed, never followed, and the
// log created anew. A line that would carry the log past its bound first
// makes it `old_path` (replacing that) and goes to a new log. A log that
// cannot be written is skipped, never an error.
// Paths are wide, as the system takes them (wide_text.h's WidePath).
void AppendToEventLog(const wchar_t* path, const wchar_t* old_path, std::string_view line);

// Whether a log can be written at `path` (creating it, as above, when it is
// not there).
bool CanWriteEventLog(const wchar_t* path);

}  // namespace qvr
