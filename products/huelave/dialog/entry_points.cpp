// Huelave's entry points and the start of the dialog until the settings,
// presets and event handling join: the controls keep the values of the table,
// the start values of the dialog state are set, the language follows control
// 79, the mode list lays the dialog out (command 7), and the product commands
// that the render driver needs (Auto measurement, sample-area mean, colour
// boxes from the measurement) have simple forms.
#include "products/huelave/dialog/Huelave.h"
#include "products/huelave/dialog/HuelaveTables.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/PixelAccess.h"
#include "framework/Skins.h"

#include <algorithm>
#include <cmath>

HuelaveModuleState gHuelave;

namespace {

bool gStarting = false;

const ProductEntryPoints gEntries{HuelaveBuildControls, HuelaveHandleEvent, HuelaveStartDialog,
                                  HuelaveBeforeRender,  HuelaveRender,      HuelaveAfterRender};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Mean 8-bit colour of a rectangle of the pass (full-image pixels, any corner
// order), from the input or the output; grey when the rectangle is empty.
COLORREF AreaMean(FilterContext* c, double ax0, double ax1, double ay0, double ay1, bool output) {
  const int32_t zoom = std::max(1, c->zoom);
  const int32_t w = c->renderRight, h = c->renderBottom;
  if (w <= c->renderLeft || h <= c->renderTop) return RGB(128, 128, 128);
  int32_t x0 = int32_t(ax0) / zoom, x1 = int32_t(ax1) / zoom, y0 = int32_t(ay0) / zoom, y1 = int32_t(ay1) / zoom;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = Clamp(x0, c->renderLeft, w - 1), x1 = Clamp(x1, c->renderLeft, w - 1);
  y0 = Clamp(y0, c->renderTop, h - 1), y1 = Clamp(y1, c->renderTop, h - 1);
  const bool sixteen = c->imageMode >= 10;
  int64_t sum[3] = {0, 0, 0}, n = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x, ++n)
      for (int32_t p = 0; p < 3; ++p) {
        int32_t v = output ? c->accessors.getOutput(x, y, p) : c->accessors.getInput(x, y, p);
        sum[p] += sixteen ? std::min(255, v / 128) : v;
      }
  if (n == 0) return RGB(128, 128, 128);
  return RGB(int32_t(sum[0] / n), int32_t(sum[1] / n), int32_t(sum[2] / n));
}

int32_t ProductCommand(FilterContext* c, int32_t command, int32_t previous) {
  switch (command) {
    case 4:  // Auto measurement; until the Auto modes join: the mean of the render area
      return int32_t(AreaMean(c, c->renderLeft * double(std::max(1, c->zoom)), 1e9, c->renderTop * double(std::max(1, c->zoom)),
                              1e9, previous == 1));
    case 5: {
      const bool second = previous >= 2;
      return int32_t(AreaMean(c, HlReal(c, second ? kHlArea2X0 : kHlArea1X0), HlReal(c, second ? kHlArea2X1 : kHlArea1X1),
                              HlReal(c, second ? kHlArea2Y0 : kHlArea1Y0), HlReal(c, second ? kHlArea2Y1 : kHlArea1Y1),
                              (previous & 1) != 0));
    }
    case 6: {  // the measurement becomes the source, its grey the target
      const COLORREF m = COLORREF(HlInt(c, kHlMeasuredColour));
      const int32_t grey = (GetRValue(m) + GetGValue(m) + GetBValue(m)) / 3;
      HlInt(c, kHlSourceColour) = int32_t(m);
      HlInt(c, kHlTargetColour) = int32_t(RGB(grey, grey, grey));
      SetControlValue(kHlSourceBox, int32_t(m));
      SetControlBackColor(kHlSourceBox, m);
      SetControlValue(kHlTargetBox, HlInt(c, kHlTargetColour));
      SetControlBackColor(kHlTargetBox, COLORREF(HlInt(c, kHlTargetColour)));
      return 1;
    }
    case 7:
      return HuelaveLayoutByMode(previous);
    case 15:
      HuelaveLoadLanguage(GetControlValue(kHlLanguageCombo));
      return 0;
    default:
      return 0;
  }
}

}  // namespace

const ProductEntryPoints* HuelaveEntryPoints() { return &gEntries; }

void HuelaveResetState(FilterContext* c) {
  HlInt(c, kHlSelectedBox) = 1;
  HlInt(c, kHlDragState) = 0;
  HlInt(c, kHlHistogramState) = kHlHistogramOpen;
  HlInt(c, kHlAntsPhase) = 0;
  HlInt(c, kHlAutoPending) = 0;
  HlInt(c, kHlPresetLoadMode) = 0;
  HlInt(c, kHlSourceColour) = int32_t(RGB(128, 128, 128));
  HlInt(c, kHlTargetColour) = int32_t(RGB(128, 128, 128));
  for (HuelaveStateReal r : {kHlArea1X0, kHlArea1X1, kHlArea1Y0, kHlArea1Y1, kHlArea2X0, kHlArea2X1, kHlArea2Y0,
                             kHlArea2Y1, kHlSplitX, kHlSplitY, kHlAreaCount, kHlMoveArea})
    HlReal(c, r) = 0;
}

int32_t HuelaveStartDialog(FilterContext* c) {
  gStarting = true;
  c->bandedFlag = 1;
  // Start values; the colours and areas of an earlier run stay (a zeroed area is a first start).
  if (HlInt(c, kHlSourceColour) == 0 && HlInt(c, kHlTargetColour) == 0) HuelaveResetState(c);
  HlInt(c, kHlSelectedBox) = 1;
  HlInt(c, kHlDragState) = 0;
  HlInt(c, kHlHistogramState) = kHlHistogramOpen;
  HlInt(c, kHlAntsPhase) = 0;
  HlInt(c, kHlAutoPending) = 0;
  HlInt(c, kHlPresetLoadMode) = 0;
  if (!GetArrayPointer(kHlUndoArray) && AllocArray(kHlUndoArray, kHlUndoEntries, 2, 1, 4)) FillArray(kHlUndoArray, 0);

  SetSliderExponent(kHlContrast, 300);
  SetSliderExponent(kHlExposure, 200);
  SetSliderExponent(kHlSaturation, 200);
  if (AreThemesActive()) SetControlImage(kHlPresetMenu, "buttonmenu_simple3.bmp", 66);
  SetControlBackColor(kHlHistogram, GetControlBackColor(kHlCastTab));
  for (int32_t box : {kHlSourceBox, kHlTargetBox}) {
    const int32_t colour = HlInt(c, box == kHlSourceBox ? kHlSourceColour : kHlTargetColour);
    SetControlValue(box, colour);
    SetControlBackColor(box, COLORREF(colour));
  }
  HuelaveLoadLanguage(GetControlValue(kHlLanguageCombo));
  gStarting = false;
  return 1;
}

int32_t HuelaveHandleEvent(FilterContext* c, int32_t control, int32_t eventCode, int32_t previous) {
  if (eventCode == EventRefresh) return ProductCommand(c, control, previous);
  if (eventCode == EventMouseEnter && !gStarting && GetControlValue(kHlHelpOn) && control != 251) {
    const char* text = HuelaveLongText(control == kHlBoost && GetControlValue(kHlMode) == 1 ? 133 : control);
    SetControlTextColor(kHlHelpText, RGB(0, 0, 0));
    SetControlText(kHlHelpText, text[0] ? text : HuelaveLongText(256));
    RedrawControl(kHlHelpOn, 0);
    return 1;
  }
  if (eventCode == EventChange && control == kHlMode && !gStarting) {
    FireEvent(7, EventRefresh, previous);
    return 0;
  }
  if (eventCode == EventChange && control == kHlLanguageCombo && !gStarting) {
    HuelaveLoadLanguage(GetControlValue(kHlLanguageCombo));
    return 1;
  }
  return 0;
}
