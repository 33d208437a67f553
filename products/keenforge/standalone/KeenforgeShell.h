// What Keenforge's standalone programs hand to the shell.
#pragma once

#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"

// Keenforge's controls and arrays as the shell names them: language 216, zoom
// list 87 with Fit 26, the zoom-out button 86 before Open, the manual button
// 112, the preview-set array 18, the info tab 109 with the navigator 204 and
// its thumbnail 19. No menu bar, brush mask or product mask.
inline constexpr int32_t kKeenforgeShellBindings[kBindCount] = {216, 87, 86, 26, 112, -1, -1,
                                                                 -1,  18, 109, 204, 19, -1, -1};
// The preview-set tabs that move beside the image panel.
inline constexpr int32_t kKeenforgeShellSlotTabs = 230;
// The per-image settings of the shared code; no histogram redraw.
const ShellProductHooks* KeenforgeShellHooks();
// Both editions: the hooks, the slot tabs and the session.
int KeenforgeShellMain(HINSTANCE instance, const char* commandLine, int32_t edition);
