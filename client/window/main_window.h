// The interactive client: one top-level window of class "TQVR" captioned
// "Orvex QVR <version>", closed by the installer's shutdown message.
#pragma once

#include <windows.h>

namespace qvr {

// Shows the window and runs the message loop; returns the exit code.
int RunInteractive(HINSTANCE instance);

}  // namespace qvr
