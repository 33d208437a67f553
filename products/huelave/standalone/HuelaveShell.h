// What Huelave's standalone programs hand to the shell.
#pragma once

#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"

// Huelave's controls as the shell names them: language 79, zoom list 87 with
// Fit 26, the zoom-out button 91 before Open and the manual button 100. No
// stored-settings array, menu bar, navigator panel (sheet 1 of tab 111 is the
// histogram, not a navigator) or masks.
inline constexpr int32_t kHuelaveShellBindings[kBindCount] = {79, 87, 91, 26, 100, -1, -1,
                                                               -1, -1, -1, -1, -1, -1, -1};
// The per-image records with Huelave's table, the settings log after a
// full-size render and the histogram redraw after a batch.
const ShellProductHooks* HuelaveShellHooks();
// What Huelave sets in the shell besides its hooks: the shell's texts in Dutch.
void HuelaveShellSetup();
// Both editions: the hooks and the session.
int HuelaveShellMain(HINSTANCE instance, const char* commandLine, int32_t edition);
