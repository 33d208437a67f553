// What Tintvane's standalone programs hand to the shell.
#pragma once

#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"

// Tintvane's controls and arrays as the shell names them: language 338, zoom
// list 129 with Fit 26, zoom in 92 before Open, the manual button 98, the
// preview-slot tabs 141, the hand 340, the menu bar 357, the settings array 8,
// the side tab 311 with the navigator 337 and its thumbnail 39, the brush mask
// 90 and the last stroke 91.
inline constexpr int32_t kTintvaneShellBindings[kBindCount] = {338, 129, 92, 26, 98, 141, 340,
                                                                357, 8,   311, 337, 39, 90, 91};
// The histogram redraw after a batch: array 5 on the canvas 332 with the
// channel 312, the style 314 and the zoom 334 of the Histo sheet.
inline constexpr ShellHistogramCall kTintvaneShellHistogram{{5, 332, 312, 314, -1, -1, 0, -1, 0, 0, 334}, 0x40C};
// The settings rows and undo of the shared code, and Tintvane's histogram redraw.
const ShellProductHooks* TintvaneShellHooks();
