// TonarchST.exe: Tonarch in the standalone shell.
#include "products/tonarch/standalone/TonarchShell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return TonarchShellMain(instance, commandLine);
}
