// What the window asks of the client's service: whether it runs, and an
// update now. The service's default access lets an interactive user query it
// and send it controls of its own, so neither needs administrator rights.
#pragma once

namespace qvr {

// The service's own control: clear a stop the server caused and run a
// cycle now (user-defined controls are 128 to 255).
inline constexpr unsigned long kUpdateNowControl = 128;

bool ServiceRunning();

// Sends kUpdateNowControl; false when the service is not there, not running
// or refuses.
bool AskServiceToUpdateNow();

}  // namespace qvr
