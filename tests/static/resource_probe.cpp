// A stand-in program that carries the installer's resources and nothing
// else, so that they are checked even in a tree where the installer itself
// does not build.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
