// Top-level window search and cross-process messages through user32.
#pragma once

#include "platform/platform.h"

namespace platform::win32 {

class Win32Windows : public WindowSystem {
 public:
  Handle FindTopLevel(std::string_view class_name, std::string_view caption) override;
  Error SendMessageWait(Handle window, std::uint32_t message, std::uintptr_t wparam,
                        std::intptr_t lparam, std::uint32_t timeout_ms,
                        std::intptr_t& result) override;
};

}  // namespace platform::win32
