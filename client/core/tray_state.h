// What the notification-area icon shows, from what the window knows about
// the updates. Free of the system's headers, tested natively.
#pragma once

namespace qvr {

enum class TrayState {
  kUpdated,  // the server has the current address
  kWorking,  // a cycle is running, or none has finished yet
  kStopped,  // the server refused the settings or the account: no more tries
  kTrouble,  // settings missing, no answer, or backing off
};

struct TrayFacts {
  bool cycle_running = false;
  bool settings_complete = false;
  // A stopping answer for the settings as they are now.
  bool stopped = false;
  // A wait after a failure, or the last cycle found trouble (a password that
  // cannot be read, no answer).
  bool failing = false;
  // The server accepted the current address for the settings as they are.
  bool accepted = false;
};

TrayState ChooseTrayState(const TrayFacts& facts);

}  // namespace qvr
