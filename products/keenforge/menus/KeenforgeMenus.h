// Keenforge's ready-made settings as data: the Auto presets, the halo presets,
// the protection colours, the edge-mask presets and the 44 Effect presets,
// with the product commands that apply them (96, 98, 163, 165, 166, 169).
#pragma once

#include "framework/Framework.h"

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
