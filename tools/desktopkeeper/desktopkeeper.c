/* Holds the Wine prefix's desktop for a whole test run.
 *
 * Wine ends the desktop process a moment after the last program using the
 * desktop exits, and starts it again from the next program that touches a
 * window. That program's output pipe is then inherited by the desktop process,
 * and whoever reads the pipe (ctest) waits until the desktop ends: a test that
 * finished in seconds is reported minutes later, or as timed out. This program,
 * started once with no pipe attached, keeps the desktop alive until it is
 * stopped by its process id. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
  (void)instance, (void)previous, (void)command, (void)show;
  /* Connects this process to the desktop, starting its process if needed. */
  if (!GetDesktopWindow()) return 1;
  for (;;) Sleep(INFINITE);
}
