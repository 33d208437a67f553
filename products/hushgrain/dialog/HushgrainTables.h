// Hushgrain's tables, generated from data/ by tools/gen_dialog.py: the control
// rows in creation order and the built-in language texts (Noirvane's types).
#pragma once

#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <cstdint>

extern const NvControlRow kHgControlRows[];
extern const int32_t kHgControlRowCount;
// [language][0 control texts, 1 long texts, 2 short texts]
extern const NvTextTable kHgBuiltinTexts[2][3];
