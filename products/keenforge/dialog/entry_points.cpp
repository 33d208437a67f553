// Keenforge's entry points: its controls (the start-up and the before-render
// pass are in start_dialog.cpp), the events the dialog answers so far (hover help, mode, language, skin, the
// Auto-sheet choices and the Special Effect choices), and a plain copy as the
// render until the sharpening render joins.
#include "products/keenforge/dialog/Keenforge.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Settings.h"
#include "framework/skins/Palette.h"

#include <windows.h>

#if KF_WITH_RENDER
#include "products/keenforge/render/KeenforgeRender.h"
#endif

int32_t gKeenforgeTool = 0;

namespace {

// The control whose help the help box shows (-1 its own text), shown again after a language change.
int32_t gHelpSource = -1;

void ShowHelp(int32_t control) {
  SetControlText(kKfHelpText, KeenforgeHelpText(control));
  gHelpSource = control;
}

// The Auto-sheet choices after which the automatic rules run again.
bool IsAutoChoice(int32_t ctl) {
  switch (ctl) {
    case 36: case 46: case 49: case 51: case 53: case 55: case 57: case 60: case 61: case 62: case 64: case 84:
    case 85: case 91: case 92: case 93: case 95: case 105: case 184: case 190: case 191: case 192:
      return true;
    default:
      return false;
  }
}

void RunAutoRules() {
  KeenforgeAutoSharpen();
  KeenforgeAutoSurface();
  KeenforgeAutoRadius();
  KeenforgeShowPrintSize();
}

// A separator chosen in the mode list moves on in the direction of the choice.
int32_t PastSeparator(int32_t mode, int32_t previous) {
  if (mode != 2 && mode != 6) return mode;
  const int32_t next = mode > previous ? mode + 1 : mode - 1;
  SetControlValue(kKfMode, next);
  return next;
}

// The surface radius follows Median: tenths of a pixel for the blur, whole pixels for the median.
void AdaptSurfaceRadius() {
  const int32_t v = GetControlValue(12);
  if (GetControlValue(kKfMedian)) {
    SetControlRange(12, 1, 16);
    SetControlPageSize(12, 1);
    SetSliderDivisor(12, 1);
    SetControlValue(12, v / 10);
  } else {
    SetControlRange(12, 0, 320);
    SetControlPageSize(12, 10);
    SetSliderDivisor(12, 10);
    SetControlValue(12, v * 10);
  }
}

#if KF_WITH_RENDER
int32_t Render(FilterContext* c) { return KeenforgeRender(c); }
#else
// The preview shows the image as it is until the sharpening render joins.
int32_t Render(FilterContext* c) {
  const int32_t rows = c->renderBottom - c->renderTop;
  const int32_t planes = c->planes > 0 ? c->planes : 3;
  for (int32_t y = c->renderTop; y < c->renderBottom; ++y) {
    if (((y - c->renderTop) & 31) == 0 && UpdateProgress(y - c->renderTop, rows) != 0) return 0;
    for (int32_t x = c->renderLeft; x < c->renderRight; ++x)
      for (int32_t ch = 0; ch < planes; ++ch) c->accessors.setOutput(x, y, ch, c->accessors.getInput(x, y, ch));
  }
  return 1;
}
#endif

int32_t AfterRender(FilterContext*) { return 1; }

const ProductEntryPoints gEntries{KeenforgeBuildControls, KeenforgeHandleEvent, KeenforgeStartDialog,
                                  KeenforgeBeforeRender,  Render,               AfterRender};

}  // namespace

const ProductEntryPoints* KeenforgeEntryPoints() { return &gEntries; }

int32_t KeenforgeHandleEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t previous) {
  if (eventCode == EventMouseEnter) {
    if (!GetControlValue(kKfHelpUpdates)) return 0;
    ShowHelp(control);
    return 1;
  }
  if (eventCode == EventRefresh && control == kKfMedian) {
    AdaptSurfaceRadius();
    return 1;
  }
  if (eventCode != EventChange || gKeenforgeStarting) return 0;
  switch (control) {
    case kKfMode: {
      const int32_t mode = PastSeparator(GetControlValue(kKfMode), previous);
      KeenforgeLayoutMode(mode, previous);
      RunAutoRules();
      return 1;
    }
    case kKfLanguageCombo:
      KeenforgeLoadLanguage(GetControlValue(kKfLanguageCombo));
      if (gHelpSource >= 0) ShowHelp(gHelpSource);
      KeenforgeShowPrintSize();
      return 1;
    case kKfSkinCombo: {
      const int32_t skin = GetControlValue(kKfSkinCombo);
      if (skin >= 2 && skin != previous) {
        gSkinApplied = 1;
        ApplySkin(skin);
      }
      return 1;
    }
    case 131: case 133: case 135: case 137:
      KeenforgeApplySpecialEffect();
      return 1;
    default:
      if (previous != -123456 && IsAutoChoice(control)) {
        RunAutoRules();
        return 1;
      }
      return 0;
  }
}
