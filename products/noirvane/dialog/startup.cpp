// The product's working arrays as a start-up leaves them: straight tone curves,
// neutral per-colour adjustments, the default hue ranges and empty preview sets.
#include "products/noirvane/dialog/NoirvaneDialog.h"

#include "framework/Arrays.h"
#include "products/noirvane/render/NoirvaneRender.h"

#include <algorithm>
#include <ctime>

namespace {

// Hue range a, b, c, e and the colour vector R, G, B of the selective colours 0 to 7.
constexpr int32_t kHueRangeDefaults[8][7] = {
    {225, 235, 10, 15, 100, -50, -50},  {5, 10, 30, 35, 66, 33, -100},    {25, 30, 45, 50, 50, 50, -100},
    {40, 45, 117, 127, -50, 100, -50},  {107, 117, 137, 147, -100, 50, 50}, {127, 137, 185, 195, -50, -50, 100},
    {175, 185, 235, 245, 50, -100, 50}, {251, 7, 29, 40, 100, -50, -50},
};

}  // namespace

void NoirvaneResetCurves(int32_t first, int32_t last) {
  if (!GetArrayPointer(kNvCurveArray)) return;
  for (int32_t c = std::max(first, 0); c <= std::min(last, 6); ++c) {
    for (int32_t p = 0; p < 16; ++p)
      for (int32_t k = 0; k < 2; ++k) SetArrayValue(kNvCurveArray, p, k, c, 0);
    SetArrayValue(kNvCurveArray, 1, 0, c, kNvCurveMax);
    SetArrayValue(kNvCurveArray, 1, 1, c, kNvCurveMax);
    gCurvePointCount[c] = 2;
  }
}

void NoirvaneResetHueRanges() {
  if (!GetArrayPointer(kNvHueArray)) return;
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t j = 0; j < 7; ++j) SetArrayValue(kNvHueArray, r, j, 0, kHueRangeDefaults[r][j]);
}

void NoirvaneCreateWorkingArrays() {
  gNoiseSeed = int32_t(std::time(nullptr));
  if (AllocArray(kNvCurveArray, 16, 2, 7, 4)) NoirvaneResetCurves(0, 6);
  if (AllocArray(kNvSelectiveArray, 9, 5, 1, 4)) {
    FillArray(kNvSelectiveArray, 0);
    for (int32_t r = 0; r < 9; ++r) SetArrayValue(kNvSelectiveArray, r, 4, 0, 50);
  }
  if (AllocArray(kNvHueArray, 9, 7, 1, 4)) {
    FillArray(kNvHueArray, 0);
    NoirvaneResetHueRanges();
  }
  if (AllocArray(kNvPreviewSetArray, kNvSettingsRowCells, 3, 1, 4)) FillArray(kNvPreviewSetArray, 0);
}
