// The one way code of ours includes <windows.h>: with the A/W name macros
// that clash with our member names removed (call the A functions by name).
#pragma once

#include <windows.h>

#include "platform/win_macro_guard.h"
