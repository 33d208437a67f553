// Keenforge's ready-made settings as data: the Auto presets, the halo presets,
// the protection colours, the edge-mask presets and the 44 Effect presets,
// with the product commands that apply them (96, 98, 163, 165, 166, 169).
#pragma once

#include "framework/Framework.h"

#include <windows.h>

#include <cstdint>

struct KfAutoPreset {
  int32_t item, name;  // menu item, short text
  int32_t sharpness, surface, details;
};
extern const KfAutoPreset kKfAutoPresets[];
extern const int32_t kKfAutoPresetCount;

// Halo sliders 68, 69, 167, 168 of the Fix menu's items 3..6.
struct KfHaloPreset {
  int32_t item, name;
  int32_t values[4];
};
extern const KfHaloPreset kKfHaloPresets[];
extern const int32_t kKfHaloPresetCount;

// Colour boxes 141, 144, 147 (0 in `box` of item 1: all three, the defaults).
struct KfProtectionColour {
  int32_t item, name, box;
  uint8_t rgb[3];
};
extern const KfProtectionColour kKfProtectionColours[];
extern const int32_t kKfProtectionColourCount;

// Controls 44, 9, 6, 5, 15, 30, 7; kKfKeep leaves a control as it is.
constexpr int32_t kKfKeep = -99999;
struct KfEdgeMaskPreset {
  int32_t item, name;
  int32_t values[7];
};
extern const int32_t kKfEdgeMaskControls[7];
extern const KfEdgeMaskPreset kKfEdgeMaskPresets[];
extern const int32_t kKfEdgeMaskPresetCount;

// Effect presets: values of 92, 93, 91, 0, 2, 10, 11, 12, 42, 68, 69, 78, 79, 8, 9, 5, 6, 7; glow colour; 20.
enum KfEffectSubmenu : int32_t { KfArt, KfBlur, KfGlow, KfSharp };
struct KfEffectPreset {
  int32_t item, submenu, name;  // name: short text
  int32_t values[18];
  uint8_t glow[3];
  int32_t glowAmount;
};
extern const int32_t kKfEffectControls[18];
extern const KfEffectPreset kKfEffectPresets[];
extern const int32_t kKfEffectPresetCount;

// ---- the popup menus ----

// The menu of an arrow button (96, 98, 163, 164, 165, 166, 169), of the reset
// button 66 or of the preview-set tabs 230, as it would open now; null for others.
HMENU KeenforgeBuildMenu(int32_t button);
// Opens the button's menu and applies the choice (or puts the values back when
// an interactive menu closes without one); 1.
int32_t KeenforgeShowMenu(FilterContext* context, int32_t button);
// Event 36 while a menu is open: 1 when the item was applied (or held back), 0 when menus are not interactive.
int32_t KeenforgeMenuHighlight(FilterContext* context, int32_t item, int32_t opensSubmenu);
// 1 when the main preset menu's item `item` (6 and above) lists a file that can be opened now.
int32_t KeenforgeListedPresetReadable(int32_t item);
// The preview-set tabs' context menu at the cursor; 1.
int32_t KeenforgePreviewSetMenu();
// Copies the current controls, through the current set's row, into set `target` (0..2).
int32_t KeenforgeCopyPreviewSet(int32_t target);
