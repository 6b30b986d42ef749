// The uninstaller's copy hands its outcome back to the uninstaller that
// started it, which ends with it: whoever started the uninstaller (a package
// manager running the quiet uninstall, Programs and Features) waits for that
// process alone and learns from its exit code whether everything went.
//
// The uninstaller cannot just wait for the copy to end: the copy has to
// outlive it, because the system refuses to delete a program's file while the
// program runs (Windows and Wine alike), and the copy deletes the
// uninstaller's file last. So the copy sends its exit code down a pipe and
// only then waits for the uninstaller to end, while the uninstaller waits for
// the pipe and never for the copy's end: neither waits for the other to end
// first. A copy that ends without sending closes its end of the pipe all the
// same, so the uninstaller never waits for ever.
#pragma once

#include "platform/win32/owned.h"

namespace qvr {

// The uninstaller's exit code when the copy ended without a word.
inline constexpr int kNoExitCode = 2;

// A pipe whose reading end stays with the uninstaller and whose writing end
// is inheritable, for the copy alone.
bool MakeExitCodePipe(platform::win32::UniqueHandle& read, platform::win32::UniqueHandle& write);

// The copy's exit code once it is known, or kNoExitCode. The uninstaller must
// have closed its own writing end.
int AwaitExitCode(HANDLE read);

// In the copy: sends `code` on the pipe its command line names, and closes
// it. A copy started without one (or with a handle that is no pipe) sends
// nothing.
void SendExitCode(int argc, char** argv, int code);

}  // namespace qvr
