// What the window asks of the client's service: whether it runs, and an
// update now. The service's default access lets an interactive user query it
// and send it controls of its own, so neither needs administrator rights.
#pragma once

namespace qvr {

// The service's own control: run a cycle now, at most one a minute
// (user-defined controls are 128 to 255). Any user may send it, so it lifts
// no stop the server caused: that is an administrator's change of the
// machine's settings, made before asking.
inline constexpr unsigned long kUpdateNowControl = 128;

bool ServiceRunning();

// Sends kUpdateNowControl; false when the service is not there, not running
// or refuses.
bool AskServiceToUpdateNow();

}  // namespace qvr
