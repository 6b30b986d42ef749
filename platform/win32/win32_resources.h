// Resources of the running executable.
#pragma once

#include "platform/platform.h"

namespace platform::win32 {

class Win32Resources : public Resources {
 public:
  Error Find(std::string_view name, std::string_view type,
             std::span<const std::uint8_t>& bytes) override;
};

}  // namespace platform::win32
