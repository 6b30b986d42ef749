// What the window and the tray say about the updates, judged from the
// settings, their state and how the last cycle ended. Free of the system's
// headers; the window only gathers the facts (the time, whether the service
// runs).
#pragma once

#include <cstdint>

#include "client/core/cycle_result.h"
#include "client/core/settings_values.h"

namespace qvr {

// A stopping answer for the settings as they are now.
bool IsStopped(const Settings& s);

// The server accepted the current address for the settings as they are (no
// current address known counts as the accepted one).
bool IsAccepted(const Settings& s);

// Trouble to show: failures counted, a wait still running at `now` (seconds
// since 1970), the service that alone makes the updates not running
// (`service_running` matters only then), or a last cycle that ended in
// trouble.
bool IsFailing(const Settings& s, CycleResult last, std::int64_t now, bool service_running);

}  // namespace qvr
