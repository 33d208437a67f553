// Tintvane's popup menus: the menu bar 357 (Preset, Show, Disable, Help; the
// shell's File menu first in the standalone programs), the context menus of the preset list,
// the preview-slot tabs and the preview, the preview colour 323, the preset
// list's options 313, the Reset options 324, the tool option menus of 341, 342
// and 343, the effect menus behind the menu buttons 160-164, and the manual.
#pragma once

#include "framework/Framework.h"

#include <windows.h>

#include <cstdint>
#include <string>

// What the menus apply of the presets. The preset code fills it; an empty
// entry leaves its items without effect.
struct TintvanePresetHooks {
  // A built-in preset row (combine 1 keeps the current settings); 1 applied.
  int32_t (*applyBuiltin)(int32_t preset, int32_t combine);
  // A Color Grad colour (-1: the current one) in a direction; 1 applied.
  int32_t (*applyList)(int32_t colour, int32_t direction);
  // A preset or curves file; 1 read.
  int32_t (*readFile)(const char* path, int32_t combine);
  // The groups a built-in row sets, in row order, at most max; their count.
  int32_t (*rowGroups)(int32_t preset, int32_t* groups, int32_t max);
  // The preset list's thumbnails (list, width, height, size index, category, files only).
  void (*renderThumbnails)(int32_t list, int32_t width, int32_t height, int32_t view, int32_t category,
                           int32_t files);
};
extern TintvanePresetHooks gTintvanePresetHooks;

// The menu events of Tintvane's dialog: event 28 on 357, 124, 141 and the
// preview 395, event 3 on 323, 313, 324, 98 and 160-164. Answers 1 and the
// handler's result in *result for those; 0 for any other event.
int32_t TintvaneMenuEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous,
                          int32_t* result);

// The effect menu of a menu button 160-164 (Main, Select, Mask, FX1, FX2); 1.
int32_t TintvaneEffectMenu(int32_t button);
// The option menu of the tool button 341, 342 or 343 under the button, carried out.
void TintvaneToolOptionMenu(int32_t tool);
// Opens the manual: "ManualTN.htm", or with previous -123456789 "TintvaneManual.pdf",
// beside the module or in the install folder; a missing manual gives long text 407. 0.
int32_t TintvaneOpenManual(int32_t previous);
// The product page the Help menu opens: the registry value "ProductPage" under
// the product's key (an http or https address), else the maker's page.
std::string TintvaneProductPage();

// ---- the menus as built (shown by the functions above, read by the tests) ----

enum TintvaneMenuKind : int32_t {
  TvMenuPreset = 0, TvMenuShow, TvMenuDisable, TvMenuHelp,
  TvMenuPresetListContext, TvMenuSlotContext, TvMenuPreviewColour, TvMenuListOptions, TvMenuResetOptions,
  TvMenuEyedropper, TvMenuCross, TvMenuBrush,
};
// A new popup menu of that kind for the dialog's state; the caller destroys it.
// Null when the menu has no items (the preset-list context menu with no active group).
HMENU TintvaneBuildMenu(int32_t kind);
// The effect menu of a button as built, with the first category of its list
// in *firstCategory (-1 for the Brush/Mask/Fade and Red/Green/Blue menus).
HMENU TintvaneBuildEffectMenu(int32_t button, int32_t* firstCategory);
// The effect group of a Show menu id (ids count over the separators); -1 none.
int32_t TintvaneShowMenuGroup(int32_t id);
// The first toolbar button of the product's menus: 1 in the standalone
// programs (button 0 is the shell's File menu), 0 in the plug-in.
int32_t TintvaneFirstMenuButton();
