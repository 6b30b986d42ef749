// "-uninstall": removes what an install put in place, then says what it did.
//
// A running program cannot delete its own file, nor therefore its folder. So
// after the confirmation the installed program copies itself into a new
// private folder below the temporary folder, starts that copy with
// kUninstallCopySwitch and ends; the copy waits for it to end, removes the
// installation, the program and its folder included, and reports.
#pragma once

namespace qvr {

// Started with the parent's process handle and the install folder:
//   <copy> -uninstall-copy -parent <inherited handle> -folder "<folder>" [-quiet]
inline constexpr char kUninstallCopySwitch[] = "-uninstall-copy";

// With `quiet`, asks nothing and writes the report to standard output
// instead of showing it. Returns 0 when everything went (or the copy has
// taken the removal over), 1 when the user declined, 2 when some step failed.
int RunUninstall(bool quiet);

// The copy's part, from its command line. Returns 0 when everything went,
// 2 when some step failed or the install folder could not be confirmed.
int ContinueUninstallInCopy(int argc, char** argv);

}  // namespace qvr
