// The version text of the client program being built. Each program defines
// it in a unit generated from client_version.cpp.in, so that the window and
// the update cycle, built once for every program, show and send that
// program's own version.
#pragma once

namespace qvr {
extern const char kClientVersion[];
}
