// How an update cycle ended, as the window, the tray and "-once" see it.
#pragma once

namespace qvr {

// The exit codes of "-once", one per class of result.
enum class CycleResult : int {
  kDone = 0,             // updated, or nothing to update
  kSettingsMissing = 2,  // a setting is missing or unreadable
  kStopped = 3,          // a stopping answer; no updates until the settings change
  kServerTrouble = 4,    // dnserr, 911, an unknown answer, or "too often": backing off
  kNetworkError = 5,     // no answer from the check-IP or the update server
  kWaiting = 6,          // still inside a back-off: nothing was sent
  kLeftToService = 7,    // the service updates these settings (the machine's, which this
                         // process may only read, or the window's while the service runs)
};

}  // namespace qvr
