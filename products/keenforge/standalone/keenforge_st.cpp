// KeenforgeST.exe: Keenforge in the standalone shell.
#include "products/keenforge/standalone/KeenforgeShell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return KeenforgeShellMain(instance, commandLine, ShellEditionST);
}
