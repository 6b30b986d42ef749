// The window classes of our own containers. Standard controls use the
// system's classes; only the form, the page control and its pages need ours.
#pragma once

#include "platform/win32/windows_api.h"

namespace platform::win32 {

inline constexpr const char* kFormClass = "QvrForm";
inline constexpr const char* kPageControlClass = "QvrPageControl";
inline constexpr const char* kPageClass = "QvrPage";

// Registers the three classes with `proc` (once per process) and sets up the
// common controls. False when a class could not be registered.
bool RegisterUiClasses(WNDPROC proc);

}  // namespace platform::win32
