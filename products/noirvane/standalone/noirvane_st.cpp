// NoirvaneST.exe: Noirvane in the standalone shell.
#include "host/standalone/ShellCore.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"

namespace {

// Noirvane's controls and arrays as the shell names them.
const int32_t kNoirvaneBindings[kBindCount] = {338, 129, 92, 26, 98, 141, 340, 357, 8, 311, 337, 39, 90, 91};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return ShellMain(instance, commandLine, NoirvaneEntryPoints(), kNoirvaneBindings);
}
