// Starting a program or opening a document for the person at the desktop.
//
// A program started from an elevated process (an installer) inherits its
// administrator rights: a tray program would run elevated in the user's
// session, and a document would open in a viewer running with those rights.
// The desktop's shell runs as the logged-on user, unelevated; asked through
// its automation object to start a file, it starts it as that user. Where
// that shell cannot be reached (a service session, no desktop window, a
// system without it) or it answers that it could not start the file, the
// file is started from this process, as it always was. A process that is
// not elevated is the user's own and starts the file itself.
//
// The decision is made here, once for both implementations; each supplies
// whether the process is elevated and the call into the desktop's shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

class Shell;

struct DesktopUserStart {
  enum class Kind {
    kProgram,   // started with WinExec when started from this process
    kDocument,  // opened with ShellExecute and `verb`
  };
  Kind kind = Kind::kProgram;
  std::string file;  // a path, not quoted
  std::string verb;  // a document's verb ("Open"); a program takes its default
  int show = kSwShowNormal;
};

enum class StartRoute {
  kDesktopShell,     // the desktop's shell started it, as the logged-on user
  kNotElevated,      // started from this process, which is not elevated
  kNoDesktopShell,   // elevated, no desktop shell to ask: started from this process
  kShellRefused,     // the desktop's shell could not: started from this process
  kShellAnswerLost,  // the request reached the desktop's shell, its answer was
                     // lost: it may have started, so it is not started again
};

struct DesktopUserStartResult {
  StartRoute route = StartRoute::kNotElevated;
  // What the desktop's shell answered, or why it could not be reached
  // (kOk when it started the file or was not asked).
  HResult shell_result = hr::kOk;
  // The start from this process: 0, or WinExec's or ShellExecute's failure
  // value (below 32, an error code). 0 when it was not started from here.
  Error error = err::kSuccess;

  bool StartedHere() const {
    return route == StartRoute::kNotElevated || route == StartRoute::kNoDesktopShell ||
           route == StartRoute::kShellRefused;
  }
};

// What a call into the desktop's shell came back with.
struct DesktopShellAnswer {
  // The request was handed to the shell's ShellExecute; false when the way
  // to it failed first (no shell windows object, no desktop, no view).
  bool reached = false;
  HResult result = hr::kFail;  // its answer (S_OK = started), or the failure on the way
};

// Whether a failed call may still have been carried out by the process it
// was sent to: the failure came from the COM channel (the answer was lost,
// the server went away), not from the shell's own refusal. The few channel
// failures that say the call was never delivered do not count.
bool ShellCallMayHaveRun(HResult result);

using DesktopShellCall = std::function<DesktopShellAnswer(const DesktopUserStart& request)>;

// The decision: through the desktop's shell when `elevated`, else, or when
// that shell cannot be reached or refuses, from this process through
// `shell`'s Exec (a program, quoted) or Execute (a document). Started at
// most once either way.
DesktopUserStartResult StartForDesktopUser(const DesktopUserStart& request, bool elevated,
                                           const DesktopShellCall& through_desktop_shell,
                                           Shell& shell);

}  // namespace platform
