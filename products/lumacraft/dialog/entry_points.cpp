// Lumacraft's entry points and the start of the dialog until the settings,
// presets and the rest of the event handling join: the slider ranges follow the
// image, the product's arrays are created, and the events answered are the
// hover help, the language, the skin, the mode with its layout and the
// histogram commands.
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftFiles.h"
#include "products/lumacraft/render/LumacraftDriver.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Histograms.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#endif

#include <algorithm>
#include <string>

namespace {

int32_t gHelpSource = -1;  // the control whose help is shown, shown again in a new language

void ShowHelp(int32_t control) {
  gHelpSource = control;
  std::string text;
  if (control == kLcPreviewControl) {
    // The preview: the tool's help for the mode, then the split view's.
    const int32_t m = GetControlValue(kLcMode);
    const bool multi = GetControlValue(kLcMulti) != 0;
    if ((m == kLcModeStudio || m == kLcModeStudioPro) && !multi) text = LumacraftLongText(204);
    else if (m >= kLcModeColors) text = LumacraftLongText(205);
    if (!text.empty()) text += " ";
    text += LumacraftLongText(GetControlValue(kLcSplitView) == 0 ? 208 : multi ? 207 : 206);
  } else {
    text = LumacraftHelpText(control);
  }
  const bool skinned = IsSkinActive() && gParams->skinPaletteIndex > 0;
  SetControlTextColor(kLcHelpBox, skinned ? COLORREF(GetSkinTextColor()) : RGB(0, 0, 0));
  SetControlText(kLcHelpBox, text.c_str());
}

void ShowHistogram() {
  DrawHistogram(kLcHistograms, kLcHistogram, GetControlValue(kLcHistoType), GetControlValue(89), 92, 88,
                GetControlValue(77), kLcLongTexts, 88, 92, 0);
}

const ProductEntryPoints gEntries{LumacraftBuildControls, LumacraftHandleEvent, LumacraftStartDialog,
                                  LumacraftBeforeRender,  LumacraftRender,      LumacraftAfterRender};

}  // namespace

const ProductEntryPoints* LumacraftEntryPoints() { return &gEntries; }

void LumacraftSetDefaultSpot(int32_t mode) {
  FreeArray(kLcSpots);
  if (!AllocArray(kLcSpots, kLcSpotColumns, 1, 1, 4)) return;
  const int32_t values[kLcSpotColumns] = {gContext.hostImageWidth / 2, gContext.hostImageHeight / 2, 2000, 0, 0, 255, 0,
                                          mode == kLcModeStudio ? 100 : 0};
  for (int32_t i = 0; i < kLcSpotColumns; ++i) SetArrayValue(kLcSpots, i, 0, 0, values[i]);
}

int32_t LumacraftHandleEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t previous) {
  if (eventCode == EventRefresh) {
    switch (control) {
      case kLcCommandComputeHistograms: return ComputeHistograms(kLcHistograms, 1, 0);
      case kLcCommandDrawHistogram: ShowHistogram(); return 1;
      case kLcCommandModeLayout: return LumacraftApplyModeLayout(previous);
      case 2: return LumacraftWriteSettings();
      case 3: return LumacraftReadSettings(previous);
      case 9: return LumacraftLogSettings();
      case kLcCommandLanguage:
        LumacraftLoadLanguage(GetControlValue(kLcLanguageCombo));
        LumacraftApplyModeLayout(GetControlValue(kLcMode));
        if (gHelpSource >= 0) ShowHelp(gHelpSource);
        return 0;
      default: return 0;
    }
  }
  // The histogram canvas repaints itself from the current histograms.
  if (eventCode == EventDraw && control == kLcHistogram) return FireEvent(kLcCommandDrawHistogram, EventRefresh, 0);
  if (eventCode == EventMouseEnter) {
    if (!GetControlValue(kLcHelpUpdates) || GetControlState(kLcPicture) & 1) return 0;
#if !VM_PLUGIN_BUILD
    // The shell's own controls carry the shell's help.
    if (ShowShellHelpText(control, kLcHelpBox)) {
      gHelpSource = control;
      RedrawControl(kLcHelpUpdates, 0);
      return 1;
    }
#endif
    ShowHelp(control);
    RedrawControl(kLcHelpUpdates, 0);
    return 1;
  }
  if (eventCode != EventChange || gLumacraftStarting) return 0;
  switch (control) {
    case 254:
    case 255:
      return LumacraftCloseDialog(control);
    case kLcMode:
      LumacraftApplyModeLayout(previous);
      return 1;
    case kLcImageType:
      LumacraftApplyModeLayout(GetControlValue(kLcMode));
      return 1;
    case kLcLanguageCombo:
      return FireEvent(kLcCommandLanguage, EventRefresh, 0);
    case kLcSkinCombo: {
      const int32_t skin = GetControlValue(kLcSkinCombo);
      if (skin >= 2 && skin != previous) ApplySkin(skin);
      return 1;
    }
    case kLcInfoTab:
      if (GetControlValue(kLcInfoTab) == 1 && gContext.product.integers[kLcHistoMarker] != kLcHistogramsCurrent) {
        ComputeHistograms(kLcHistograms, 1, 0);
        gContext.product.integers[kLcHistoMarker] = kLcHistogramsCurrent;
        ShowHistogram();
      }
      return 0;
    case kLcHistoType:
    case 89:
    case 77:
      ShowHistogram();
      return 0;
    default:
      return 0;
  }
}
