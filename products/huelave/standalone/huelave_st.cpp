// HuelaveST.exe: Huelave in the standalone shell.
#include "products/huelave/standalone/HuelaveShell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return HuelaveShellMain(instance, commandLine, ShellEditionST);
}
