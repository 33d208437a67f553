// Tintvane's tables, generated from data/ by tools/gen_dialog.py: the control
// rows in creation order, the 27 effect groups, the category names and the
// built-in language texts. The row and group types are Noirvane's.
#pragma once

#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <cstdint>

extern const NvControlRow kTvControlRows[];
extern const int32_t kTvControlRowCount;
extern const char* const kTvCategoryNames[2][kNvCategoryCount];
// parameters/parameterCount: the group's controls in preset order (at most 19).
extern const NvEffectGroup kTvEffectGroups[kNvEffectGroupCount];
extern const int8_t kTvPanelSizes[kNvEffectGroupCount];
extern const NvTextTable kTvBuiltinTexts[2][3];

// The built-in presets' names [language][row] (the preset rows themselves come
// with the presets), the Color Grad list's colours and the direction list.
constexpr int32_t kTvPresetCount = 619;
extern const char* const kTvPresetNames[2][kTvPresetCount];
extern const char* const kTvGradColourNames[2][28];
extern const char* const kTvDirectionNames[2][7];
