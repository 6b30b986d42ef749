// A test that asks the simulation for something the real system cannot do
// (say, an answer that a message box has no button for) is broken: it would
// pass here and prove nothing about Windows. The simulation reports such a
// request here. The test programs install a handler that fails the running
// test; without one the program stops.
#pragma once

#include <string>

namespace platform::sim {

using BrokenTestHandler = void (*)(const std::string& what);

// Returns the handler it replaces (null: none).
BrokenTestHandler SetBrokenTestHandler(BrokenTestHandler handler);
void ReportBrokenTest(const std::string& what);

}  // namespace platform::sim
