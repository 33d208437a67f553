// The shell's controls, menu and help texts beside what ShellServices.h
// declares for the framework.
#pragma once

#include <windows.h>
#include <cstdint>

// The shell menu below a toolbar button (toolbar -1: the menu button); x and y
// in dialog units. Carries out the choice; 1 when the menu was shown.
int32_t ShowShellMenu(int32_t x, int32_t y, int32_t toolbar);
HMENU BuildShellMenu();
void RunShellMenuChoice(int32_t id);
// Test seam: answers the menu in place of the popup (the id chosen, 0 none).
extern int32_t (*gShellMenuProbe)(HMENU menu);
// 1 when the control is one of the shell's and its help went to the text control.
int32_t ShowShellHelpText(int32_t control, int32_t textControl);
void RecomputePreview();
// The LR edition's OK: every handed-over file written back in place.
void ProcessHandedOverFiles();
