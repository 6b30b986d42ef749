// "-uninstall": removes what an install put in place, then says what it did.
//
// A running program cannot delete its own file, nor therefore its folder. So
// after the confirmation the installed program copies itself into a new
// private folder below the temporary folder, starts that copy with
// kUninstallCopySwitch (client/contract.h) and waits for its outcome; the copy removes the
// installation, moves the running program's file out of its folder (a
// running program's file can be renamed, not deleted) so that the folder
// goes too, reports, and hands its exit code back (copy_exit_code.h).
#pragma once

namespace qvr {

// With `quiet`, asks nothing and writes the report to standard output
// instead of showing it. Returns once the removal is over: 0 when everything
// went (a file held open by another program goes at the next restart), 1
// when the user declined, 2 when some step failed or the copy ended without
// saying how it went.
int RunUninstall(bool quiet);

// The copy's part, from its command line. Returns 0 when everything went,
// 2 when some step failed or the install folder could not be confirmed.
int ContinueUninstallInCopy(int argc, char** argv);

}  // namespace qvr
