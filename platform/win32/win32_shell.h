// COM initialisation, program start (also as the desktop's user), the folder browser and the shell link
// object, through shell32 and ole32.
#pragma once

#include "platform/platform.h"

namespace platform::win32 {

class Win32Shell : public Shell {
 public:
  HResult InitializeCom() override;
  void UninitializeCom() override;
  std::intptr_t Execute(Handle owner, std::string_view verb, std::string_view file,
                        std::string_view parameters, std::string_view directory,
                        int show) override;
  std::uint32_t Exec(std::string_view command_line, int show) override;
  DesktopUserStartResult StartForDesktopUser(const DesktopUserStart& request) override;
  bool BrowseForFolder(const FolderBrowseRequest& request, std::string& chosen) override;
  HResult CreateShellLink(std::unique_ptr<ShellLink>& out) override;
  HResult QueryPersistFile(ShellLink& link, std::unique_ptr<PersistFile>& out) override;
};

}  // namespace platform::win32
