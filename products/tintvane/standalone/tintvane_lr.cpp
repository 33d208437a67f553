// TintvaneLR.exe: Tintvane in the LR edition of the standalone shell, started
// with the paths of the images to edit; OK writes them back in place.
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/standalone/TintvaneShell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  gShellEdition = ShellEditionLR;
  SetShellProductHooks(TintvaneShellHooks());
  return ShellMain(instance, commandLine, TintvaneEntryPoints(), kTintvaneShellBindings);
}
