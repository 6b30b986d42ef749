// Reads a link file back through the shell's own link object, as Explorer
// would, for tests that check what a shortcut holds.
#pragma once

#include <objidl.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/owned.h"

namespace link_test {

struct LinkFields {
  std::string path, description, arguments, icon;
  int icon_index = -1;
};

// Loads a link file into a fresh link object; fails the test when it cannot.
// COM must be initialised on the calling thread.
inline LinkFields ReadLink(const std::string& file) {
  LinkFields f;
  platform::win32::UniqueCom<IShellLinkA> link;
  EXPECT_EQ(S_OK, ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IShellLinkA, reinterpret_cast<void**>(link.Put())));
  if (!link) return f;
  platform::win32::UniqueCom<IPersistFile> persist;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.Put())))) {
    const std::wstring wide(file.begin(), file.end());
    EXPECT_EQ(S_OK, persist->Load(wide.c_str(), STGM_READ)) << file;
  }
  char text[1024] = {};
  if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) f.path = text;
  if (SUCCEEDED(link->GetDescription(text, sizeof text))) f.description = text;
  if (SUCCEEDED(link->GetArguments(text, sizeof text))) f.arguments = text;
  if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &f.icon_index))) f.icon = text;
  return f;
}

}  // namespace link_test
