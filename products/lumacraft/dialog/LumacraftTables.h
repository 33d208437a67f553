// Lumacraft's tables, generated from data/ by tools/gen_dialog.py: the control
// rows in creation order, the sliders' edit widths and page steps, and the
// built-in language texts (Noirvane's types).
#pragma once

#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <cstdint>

struct LcSliderExtra {
  int16_t ctl;
  int16_t editWidth;  // 0: the usual 18
  int16_t pageStep;   // 0: the class default
};

extern const NvControlRow kLcControlRows[];
extern const int32_t kLcControlRowCount;
extern const LcSliderExtra kLcSliderExtras[];
extern const int32_t kLcSliderExtraCount;
// [language][0 control texts, 1 long texts, 2 short texts]
extern const NvTextTable kLcBuiltinTexts[2][3];
