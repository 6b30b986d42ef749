// Says who started it: appends "<parent process id> <parent image name>" as
// one line to "started.txt" beside itself, and exits. A test copies it into
// a folder of its own, has it started, and reads the line back.
#include <cstdio>
#include <string>

#include "tests/support/parent_process.h"

int main() {
  const test_support::ParentProcess parent = test_support::ParentOf(::GetCurrentProcessId());
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string record(path);
  record = record.substr(0, record.find_last_of('\\')) + "\\started.txt";
  FILE* out = std::fopen(record.c_str(), "ab");
  if (out == nullptr) return 3;
  std::fprintf(out, "%lu %s\n", static_cast<unsigned long>(parent.id), parent.image.c_str());
  std::fclose(out);
  return 0;
}
