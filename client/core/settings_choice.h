// Which settings a client process uses, decided from what the registry
// allows: one configuration per machine once the machine has one, read-only
// where this process may not change it, and who runs the update cycles for
// it. Free of the system's headers, so that the table of cases runs
// natively; settings.cpp feeds it from what the registry answered.
#pragma once

namespace qvr {

// What the registry answered for the settings key.
struct StoreFacts {
  bool machine_exists = false;    // below HKEY_LOCAL_MACHINE
  bool machine_writable = false;  // it opens for writing, or may be created there
  bool user_exists = false;       // below HKEY_CURRENT_USER
};

enum class Store { kMachine, kUser };

enum class CycleOwner {
  kThisProcess,         // the user's own settings: the window updates them
  kUnlessServiceRuns,   // the machine's, writable: the service when it runs, else the window
  kServiceOnly,         // the machine's, read-only: a cycle here could not keep its state
};

struct StoreChoice {
  Store store = Store::kUser;
  bool writable = true;
  CycleOwner cycles = CycleOwner::kThisProcess;

  // Changing the settings needs this program started with administrator
  // rights (the machine's settings, read-only here).
  bool ElevateToEdit() const { return store == Store::kMachine && !writable; }
};

StoreChoice ChooseStore(const StoreFacts& facts);

}  // namespace qvr
