// HuelaveLR.exe: Huelave in the LR edition of the standalone shell, started
// with the paths of the images to edit; OK writes them back in place.
#include "products/huelave/standalone/HuelaveShell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return HuelaveShellMain(instance, commandLine, ShellEditionLR);
}
