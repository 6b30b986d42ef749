// Links as a user could plant them, made where Wine 8 can. It makes no link
// of Windows' own: CreateSymbolicLinkW reports success and makes nothing,
// FSCTL_SET_REPARSE_POINT (a junction) fails with 50. A link made on the
// host side inside a Wine drive shows to Windows code: one to a folder as a
// reparse point by its path (GetFileAttributesW), one to a file as that
// file; a handle opened on either, even with FILE_FLAG_OPEN_REPARSE_POINT,
// is on what it points to (GetFinalPathNameByHandleW gives that path).
// Wine's DeleteFile, RemoveDirectory and delete-by-handle remove what a
// host link points to, never the link: such a link goes on the host side.
// CreateHardLinkW works, and nNumberOfLinks counts the names.
#pragma once

#include <windows.h>

#include <string>

#include "client_support.h"

namespace host_links {

// The host's name of a Windows path (Wine's own export); empty elsewhere.
inline std::string UnixName(const std::wstring& path) {
  using Call = char*(CDECL*)(const wchar_t*);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto call = reinterpret_cast<Call>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
  char* name = call ? call(path.c_str()) : nullptr;
  if (!name) return {};
  std::string unix_name = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return unix_name;
}

// Runs a line of Python on the host with `first` and `second` (host
// paths), then waits for it to be done: Wine returns at once from starting
// a host program, so the line leaves a mark that this waits for.
inline bool RunOnHost(const std::string& code, const std::string& first,
                      const std::string& second) {
  const std::wstring mark = std::wstring(L"C:\\qvr-host-mark-") +
                            std::to_wstring(::GetCurrentProcessId()) + L".done";
  ::DeleteFileW(mark.c_str());
  const std::string unix_mark = UnixName(mark);
  if (unix_mark.empty() || first.empty() || second.empty()) return false;
  client_test::Process run(client_test::FromBuild(QVR_TEST_PYTHON) +
                           " -c \"import os,sys; a=sys.argv; " + code +
                           "; open(a[3],'w').close()\" \"" + first + "\" \"" + second + "\" \"" +
                           unix_mark + "\"");
  // Under the x86 emulator the interpreter alone takes seconds to start.
  for (int waited = 0; waited < 60000; waited += 20) {
    if (::GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES) {
      ::DeleteFileW(mark.c_str());
      return true;
    }
    ::Sleep(20);
  }
  return false;
}

// A link at `link` to `target` (which need not exist).
inline bool PlantLink(const std::wstring& target, const std::wstring& link) {
  return RunOnHost("os.symlink(a[1],a[2])", UnixName(target), UnixName(link));
}

// The link itself, never what it points to.
inline bool RemoveLink(const std::wstring& link) {
  return RunOnHost("os.unlink(a[2]) if os.path.islink(a[2]) else None", "-", UnixName(link));
}

}  // namespace host_links
