// "-uninstall": removes what an install put in place, then says what it did.
#pragma once

namespace qvr {

// With `quiet`, asks nothing and writes the report to standard output
// instead of showing it. Returns 0 when everything went, 1 when the user
// declined, 2 when some step failed.
int RunUninstall(bool quiet);

}  // namespace qvr
