// Hushgrain's fixed preset tables, generated from data/ by tools/gen_tables.py:
// the 21 built-in camera presets and the five Easy Mode levels.
#pragma once

#include <cstdint>

namespace hgparse {

constexpr int32_t kHgCameraPresetCount = 21;
// The controls a camera preset's 13 values go to, in column order (25 also
// switches "From Original Image" 28 on).
constexpr int32_t kHgCameraPresetControls[13] = {0, 1, 2, 3, 10, 12, 13, 14, 21, 23, 22, 25, 27};
struct HgCameraPreset {
  const char* name;
  int32_t values[13];  // -1: the control keeps its value
};
extern const HgCameraPreset kHgCameraPresets[kHgCameraPresetCount];

// [level][column]: columns for 0, 1, 2, 3, 10, 12 (and 13), 14, 21, 23, 22.
extern const int32_t kHgEasyLevels[5][10];
// The table value of a level list (82..85) at a level (0..4) for the list's
// item (0 for 82; 0..2 for the others, in the column order above); 0 for
// anything outside the table.
int32_t EasyLevelValue(int32_t list, int32_t level, int32_t item);

}  // namespace hgparse
