// The run's log (/LOG=<file>): one plain line for each thing the installer
// found, did, or was refused, written as the run goes, so that a log read
// after a crash or a kill still says how far it got. Without a sink (no
// /LOG) nothing is kept. Never give it a password.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace toolkit {

using LogSink = std::function<void(std::string_view line)>;

// Where lines go from now on; an empty sink ends the log.
void SetLogSink(LogSink sink);
bool Logging();
void Log(std::string_view line);
// `what`, then the system's code and text: "what: System Error.  Code: 5.
// Access is denied" on one line.
void LogError(std::string_view what, platform::Error code);

}  // namespace toolkit
