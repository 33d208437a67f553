// Huelave's tables, generated from data/ by tools/gen_dialog.py: the control
// rows in creation order, the sliders' buddy-edit sizes and the built-in
// language texts (Noirvane's types).
#pragma once

#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <cstdint>

// Row flag beyond Noirvane's: the bold font of slot 1.
constexpr uint32_t kHlFontSlot1 = 256;

struct HlEditSize {
  int16_t ctl, w, h;
};

extern const NvControlRow kHlControlRows[];
extern const int32_t kHlControlRowCount;
extern const HlEditSize kHlEditSizes[];
extern const int32_t kHlEditSizeCount;
// [language][0 control texts, 1 long texts, 2 short texts (none)]
extern const NvTextTable kHlBuiltinTexts[7][3];
