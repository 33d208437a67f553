// KeenforgeLR.exe: Keenforge in the LR edition of the standalone shell, started
// with the paths of the images to edit; OK writes them back in place.
#include "products/keenforge/standalone/KeenforgeShell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return KeenforgeShellMain(instance, commandLine, ShellEditionLR);
}
