#include "client/core/settings_choice.h"

namespace qvr {

StoreChoice ChooseStore(const StoreFacts& facts) {
  // The machine's settings win wherever they exist: a user's key beside them
  // would be a second configuration updating the same host names, and the
  // two would take turns at getting "nochg" from the server.
  if (facts.machine_exists) {
    if (facts.machine_writable) return {Store::kMachine, true, CycleOwner::kUnlessServiceRuns};
    return {Store::kMachine, false, CycleOwner::kServiceOnly};
  }
  // No machine configuration: the user's settings, or new ones where this
  // process may create them (an administrator starts the machine's).
  if (facts.user_exists || !facts.machine_writable) {
    return {Store::kUser, true, CycleOwner::kThisProcess};
  }
  return {Store::kMachine, true, CycleOwner::kUnlessServiceRuns};
}

}  // namespace qvr
