// Stands in for the program Windows opens documents with: appends the path it
// was asked to open to "opened.txt" beside itself, so a test can see what the
// installer opened without opening anything, and the name of the program
// that started it to "opened_by.txt".
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/parent_process.h"

namespace {

void Append(const std::string& path, const std::string& line) {
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self);
  folder = folder.substr(0, folder.find_last_of('\\'));
  Append(folder + "\\opened.txt", argc > 1 ? argv[1] : "");
  Append(folder + "\\opened_by.txt", test_support::ParentOf(GetCurrentProcessId()).image);
  return 0;
}
