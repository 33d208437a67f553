// LumacraftST.exe: Lumacraft in the standalone shell.
#include <windows.h>

#include "host/standalone/ShellProduct.h"
#include "products/lumacraft/dialog/LumacraftImages.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return LumacraftShellMain(instance, commandLine, ShellEditionST);
}
