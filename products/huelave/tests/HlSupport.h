// Helpers of Huelave's tests: the control records, the generated rows and texts.
#pragma once

#include "framework/Framework.h"
#include "framework/Controls.h"
#include "products/huelave/dialog/HuelaveTables.h"

#include <string>

inline const ControlRecord& HlRec(int32_t ctl) { return gParams->controls[ctl]; }

inline const NvControlRow* HlRow(int32_t ctl) {
  for (int32_t i = 0; i < kHlControlRowCount; ++i)
    if (kHlControlRows[i].ctl == ctl) return &kHlControlRows[i];
  return nullptr;
}

inline std::string HlDashes(int n) { return std::string(size_t(n), '-'); }
