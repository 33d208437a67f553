// Hushgrain's entry points and the start of the dialog until the settings,
// presets and event handling join: the controls keep the values of the table,
// the language follows control 216, and the events answered are the hover help,
// the language, the skin and the separate colour thresholds.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"

#include <cstdio>
#include <cstring>

HushgrainModuleState gHushgrain;

namespace {

bool gStarting = false;
int32_t gHelpSource = -1;  // the control whose help is shown, shown again in a new language

void ShowHelp(int32_t control) {
  gHelpSource = control;
  SetControlTextColor(kHgHelpText, RGB(0, 0, 0));
  SetControlText(kHgHelpText, HushgrainHelpText(control));
}

// Cr threshold shown or hidden with the separate-thresholds box, the colour group sized for it.
void LayoutThresholds(bool render) {
  const bool separate = GetControlValue(kHgSeparateThresholds) != 0;
  SetControlPosition(19, -1, -1, -1, separate ? 53 : 43);
  SetControlPosition(kHgColRadius, -1, separate ? 152 : 142, -1, -1);
  SetControlState(kHgCrThreshold, separate ? 3 : 0);
  SetControlText(kHgCbThreshold, HushgrainShortText(separate ? 43 : 44));
  if (!separate && GetControlValue(kHgCrThreshold) != GetControlValue(kHgCbThreshold)) {
    SetControlValue(kHgCrThreshold, GetControlValue(kHgCbThreshold));
    if (render) DoControlAction(3);
  }
}

// The preset count: the language's "%d presets" filled with the list's items.
void ShowPresetCount() {
  char format[64];
  std::snprintf(format, sizeof format, "%s", GetControlText(8));
  if (std::strstr(format, "%d") && FormatFitsArguments(format, "d")) SetControlTextF(8, format, GetItemCount(4));
}

const ProductEntryPoints gEntries{HushgrainBuildControls, HushgrainHandleEvent, HushgrainStartDialog,
                                  HushgrainBeforeRender,  HushgrainRender,      HushgrainAfterRender};

}  // namespace

const ProductEntryPoints* HushgrainEntryPoints() { return &gEntries; }

void DoNothing() {}

int32_t HushgrainApplyStartupSettings(int32_t, int32_t, int32_t) { return 0; }
int32_t HushgrainSyncEasyLevels() { return 1; }

int32_t HushgrainStartDialog(FilterContext* context) {
  gStarting = true;
  context->bandedFlag = 1;
  HushgrainLoadLanguage(GetControlValue(kHgLanguageCombo));
  LayoutThresholds(false);
  ShowPresetCount();
  int32_t level = 0;
  const int32_t kb = HushgrainCpuCacheSize(&level);
  SetControlTextF(kHgCacheText, "%dK\nL%d cache", kb, level);
  gStarting = false;
  return 1;
}

int32_t HushgrainHandleEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t previous) {
  if (eventCode == EventMouseEnter) {
    if (!GetControlValue(kHgHelpUpdates)) return 0;
    ShowHelp(control);
    RedrawControl(kHgHelpUpdates, 0);
    return 1;
  }
  if (eventCode != EventChange || gStarting) return 0;
  switch (control) {
    case kHgLanguageCombo:
      HushgrainLoadLanguage(GetControlValue(kHgLanguageCombo));
      LayoutThresholds(false);
      if (gHelpSource >= 0) ShowHelp(gHelpSource);
      ShowPresetCount();
      return 0;
    case kHgSkinCombo: {
      const int32_t skin = GetControlValue(kHgSkinCombo);
      if (skin >= 2 && skin != previous) ApplySkin(skin);
      return 1;
    }
    case kHgSeparateThresholds:
      LayoutThresholds(true);
      return 1;
    default:
      return 0;
  }
}
