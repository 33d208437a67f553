// Keenforge's tables, generated from data/ by tools/gen_dialog.py: the control
// rows in creation order and the built-in language texts. The row and text
// types are Noirvane's.
#pragma once

#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <cstdint>

extern const NvControlRow kKfControlRows[];
extern const int32_t kKfControlRowCount;
// [language][0 control texts, 1 long texts, 2 short texts]
extern const NvTextTable kKfBuiltinTexts[2][3];
