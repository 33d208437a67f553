// Lumacraft's start-up (entry point 2): Cloak Mode in the plug-ins, the slider
// ranges from the image, the product's arrays, the window, tool and settings
// of the last run, the start-up choice and the first start's welcome; in the
// plug-ins the host's scripted values for an open dialog.
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftFiles.h"
#include "products/lumacraft/dialog/LumacraftImages.h"
#include "products/lumacraft/parse/LcFiles.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#else
#include "framework/services/ShellHost.h"
#endif

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

int32_t gLumacraftCloakStart = 0;
int32_t gLumacraftStarting = 0;

namespace {

constexpr uint32_t kPlip = (uint32_t('p') << 24) | (uint32_t('l') << 16) | (uint32_t('i') << 8) | uint32_t('p');
constexpr int32_t kCtlOnStartUp = 81, kCtlZoomOut = 90, kCommandDefaults = 8;

bool Exists(int32_t n) { return GetControlClass(n) != 0; }

char* PathText() { return gContext.product.texts[kLcStringPath]; }
constexpr int32_t kTextBytes = sizeof gContext.product.texts[0];

// Slider ranges from the image: the largest radius is a quarter of the smaller side.
void FitSliderRanges(const FilterContext* c) {
  int32_t m = std::min((c->hostImageHeight - 1) / 4, (c->hostImageWidth - 1) / 4);
  if (m < 1) m = 500;
  const int32_t r = 10 * m;
  SetControlRange(kLcMaskRadius, 0, r);
  SetControlRange(kLcLocalRadius1, 80, std::max(80, r));
  SetControlRange(kLcLocalRadius2, 80, std::max(80, r));
  SetControlRange(70, 0, r);
}

void CreateArrays() {
  if (AllocArray(kLcUndo, 257, 2, 1, 4)) FillArray(kLcUndo, 0);
  if (AllocArray(kLcCacheKey, 16, 1, 1, 4)) FillArray(kLcCacheKey, 0);
  EnableHostBuffers(0);
  LumacraftSetDefaultSpot(GetControlValue(kLcMode));
  EnableHostBuffers(1);
  if (AllocArray(kLcColourTable, 6, 4, 1, 4)) FillArray(kLcColourTable, 0);
}

bool ImagePath(char* out) { return GetCurrentImagePath(out) == 1 && out[0]; }

#if VM_PLUGIN_BUILD
// Cloak Mode's marker: true when the start-up ends here (on, Shift not held).
bool CloakedStart() {
  char path[kSettingsPathSize] = {};
  if (!LumacraftUserFilePath(kLcCloakFile, false, path, sizeof path) || !KeenforgeCloakModeOn(path)) return false;
  // The key's down bit: the "pressed since the last query" bit alone would miss a held key.
  if ((GetAsyncKeyState(VK_SHIFT) & 0x8000) == 0) {
    gLumacraftCloakStart = 1;
    return true;
  }
  KeenforgeWriteCloakMarker(path, 0);
  return false;
}

// The host's values of this run for an open dialog ('plip' hosts).
void ApplyScriptedValues(const FilterContext* c) {
  if (c->scriptedValuesPresent <= 0 || GetHostProperty(kPlip, -1) == 0) return;
  for (int32_t n = 0; n < 200; ++n)
    if (GetScriptFlag(n)) SetControlValue(n, GetScriptValue(n));
  LumacraftReadScriptArrays();
  if (gContext.valueCache[kLcPreview] == 0) SetControlValue(kLcPreview, 1);
  FireEvent(kLcCommandModeLayout, EventRefresh, 0);
}
#endif

// The dialog settings file: size, skin, controls 200 to 255 and the tool.
int32_t ReadDialogSettings(int32_t* tool) {
  char path[kSettingsPathSize] = {};
  const bool found = LumacraftUserFilePath(kLcDialogFile, false, path, sizeof path);
  std::snprintf(PathText(), kTextBytes, "%s", found ? path : "");
  const int32_t result = KeenforgeReadDialogIni(found ? path : nullptr, 1, tool, kLcLanguageCombo, kLcSkinCombo, -1);
  // The shared reader knows three tools; the split view is the fourth.
  std::string bytes;
  if (found && ReadSmallFile(path, bytes)) lcparse::ParseDialogTool(bytes, tool);
  return result;
}

void ReadStartSettings() {
  const bool found = LumacraftUserFilePath(kLcSettingsFile, false, PathText(), kTextBytes) && FileExists(PathText()) == 1;
  if (found && LumacraftReadSettings(0)) {
    FireEvent(kLcCommandLanguage, EventRefresh, 0);
    char image[kSettingsPathSize] = {};
    switch (GetControlValue(kCtlOnStartUp)) {
      case 1: FireEvent(kCommandDefaults, EventRefresh, 0); break;
      case 2:
        if (ImagePath(image) && LumacraftLogFilePath(image, PathText(), kTextBytes)) LumacraftReadSettings(0);
        break;
      default: break;
    }
    return;
  }
  // A file that is there but cannot be read is no first start: it stays as it is.
  if (found) {
    FireEvent(kLcCommandLanguage, EventRefresh, 0);
    return;
  }
  if (LocaleLanguage() == 1) SetControlValue(kLcLanguageCombo, 1);
  FireEvent(kLcCommandLanguage, EventRefresh, 0);
  SetControlTimer(5, 100, 1);
  if (GetControlValue(kLcInstantPreview)) FireEvent(kLcInstantPreview, EventChange, 0);
  LumacraftWriteSettingsFile();
}

}  // namespace

int32_t LumacraftStartDialog(FilterContext* context) {
#if VM_PLUGIN_BUILD
  // 1.
  if (CloakedStart()) return 1;
#endif
  gLumacraftStarting = 1;
  // 2.
  FitSliderRanges(context);
  if (!context->dialogShown) {
    // 3. Without its dialog the run renders the values it was given: the
    // arrays start as the dialog's do, and the script texts fill them.
    CreateArrays();
  } else {
    // 4.1
    gLumacraftPrefsChanged = 0;
    gLumacraftSkinApplied = 0;
    int32_t tool = 0;
    context->bandedFlag = 0;
    SetDialogSizeGrip(1);
    // 4.2 The zoom list centred on the zoom-out button.
    if (Exists(kLcZoomList) && Exists(kCtlZoomOut)) {
      const int32_t h87 = GetControlPixelRect(kLcZoomList, 3), h90 = GetControlPixelRect(kCtlZoomOut, 3);
      SetControlPositionPixels(kLcZoomList, GetControlPixelRect(kLcZoomList, 0),
                               GetControlPixelRect(kCtlZoomOut, 1) + (h90 - h87) / 2, GetControlPixelRect(kLcZoomList, 2),
                               h87);
    }
    // 4.3
    const bool themes = AreThemesActive() != 0;
    const char* menu = themes ? "buttonmenu_simple3.bmp" : "buttonmenu_simple2.bmp";
    for (int32_t n : {kLcPresetMenuButton, kLcSpotMenuButton})
      if (Exists(n)) SetControlImage(n, menu, 66);
    if (Exists(237)) SetControlImage(237, themes ? "minimize2.bmp" : "minimize.bmp", 66);
    if (Exists(238)) SetControlImage(238, themes ? "max2.bmp" : "max.bmp", 66);
    if (Exists(239)) SetControlImage(239, themes ? "cancel2.bmp" : "cancel.bmp", 66);
    // 4.4
    SetEditLiveDelay(500);
    // 4.5
    int32_t* saved = context->product.integers;
    saved[kLcDialogRunning] = 1111;
    saved[1] = 1;
    saved[kLcDragState] = 0;
    saved[kLcSelectedSpot] = 0;
    context->product.reals[kLcFocusX] = context->product.reals[kLcFocusY] = 0;
    context->product.reals[17] = context->product.reals[18] = 0;
    // 4.6
    const COLORREF sheet = GetControlBackColor(kLcTopTab);
    for (int32_t n : {94, 108, 109, 110, 111, 112, 113, 115, 116, 117, 118, 119})
      if (Exists(n)) SetControlBackColor(n, sheet);
    // 4.7, 4.8
    FitSliderRanges(context);
    CreateArrays();
    // 4.9, 4.10
    CreateUserFolders(kLcProductFolder);
    const int32_t dialogRead = ReadDialogSettings(&tool);
    // 4.11
    ZoomPreview(kZoomFit, 1);
    // 4.12
    const int32_t skin = GetControlValue(kLcSkinCombo);
    if (skin > 0) gLumacraftSkinApplied = 1;
    if (skin > 1) {
      SetControlLink(kLcProgressBar, kLcTimingText);
      SetControlState(kLcTimingText, 0);
      if (Exists(kLcHistogram)) SetControlBackColor(kLcHistogram, GetControlBackColor(kLcInfoTab));
    }
    // 4.13 - 4.15
    ReadStartSettings();
    // 4.16
    gLumacraftTool = std::clamp(tool, 0, 3);
    FireEvent(kLcHandTool + gLumacraftTool, EventChange, 65535);
    // 4.17
    for (int32_t n : {237, 238, 239})
      if (Exists(n)) RedrawControl(n, 1);
#if VM_PLUGIN_BUILD
    // 5.
    ApplyScriptedValues(context);
#endif
    // 6.
    for (int32_t n : {24, 44, 27, 47, 1, 21, 41, 70, 60})
      if (Exists(n)) SetSliderExponent(n, 200);
    if (Exists(kLcTimingText)) SetControlText(kLcTimingText, "");
    ShowImageInfo(197);
    // 7. A dialog maximised at closing comes back maximised.
    if (dialogRead == -2) {
      const int32_t w = GetDialogClientWidth(), h = GetDialogClientHeight();
#if !VM_PLUGIN_BUILD
      if (gImageCount == 0) ApplyControlAnchors(w, h);
#else
      ApplyControlAnchors(w, h);
#endif
      const uint32_t sig = context->hostSignature;
      const bool affinity = sig == 0x50666641u || sig == 0x41666650u;  // 'PffA', 'AffP'
      if (affinity) SetManualLayout(1);
      MaximizeDialog(3, w, h);
      if (affinity) SetManualLayout(0);
      UpdateAnchorMargins();
      ZoomPreview(kZoomFit, 1);
    }
    gLumacraftStarting = 0;
    return 0;
  }
  // 6.
  for (int32_t n : {24, 44, 27, 47, 1, 21, 41, 70, 60})
    if (Exists(n)) SetSliderExponent(n, 200);
  gLumacraftStarting = 0;
  return 0;
}
