// The window classes of our own containers. Standard controls use the
// system's classes; only the form, the page control and its pages need ours.
#pragma once

#include "platform/win32/windows_api.h"

namespace platform::win32 {

inline constexpr const char* kFormClass = "QvrForm";
inline constexpr const char* kPageControlClass = "QvrPageControl";
inline constexpr const char* kPageClass = "QvrPage";
// The hidden application window that owns the forms and the task-bar button.
inline constexpr const char* kApplicationClass = "QvrApplication";

// Registers the three classes with `proc` (once per process) and sets up the
// common controls. False when a class could not be registered.
bool RegisterUiClasses(WNDPROC proc);
// Registers the application window's class with `proc` (once per process).
bool RegisterApplicationClass(WNDPROC proc);

}  // namespace platform::win32
