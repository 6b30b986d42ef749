// Every unit test runs on the simulation: one that asks it for something
// Windows cannot do fails (platform/sim/broken_test.h).
#include "tests/support/sim_broken_test.h"
