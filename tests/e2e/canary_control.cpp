// The canary test's control: a program without the DLL search restriction
// that imports the same known system DLLs as the installer and loads the
// DLLs named on its command line, as the installer's system DLLs do on its
// behalf. Run with no names, it shows what any such program loads at start;
// beside the canaries it must take them, or the test could not see a planted
// DLL being loaded. Prints one line per name.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 0) {
    // Never runs: it only makes the imports the installer has.
    (void)MessageBoxA(nullptr, "", "", 0);
    (void)GetStockObject(0);
    (void)RegCloseKey(nullptr);
    (void)ShellExecuteA(nullptr, nullptr, "", nullptr, nullptr, 0);
    (void)CoInitialize(nullptr);
  }
  for (int i = 1; i < argc; ++i) {
    HMODULE module = LoadLibraryA(argv[i]);
    char path[MAX_PATH] = "(not loaded)";
    if (module != nullptr) GetModuleFileNameA(module, path, MAX_PATH);
    std::printf("%s %s\n", argv[i], path);
  }
  return 0;
}
