// Helpers of Lumacraft's tests: the control records and the generated rows.
#pragma once

#include "framework/Framework.h"
#include "framework/Controls.h"
#include "products/lumacraft/dialog/LumacraftTables.h"

#include <string>

inline const ControlRecord& LcRec(int32_t ctl) { return gParams->controls[ctl]; }

inline const NvTextEntry* LcText(int32_t language, int32_t kind, int32_t id) {
  const NvTextTable& t = kLcBuiltinTexts[language][kind];
  for (int32_t i = 0; i < t.count; ++i)
    if (t.entries[i].id == id) return &t.entries[i];
  return nullptr;
}
