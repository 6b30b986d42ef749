// Access tokens of the calling thread and process.
#pragma once

#include "platform/platform.h"

namespace platform::win32 {

class Win32Security : public Security {
 public:
  Error OpenThreadToken(UniqueToken& out) override;
  Error OpenProcessToken(UniqueToken& out) override;
  Error TokenGroups(Handle token, std::vector<std::string>& sids) override;
  Error TokenUser(Handle token, std::string& sid) override;
  Error CloseToken(Handle token) override;
};

}  // namespace platform::win32
