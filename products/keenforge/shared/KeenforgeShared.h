// What Keenforge shares with the later 256-control products and the shell:
// the preset-folder section of a popup menu and three helpers for the main
// window. Built once per framework variant (keenforge_shared_<configuration>).
#pragma once

#include <windows.h>

#include <cstdint>

// Rows and row length of the preset list array.
constexpr int32_t kPresetMenuRows = 500;
constexpr int32_t kPresetMenuPathBytes = 260;

// Appends to `menu` the presets matching `wildcard` (at most 5 characters, e.g.
// "*.kfp") of the user's preset folder of the product and, after a separator,
// of the installation's "Presets\" folder (registry value InstallPath of the key
// under HKEY_LOCAL_MACHINE). Item ids run from firstId; row (id - firstId) of the
// text array holds the preset's full path, separators' rows stay empty. Entries
// that are folders, whose path does not fit a row or that cannot be opened by
// name are left out; no item is added once the array's rows are used up.
// 1; 0 when the array cannot be allocated (the menu is then unchanged). The
// caller frees the array after the menu closes.
int32_t KeenforgeBuildPresetMenu(int32_t array, HMENU menu, int32_t firstId, const char* wildcard,
                                 const char* productFolder, const char* registryPath);

// Shows the main dialog window with a Windows show command (6 minimises).
void KeenforgeShowMainWindow(int32_t showCommand);

// Places the dialog over the work area (the desktop without task bars), else
// sizes it to the display less 4 pixels keeping its place. Returns 1.
int32_t KeenforgeMaximizeWindow();

// Adds delta to the sheet number of every control bound to the tab control;
// controls bound elsewhere keep theirs. Visibility is not re-applied. Returns 1.
int32_t KeenforgeShiftTabPages(int32_t tab, int32_t delta);
