// LumacraftLR.exe: Lumacraft in the LR edition of the standalone shell, started
// with the paths of the images to edit; OK writes them back in place.
#include <windows.h>

#include "host/standalone/ShellProduct.h"
#include "products/lumacraft/dialog/LumacraftImages.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return LumacraftShellMain(instance, commandLine, ShellEditionLR);
}
