// Hushgrain's entry points and the events of the parts built so far: the hover
// help, the language, the skin, the separate colour thresholds, the mode, the
// Listbars switch, the preview settings sets, the preset list with Open and
// Save, Reset, Auto Preset, the Easy Mode levels, the first-run question and
// the files written when the dialog closes.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Navigator.h"

#include <cstdio>
#include <cstring>

HushgrainModuleState gHushgrain;

namespace {

int32_t gHelpSource = -1;  // the control whose help is shown, shown again in a new language

void ShowHelp(int32_t control) {
  gHelpSource = control;
  SetControlTextColor(kHgHelpText, gParams && gParams->skinPaletteIndex > 0 ? GetSkinPanelColor() : RGB(0, 0, 0));
  SetControlText(kHgHelpText, HushgrainHelpText(control));
}

// Cr threshold shown or hidden with the separate-thresholds box, the colour group sized for it.
void LayoutThresholds(bool render) {
  const bool separate = GetControlValue(kHgSeparateThresholds) != 0;
  if (GetControlValue(kHgMode) == 1) SetControlPosition(19, -1, -1, -1, separate ? 53 : 43);
  SetControlPosition(kHgColRadius, -1, separate ? 152 : 142, -1, -1);
  const bool slidersShown = GetControlValue(kHgMode) == 1 && !GetControlValue(kHgListbars);
  SetControlState(kHgCrThreshold, separate && slidersShown ? 3 : 0);
  SetControlText(kHgCbThreshold, HushgrainShortText(separate ? 43 : 44));
  if (!separate && GetControlValue(kHgCrThreshold) != GetControlValue(kHgCbThreshold)) {
    SetControlValue(kHgCrThreshold, GetControlValue(kHgCbThreshold));
    if (render) DoControlAction(3);
  }
}

void RefillPresetList() {
  char folder[kSettingsPathSize] = {};
  GetPresetFolder(folder, kHushgrainProductFolder, kHushgrainRegistryPath);
  HushgrainFillPresetList(folder, kHgPresetList, kHgPresetFilter, kHgPresetCount);
}

// The first run: the welcome question after the dialog came up.
void FirstRunQuestion() {
  SetControlTimer(kHgPresetFilter, 100, 0);
  FireEvent(kHgSkinCombo, EventChange, 0);
  if (ShowQuestionBox("%s\n\n%s", HushgrainLongText(263), HushgrainLongText(285)) == IDYES) {
    SetControlValue(kHgMode, 0);
    HushgrainSwitchMode(0, 1);
    DoControlAction(3);
  }
  SetControlFocus(255);  // the skin's new windows took it
}

// Event 3 of the preview settings tab: the set left keeps the values, a set that holds values is loaded.
int32_t SwitchPreviewSet(int32_t previous) {
  const int32_t set = GetControlValue(kHgPreviewSets);
  if (previous >= 0 && previous <= 2) HushgrainStoreSet(kHgPreviewSetArray, previous);
  if (GetArrayValue(kHgPreviewSetArray, 200, set, 0) == -1) {
    HushgrainApplySettingsSet(kHgPreviewSetArray, set, 0);
    if (GetControlValue(kHgInfoTab) == 1) DrawNavigator(kHgNavigator, kHgNavigatorThumb);
    DoControlAction(3);
  }
  return 1;
}

const ProductEntryPoints gEntries{HushgrainBuildControls, HushgrainHandleEvent, HushgrainStartDialog,
                                  HushgrainBeforeRender,  HushgrainRender,      HushgrainAfterRender};

}  // namespace

const ProductEntryPoints* HushgrainEntryPoints() { return &gEntries; }

void DoNothing() {}

int32_t HushgrainHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous) {
  FilterContext* c = context ? context : &gContext;
  int32_t viewResult = 0;
  if (HushgrainHandleViewEvent(c, control, eventCode, previous, &viewResult)) return viewResult;
  if (eventCode == EventMouseEnter) {
    if (!GetControlValue(kHgHelpUpdates)) return 0;
    ShowHelp(control);
    RedrawControl(kHgHelpUpdates, 0);
    return 1;
  }
  if (eventCode == EventTimer && control == kHgPresetFilter) {
    FirstRunQuestion();
    return 0;
  }
  if (eventCode != EventChange) return 0;
  switch (control) {
    case kHgLanguageCombo:
      HushgrainLoadLanguage(GetControlValue(kHgLanguageCombo));
      LayoutThresholds(false);
      if (gHelpSource >= 0) ShowHelp(gHelpSource);
      if (previous != -1) FireEvent(kHgPresetFilter, EventChange, 0);
      return 0;
    case kHgSeparateThresholds:
      LayoutThresholds(c->dialogShown != 0);
      return 1;
    case kHgMode:
      HushgrainSwitchMode(GetControlValue(kHgMode), previous);
      DoControlAction(3);
      return 1;
    case kHgListbars:
      HushgrainShowListbars();
      return 0;
    case kHgPreviewSets:
      return SwitchPreviewSet(previous);
    case kHgPresetList:
      return HushgrainSelectPreset();
    case kHgPresetFilter:
      RefillPresetList();
      return 0;
    case kHgOpenPreset:
      return HushgrainOpenPreset();
    case kHgSavePreset:
      return HushgrainSavePreset();
    case kHgAutoPreset:
      HushgrainAutoPreset(previous);
      return 0;
    case kHgResetButton:
      SetDialogTitle(kHushgrainTitle);
      HushgrainApplyStartupSettings(GetControlValue(kHgResetMenu), 0, 0);
      return 0;
    case kHgEasyIntensity: case kHgEasyLumReduction: case kHgEasyColReduction: case kHgEasyStrength:
      return HushgrainApplyEasyLevel(control);
    case kHgStartUp:
      if (GetControlValue(kHgStartUp) == 2 && !gHushgrain.ownDefaults[0]) HushgrainApplyStartupSettings(2, 1, 0);
      return 0;
    case 254: case 255:
      return HushgrainSaveAtClose(control == 255);
    default:
      return 0;
  }
}
