#include "client/core/tray_state.h"

namespace qvr {

TrayState ChooseTrayState(const TrayFacts& facts) {
  // A stop outlasts any cycle (each one only meets it again) until the user
  // acts, so it is what the icon keeps saying.
  if (facts.stopped) return TrayState::kStopped;
  if (!facts.settings_complete) return TrayState::kTrouble;
  if (facts.cycle_running) return TrayState::kWorking;
  if (facts.failing) return TrayState::kTrouble;
  return facts.accepted ? TrayState::kUpdated : TrayState::kWorking;
}

}  // namespace qvr
