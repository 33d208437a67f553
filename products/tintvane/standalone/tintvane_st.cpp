// TintvaneST.exe: Tintvane in the standalone shell.
#include "host/standalone/ShellCore.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/standalone/TintvaneShell.h"

// Installs Tintvane's hooks before ShellMain takes over, and returns its result as the exit code;
// gShellEdition is not set here.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  SetShellProductHooks(TintvaneShellHooks());
  return ShellMain(instance, commandLine, TintvaneEntryPoints(), kTintvaneShellBindings);
}
