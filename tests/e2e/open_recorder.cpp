// Stands in for the program Windows opens documents with: appends the path it
// was asked to open to "opened.txt" beside itself, so a test can see what the
// installer opened without opening anything.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string log(self);
  log = log.substr(0, log.find_last_of('\\')) + "\\opened.txt";
  if (FILE* f = std::fopen(log.c_str(), "ab")) {
    std::fprintf(f, "%s\n", argc > 1 ? argv[1] : "");
    std::fclose(f);
  }
  return 0;
}
