// Says who started it: appends "<parent process id> <parent image name>" as
// one line to "started.txt" beside itself, and exits. A test copies it into
// a folder of its own, has it started, and reads the line back.
#include "platform/win32/owned.h"
#include <tlhelp32.h>

#include <cstdio>
#include <string>

int main() {
  using platform::win32::UniqueHandle;
  const DWORD self = ::GetCurrentProcessId();
  UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 2;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = ::Process32First(snapshot.Get(), &entry); more;
       more = ::Process32Next(snapshot.Get(), &entry))
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  std::string parent_image = "?";
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.Get(), &entry); more;
       more = ::Process32Next(snapshot.Get(), &entry))
    if (entry.th32ProcessID == parent) parent_image = entry.szExeFile;

  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string record(path);
  record = record.substr(0, record.find_last_of('\\')) + "\\started.txt";
  FILE* out = std::fopen(record.c_str(), "ab");
  if (out == nullptr) return 3;
  std::fprintf(out, "%lu %s\n", static_cast<unsigned long>(parent), parent_image.c_str());
  std::fclose(out);
  return 0;
}
