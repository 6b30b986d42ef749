// Update now for the machine's settings while the service makes the updates.
// Any user may ask the service for a cycle (it takes one a minute at most),
// but lifting a stop the server caused (badauth, abuse) changes the
// machine's settings, which only an administrator may: a provider counts a
// series of refused requests as abuse of the administrator's account. A
// window without that right starts this program elevated for it.
#pragma once

namespace qvr {

// What the program started with kUpdateNowSwitch does: lifts the stop (this
// process has the right to) and asks the service for a cycle. 0 when the
// service took the request, 1 when it is not running or refused.
int RunElevatedUpdateNow();

}  // namespace qvr
