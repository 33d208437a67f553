// Tonarch's mode layout (event 3 on control 0) and the single/double contrast
// check box (event 3 on control 45): which sheets and controls each mode
// shows, the upper tab's page shift for the single-method modes, the labels.
#include "products/tonarch/dialog/Tonarch.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "products/keenforge/shared/KeenforgeShared.h"

#include <algorithm>

namespace {

// Arranges the dialog for the chosen mode and for one or two contrast sliders. TonarchLayoutMode
// undoes the page shift left by its previous run, places the sliders, sets tab captions and pages,
// and shows the upper tab last unless the mode hides it. The shift is kept in gTonarchTabShift
// between runs, so a run depends on the one before it. TonarchContrastSliders works on its own and
// reads the check box and slider values straight from the controls.
constexpr uint32_t kImageMode = 66;
constexpr int32_t kNovice = 0, kGlobal = 2, kDynamic = 3, kLocal = 5, kExpert = 7;

void Show(int32_t ctl, bool on) { SetControlState(ctl, on ? 3 : 0); }

// New captions for a tab, keeping (or setting) its sheet.
void Captions(int32_t tab, const char* text, int32_t value) {
  SetControlText(tab, text);
  SetControlValue(tab, value);
}

}  // namespace

int32_t TonarchLayoutMode(int32_t previousMode) {
  // 1. The separators are skipped in the direction of travel.
  int32_t mode = GetControlValue(kTrMode);
  if (mode == 1 || mode == 6) {
    // Arriving from the entry just above the separator means moving down, so the mode steps on to
    // the one below: 7 to 6 gives 5, and 2 to 1 gives 0. Other previous modes step upwards, so 0
    // to 1 gives 2.
    mode = previousMode == mode + 1 ? mode - 1 : mode + 1;
    SetControlValue(kTrMode, mode);
  }
  mode = std::clamp(mode, 0, 7);
  // 2. Undo the page shift of a single-method mode.
  if (gTonarchTabShift != 0) {
    // Must come before a new shift is applied below, or the two would add up.
    KeenforgeShiftTabPages(kTrUpperTab, -gTonarchTabShift);
    gTonarchTabShift = 0;
  }
  // 3.
  const int32_t upper = GetControlValue(kTrUpperTab), middle = GetControlValue(kTrMiddleTab);
  const bool novice = mode == kNovice;
  if (!novice) {
    // 4.
    if (gTonarchTool != 1) SetControlImage(kTrEyedropperTool, "eyedropper_off.bmp", kImageMode);
    SetControlPosition(kTrSaturation, -1, 161, -1, -1);
    if (middle == 0)
      for (int32_t ctl : {kTrStretch, kTrEqualize, kTrPolarize}) Show(ctl, true);
    for (int32_t ctl = kTrMixDynamicLabel; ctl <= kTrMixLocalMethod; ++ctl) Show(ctl, true);
    RedrawControl(kTrMiddleTab, 1);
    SetControlTab(kTrSaturation, kTrMiddleTab, 1);
  } else {
    // 5.
    FireEvent(kTrHandTool, EventChange, 0);
    SetControlImage(kTrEyedropperTool, "eyedropper_grey.bmp", kImageMode);
    for (int32_t ctl = kTrMixDynamicLabel; ctl <= kTrMixLocalMethod; ++ctl) Show(ctl, false);
    SetControlPosition(kTrSaturation, -1, 182, -1, -1);
    SetControlTab(kTrSaturation, kTrMiddleTab, 0);
  }
  // 6.
  Show(kTrUpperPresetMenu, mode != kGlobal);
  // 7. The Intensity sliders of the single-method sheets.
  const int32_t intensities[3] = {kTrDynIntensity, kTrAdaIntensity, kTrLocIntensity};
  for (int32_t i = 0; i < 3; ++i) {
    if (mode == kExpert) {
      SetControlTab(intensities[i], -1, -1);
      Show(intensities[i], false);
    } else {
      SetControlTab(intensities[i], kTrUpperTab, i + 1);
      Show(intensities[i], true);
    }
  }
  // 8.
  if (!novice) {
    Captions(kTrMiddleTab, TonarchShortText(61), middle);
    RedrawControl(kTrMiddleTab, 1);
  }
  // 9.
  Show(kTrUpperTab, false);
  if (novice) {
    Captions(kTrUpperTab, TonarchShortText(62), 0);
    Captions(kTrMiddleTab, TonarchShortText(66), 0);
    RedrawControl(kTrMiddleTab, 1);
    for (int32_t ctl : {kTrStretch, kTrEqualize, kTrPolarize}) Show(ctl, false);
  } else if (mode >= kDynamic && mode <= kLocal) {
    // Mode 4 gives sheet 2: caption text 64, pages shifted by -2, then page 0 selected.
    // gTonarchTabShift keeps -2, so the next run shifts by 2 and restores the order.
    const int32_t sheet = mode - 2;
    Captions(kTrUpperTab, TonarchShortText(62 + sheet), sheet);
    KeenforgeShiftTabPages(kTrUpperTab, -sheet);
    gTonarchTabShift = -sheet;
    SetControlValue(kTrUpperTab, 0);
  } else if (mode == kExpert) {
    Captions(kTrUpperTab, TonarchShortText(60), upper);
  }
  // 10.
  if (mode != kGlobal) Show(kTrUpperTab, true);
  RedrawControl(kTrUpperPresetMenu, 1);
  RedrawControl(kTrMiddlePresetMenu, 1);
  PumpMessages();
  return mode;
}

// Answers 0 when it had to pull the H slider to the S slider's value, and 1 in the other cases.
int32_t TonarchContrastSliders() {
  const bool german = GetControlValue(kTrLanguage) == 1;
  if (GetControlValue(kTrOneContrast)) {
    const char* label = german ? "Kontrast" : "Contrast";
    SetControlText(kTrSContrast, label);
    SetControlText(kTrHContrast, label);
    Show(kTrHContrast, false);
    SetControlTab(kTrHContrast, -1, -1);
    SetControlPosition(kTrSContrast, -1, 162, -1, -1);
    if (GetControlValue(kTrHContrast) != GetControlValue(kTrSContrast)) {
      SetControlValue(kTrHContrast, GetControlValue(kTrSContrast));
      return 0;
    }
    return 1;
  }
  SetControlText(kTrSContrast, german ? "S-Kontrast" : "S-Contrast");
  SetControlText(kTrHContrast, german ? "L-Kontrast" : "H-Contrast");
  SetControlPosition(kTrSContrast, -1, 157, -1, -1);
  // The separate H slider starts from the S value; a caller with its own H value has to set it
  // after this runs, as ApplyRows does.
  SetControlValue(kTrHContrast, GetControlValue(kTrSContrast));
  Show(kTrHContrast, true);
  SetControlTab(kTrHContrast, kTrMiddleTab, 0);
  return 1;
}
