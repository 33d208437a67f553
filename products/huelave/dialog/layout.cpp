// Product command 7, the layout by mode: Easy mode hides the two upper tab
// controls and lets Auto1 to Auto3, the cast type and the contrast and
// exposure lists stand on their own; Expert mode binds them to their sheets
// again. The split-view and auto-contrast lists take the items of the mode.
#include "products/huelave/dialog/Huelave.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"

namespace {

int32_t V(int32_t ctl) { return GetControlValue(ctl); }

// A list's items from a long text, keeping its value when it stays in range.
void SetListItems(int32_t ctl, int32_t textId, int32_t largest, int32_t fallback) {
  const int32_t value = V(ctl);
  SetControlText(ctl, HuelaveLongText(textId));
  SetControlValue(ctl, value > largest ? fallback : value);
}

}  // namespace

int32_t HuelaveLayoutByMode(int32_t previousMode) {
  const int32_t mode = V(kHlMode);
  if (mode == previousMode) return 0;
  const int32_t w = GetDialogClientWidth();
  static const int32_t kAutos[] = {74, 75, 76};
  static const int32_t kCast[] = {61, kHlCastType};
  static const int32_t kBrightness[] = {26, kHlAutoContrast, kHlBoost, 45, kHlExposureFix};
  if (mode == 0) {
    SetControlValue(kHlCastTab, 0);
    SetControlState(kHlCastTab, 0);
    for (int32_t i = 0; i < 3; ++i) {
      SetControlTab(kAutos[i], -1, 0);
      SetControlPosition(kAutos[i], w - 133 + 31 * i, -1, -1, -1);
      SetControlState(kAutos[i], 3);
    }
    for (int32_t ctl : kCast) SetControlTab(ctl, -1, 0), SetControlState(ctl, 3);
    SetControlValue(kHlBrightnessTab, 0);
    SetControlState(kHlBrightnessTab, 0);
    SetControlBackColor(kHlBoost, COLORREF(-1));
    for (int32_t ctl : kBrightness) SetControlTab(ctl, -1, 0), SetControlState(ctl, 3);
  } else {
    for (int32_t i = 0; i < 3; ++i) {
      SetControlTab(kAutos[i], kHlCastTab, 0);
      SetControlPosition(kAutos[i], w - 168 + 31 * i, -1, -1, -1);
    }
    for (int32_t ctl : kCast) SetControlTab(ctl, kHlCastTab, 0);
    SetControlState(kHlCastTab, 3);
    RedrawControl(kHlCastTab, 1);
    for (int32_t ctl : kBrightness) SetControlTab(ctl, kHlBrightnessTab, 0);
    SetControlState(kHlBrightnessTab, 3);
    RedrawControl(kHlBrightnessTab, 1);
  }
  if (GetArrayPointer(kHlLongTextArray)) {
    if (mode == 0) {
      SetListItems(kHlSplitView, 245, 5, 0);
      SetListItems(kHlAutoContrast, 247, 6, 3);
    } else {
      SetListItems(kHlSplitView, 246, 16, 0);
      SetListItems(kHlAutoContrast, 248, 8, 3);
    }
  }
  if (V(kHlShowBlown) || (mode == 0 && V(kHlBlackWhite))) {
    SetControlValue(kHlShowBlown, 0);
    SetControlValue(kHlBlackWhite, 0);
    return 0;
  }
  return 1;
}
