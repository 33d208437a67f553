// Hushgrain's Easy Mode: the four level lists set several Advanced controls at
// once from the fixed table, and after every render the lists and the
// Advanced listbars follow the sliders (whichever of them the user changed).
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/parse/HgTables.h"
#include "framework/Controls.h"

#include <cstdlib>

namespace {

int32_t V(int32_t ctl) { return GetControlValue(ctl); }

// The number an item's text shows: leading blanks skipped, a decimal integer.
bool ItemNumber(int32_t listbar, int32_t item, int32_t* out) {
  char text[1100] = {};
  if (!GetItemText(listbar, item, text)) return false;
  const char* p = text;
  while (*p == ' ') ++p;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p) return false;
  *out = int32_t(v);
  return true;
}

// Selects the last item of the listbar whose number (times scale) equals the slider.
void FollowSlider(int32_t listbar, int32_t slider, int32_t scale = 1) {
  if (GetControlClass(listbar) == 0) return;
  SetControlValue(listbar, -1);
  const int32_t count = GetItemCount(listbar);
  for (int32_t i = 0; i < count; ++i) {
    int32_t n;
    if (ItemNumber(listbar, i, &n) && n * scale == V(slider)) SetControlValue(listbar, i);
  }
}

int32_t Level(int32_t list, int32_t level, int32_t item) { return hgparse::EasyLevelValue(list, level, item); }

}  // namespace

int32_t HushgrainEasyLevelValue(int32_t list, int32_t level, int32_t item) { return Level(list, level, item); }

int32_t HushgrainApplyEasyLevel(int32_t list) {
  const int32_t l = V(list);
  if (l < 0 || l > 4) return 0;
  switch (list) {
    case kHgEasyIntensity:
      SetControlValue(0, Level(list, l, 0));
      break;
    case kHgEasyLumReduction:
      for (int32_t k = 0; k < 3; ++k) SetControlValue(1 + k, Level(list, l, k));
      break;
    case kHgEasyColReduction:
      SetControlValue(kHgColIntensity, Level(list, l, 0));
      SetControlValue(kHgCbThreshold, Level(list, l, 1));
      SetControlValue(kHgCrThreshold, Level(list, l, 1));
      SetControlValue(kHgColRadius, Level(list, l, 2));
      break;
    case kHgEasyStrength:
      SetControlValue(kHgSharpAmount, Level(list, l, 0));
      SetControlValue(kHgSurface, Level(list, l, 1));
      SetControlValue(kHgSharpRadius, Level(list, l, 2));
      break;
    default:
      break;
  }
  return 0;  // not consumed: the framework renders the preview
}

int32_t HushgrainSyncEasyLevels() {
  if (GetControlClass(kHgEasyIntensity) == 0) return 1;  // no dialog
  for (int32_t list = kHgEasyIntensity; list <= kHgEasyStrength; ++list) SetControlValue(list, -1);
  for (int32_t l = 0; l < 5; ++l) {
    if (V(0) == Level(82, l, 0)) SetControlValue(kHgEasyIntensity, l);
    if (V(1) == Level(83, l, 0) && V(2) == Level(83, l, 1) && V(3) == Level(83, l, 2))
      SetControlValue(kHgEasyLumReduction, l);
    if (V(10) == Level(84, l, 0) && V(12) == Level(84, l, 1) && V(13) == Level(84, l, 1) && V(14) == Level(84, l, 2))
      SetControlValue(kHgEasyColReduction, l);
    if (V(21) == Level(85, l, 0) && V(23) == Level(85, l, 1) && V(22) == Level(85, l, 2))
      SetControlValue(kHgEasyStrength, l);
  }
  for (int32_t bar = 70; bar <= 73; ++bar) FollowSlider(bar, bar - 70);
  for (int32_t bar = 86; bar <= 93; ++bar) FollowSlider(bar, bar - 52);
  for (int32_t bar = 100; bar <= 113; ++bar) FollowSlider(bar, bar - 51);
  static const int32_t kRest[][3] = {{74, 10, 1}, {75, 12, 1}, {76, 14, 1}, {77, 21, 1},
                                     {78, 23, 1}, {79, 22, 10}, {80, 25, 1}, {81, 27, 1}};
  for (const auto& r : kRest) FollowSlider(r[0], r[1], r[2]);
  return 1;
}
