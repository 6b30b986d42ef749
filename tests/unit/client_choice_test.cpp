// The client's choices that need no system call: which settings a process
// uses (and whether it may change them, and who runs the cycles), and what
// the notification-area icon shows. The rows with a machine key that does
// not open for writing are the standard user's and the unelevated
// administrator's path, which Wine (where everybody is an administrator)
// never takes.
#include <gtest/gtest.h>

#include "client/core/settings_choice.h"
#include "client/core/tray_state.h"

namespace {

using qvr::ChooseStore;
using qvr::CycleOwner;
using qvr::Store;
using qvr::StoreFacts;
using qvr::TrayState;

TEST(ClientSettingsChoice, TheMachinesSettingsWinAndAreNeverDoubledByTheUsers) {
  struct Row {
    const char* who;
    StoreFacts facts;  // machine exists, machine writable, user exists
    Store store;
    bool writable;
    CycleOwner cycles;
    bool elevate;
  };
  const Row rows[] = {
      {"administrator (or the service), machine settings", {true, true, false},
       Store::kMachine, true, CycleOwner::kUnlessServiceRuns, false},
      {"administrator, an old user key beside the machine's", {true, true, true},
       Store::kMachine, true, CycleOwner::kUnlessServiceRuns, false},
      {"standard user, machine settings: shown read-only, the service updates",
       {true, false, false}, Store::kMachine, false, CycleOwner::kServiceOnly, true},
      {"standard user, an old user key beside the machine's: still the machine's",
       {true, false, true}, Store::kMachine, false, CycleOwner::kServiceOnly, true},
      {"standard user, no machine settings, own settings", {false, false, true},
       Store::kUser, true, CycleOwner::kThisProcess, false},
      {"standard user, nothing yet: starts the user's", {false, false, false},
       Store::kUser, true, CycleOwner::kThisProcess, false},
      {"administrator, nothing yet: starts the machine's", {false, true, false},
       Store::kMachine, true, CycleOwner::kUnlessServiceRuns, false},
      {"administrator with own settings and no machine key: keeps the user's",
       {false, true, true}, Store::kUser, true, CycleOwner::kThisProcess, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.who);
    const qvr::StoreChoice choice = ChooseStore(row.facts);
    EXPECT_EQ(choice.store, row.store);
    EXPECT_EQ(choice.writable, row.writable);
    EXPECT_EQ(choice.cycles, row.cycles);
    EXPECT_EQ(choice.ElevateToEdit(), row.elevate);
    // Whatever the facts, nothing is written where it cannot be.
    EXPECT_FALSE(choice.writable && choice.ElevateToEdit());
    EXPECT_TRUE(choice.store == Store::kMachine || !row.facts.machine_exists);
  }
}

TEST(ClientTrayState, AStopOutlastsCyclesAndTroubleOutranksAnOldSuccess) {
  struct Row {
    const char* what;
    qvr::TrayFacts facts;  // running, complete, stopped, failing, accepted
    TrayState state;
  };
  const Row rows[] = {
      {"accepted, idle", {false, true, false, false, true}, TrayState::kUpdated},
      {"accepted, a cycle running", {true, true, false, false, true}, TrayState::kWorking},
      {"nothing accepted yet", {false, true, false, false, false}, TrayState::kWorking},
      {"stopped by the server", {false, true, true, false, false}, TrayState::kStopped},
      {"stopped, a cycle running", {true, true, true, false, true}, TrayState::kStopped},
      {"settings missing", {false, false, false, false, false}, TrayState::kTrouble},
      {"settings missing, a cycle running", {true, false, false, false, false}, TrayState::kTrouble},
      {"backing off after an earlier success", {false, true, false, true, true}, TrayState::kTrouble},
      {"retrying while backing off", {true, true, false, true, true}, TrayState::kWorking},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(qvr::ChooseTrayState(row.facts), row.state);
  }
}

}  // namespace
