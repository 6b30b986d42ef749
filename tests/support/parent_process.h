// Which process started a process: its parent's id and image name, from a
// snapshot of the running processes. Tests tell by it whether a program was
// started by the installer itself or by the desktop's shell.
#pragma once

#include "platform/win32/owned.h"
#include <tlhelp32.h>

#include <string>

namespace test_support {

struct ParentProcess {
  DWORD id = 0;       // 0 when `process` was not found
  std::string image;  // the file name alone ("explorer.exe"); empty when gone
};

inline ParentProcess ParentOf(DWORD process) {
  ParentProcess parent;
  const platform::win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return parent;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.Get(), &entry); more;
       more = ::Process32Next(snapshot.Get(), &entry))
    if (entry.th32ProcessID == process) parent.id = entry.th32ParentProcessID;
  if (parent.id == 0) return parent;
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.Get(), &entry); more;
       more = ::Process32Next(snapshot.Get(), &entry))
    if (entry.th32ProcessID == parent.id) parent.image = entry.szExeFile;
  return parent;
}

}  // namespace test_support
