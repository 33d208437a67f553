// NoirvaneST.exe: Noirvane in the standalone shell.
#include "host/standalone/ShellCore.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/standalone/NoirvaneShell.h"

// Registers the product hooks before entering ShellMain, whose result is the exit code; unlike
// NoirvaneLR, it leaves gShellEdition as initialised.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  SetShellProductHooks(NoirvaneShellHooks());
  return ShellMain(instance, commandLine, NoirvaneEntryPoints(), kNoirvaneShellBindings);
}
