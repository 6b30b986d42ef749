// The shell link object behind the platform's ShellLink and PersistFile.
#pragma once

#include "platform/win32/windows_api.h"
#include <objidl.h>
#include <shobjidl.h>

#include "platform/platform.h"
#include "platform/win32/owned.h"

namespace platform::win32 {

// Owns one IShellLinkA reference through UniqueCom, which is released when this object is
// destroyed.
class Win32ShellLink : public ShellLink {
 public:
  explicit Win32ShellLink(UniqueCom<IShellLinkA> link) : link_(std::move(link)) {}

  HResult SetPath(std::string_view path) override;
  HResult SetDescription(std::string_view text) override;
  HResult SetArguments(std::string_view args) override;
  HResult SetIconLocation(std::string_view path, int index) override;

  // Returns a borrowed pointer, valid only while this object lives; Win32Shell::QueryPersistFile
  // uses it to reach IPersistFile.
  IShellLinkA* get() const { return link_.Get(); }

 private:
  UniqueCom<IShellLinkA> link_;
};

// Holds its own IPersistFile reference, obtained from a link, and saves through it.
class Win32PersistFile : public PersistFile {
 public:
  explicit Win32PersistFile(UniqueCom<IPersistFile> file) : file_(std::move(file)) {}

  HResult Save(const char16_t* name, bool remember) override;

 private:
  UniqueCom<IPersistFile> file_;
};

}  // namespace platform::win32
