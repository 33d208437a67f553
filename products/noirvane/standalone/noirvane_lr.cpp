// NoirvaneLR.exe: Noirvane in the LR edition of the standalone shell, started
// with the paths of the images to edit; OK writes them back in place.
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/standalone/NoirvaneShell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  gShellEdition = ShellEditionLR;
  SetShellProductHooks(NoirvaneShellHooks());
  return ShellMain(instance, commandLine, NoirvaneEntryPoints(), kNoirvaneShellBindings);
}
