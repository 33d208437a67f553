// Tonarch's entry points, the start of the dialog (selector 2), the
// before-render passes of the standalone program and the plug-ins (selector
// 3; in the plug-ins the end of a cloaked run), the after-render pass and the
// image-cache reset the standalone shell calls.
#include "products/tonarch/dialog/Tonarch.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "framework/skins/Palette.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"
#if VM_PLUGIN_BUILD
#include "framework/services/HostGlobals.h"
#include "host/plugin/PluginServices.h"
#endif

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

int32_t gTonarchHostMask = 0;
int32_t gTonarchCloakedRun = 0;

namespace {

constexpr uint32_t kImageMode = 66;
constexpr int32_t kCommand = EventRefresh;

#if VM_PLUGIN_BUILD
int32_t TonarchBeforeRenderEntry(FilterContext* c) { return TonarchBeforeRenderPlugin(c); }
#else
int32_t TonarchBeforeRenderEntry(FilterContext* c) { return TonarchBeforeRender(c); }
#endif

const ProductEntryPoints gEntries{TonarchBuildControls,     TonarchHandleEvent, TonarchStartDialog,
                                  TonarchBeforeRenderEntry, TonarchRender,      TonarchAfterRender};

bool ControlExists(int32_t n) { return GetControlClass(n) != 0; }

void FreshPreviewSets() {
  if (AllocArray(kTrPreviewSetArray, kTrSetRows, 3, 1, 4) == 1) FillArray(kTrPreviewSetArray, 0);
}

const char* FileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

#if VM_PLUGIN_BUILD
// Cloak Mode: true when the start ends here (marker on, Shift not held).
bool CloakedStart(FilterContext* c) {
  char* path = c->product.texts[kTrFilePathText];
  if (!TonarchUserFile(path, kTonarchCloakFile, 0) || !KeenforgeCloakModeOn(path)) return false;
  if (GetPhysicalKeyState(VK_SHIFT) >= 0) {
    gTonarchCloakedRun = 1;
    return true;
  }
  // Shift held: Cloak Mode off, and the dialog shows.
  if (TonarchUserFile(path, kTonarchCloakFile, 1)) KeenforgeWriteCloakMarker(path, 0);
  return false;
}

void ApplyScriptedValues(FilterContext* c) {
  if (c->scriptedValuesPresent == 0 || !(c->queryFlag == 0 || c->dialogShown)) return;
  for (int32_t n = 0; n < 240; ++n) {
    if (!GetScriptFlag(n) || !ControlExists(n)) continue;
    const int32_t v = GetScriptValue(n);
    SetControlValue(n, v);
    if (GetControlClass(n) == 10) SetControlBackColor(n, COLORREF(v));
  }
  if (!GetControlValue(kTrPreviewOn)) SetControlValue(kTrPreviewOn, 1);
  c->product.integers[kTrDragState] = 0;
  FireEvent(kTrMode, EventChange, GetControlValue(kTrMode));
}
#endif

void HostMaskFlag(FilterContext* c) {
  const uint32_t sig = c->hostSignature;
  if (sig == 0x50535049u || sig == 0x44414436u || sig == 0x55503230u || sig == 5573004u) gTonarchHostMask = -1;
  if (sig == 0x3842494Du && GetCurrentImagePath(c->product.texts[kTrFilePathText]) == 1 &&
      c->product.texts[kTrFilePathText][0])
    gTonarchHostMask = -1;
  if (!c->haveMask) gTonarchHostMask = 0;
}

// Step 11: the settings file, or on the first start the language from the locale and a new file.
void ReadSettings(FilterContext* c) {
  char* path = c->product.texts[kTrFilePathText];
  c->product.integers[kTrLoadMode] = 0;
  const bool found = TonarchUserFile(path, kTonarchSettingsFile, 0) && FileExists(path) == 1;
  if (found && FireEvent(3, kCommand, 0)) {
    FireEvent(83, kCommand, 0);
    switch (GetControlValue(kTrStartUp)) {
      case 1:
        FireEvent(8, kCommand, 0);
        break;
      case 2: {
        char* image = c->product.texts[kTrImagePathText];
        if (GetCurrentImagePath(image) == 1 && image[0]) {
          char folder[kSettingsPathSize] = {};
          TonarchLogFolder(folder);
          std::snprintf(path, 512, "%s%s.trp", folder, FileNameOf(image));
          FireEvent(3, kCommand, 0);
        }
        break;
      }
      default:
        break;
    }
    return;
  }
  SetControlValue(kTrLanguage, LocaleLanguage());
  FireEvent(83, kCommand, 0);
  if (GetControlValue(kTrInstantPreview)) FireEvent(kTrInstantPreview, EventChange, 0);
  // A file that exists but cannot be read is kept as it is; only a missing one is written.
  if (!found && TonarchUserFile(path, kTonarchSettingsFile, 1)) FireEvent(2, kCommand, 0);
}

}  // namespace

const ProductEntryPoints* TonarchEntryPoints() { return &gEntries; }

int32_t TonarchStartDialog(FilterContext* context) {
  FilterContext* c = context ? context : &gContext;
#if VM_PLUGIN_BUILD
  if (CloakedStart(c)) return 1;
#endif
  int32_t dialogRead = 0;
  if (c->dialogShown) {
    // 1.
    c->bandedFlag = 0;
    c->product.integers[kTrReadyMarker] = kTrDialogReady;
    gTonarchPrefsChanged = 0;
    gTonarchTabShift = 0;
    gTonarchSkinApplied = 0;
    // 2.
    const bool themes = AreThemesActive() != 0;
    const char* titleImages[3] = {themes ? "minimize2.bmp" : "minimize.bmp", themes ? "max2.bmp" : "max.bmp",
                                  themes ? "cancel2.bmp" : "cancel.bmp"};
    for (int32_t i = 0; i < 3; ++i)
      if (ControlExists(237 + i)) SetControlImage(237 + i, titleImages[i], kImageMode);
    SetDialogSizeGrip(1);
    // 3.
    const int32_t h91 = GetControlPixelRect(kTrZoomOut, 3), h129 = GetControlPixelRect(kTrZoomList, 3);
    SetControlPositionPixels(kTrZoomList, GetControlPixelRect(kTrZoomList, 0),
                             GetControlPixelRect(kTrZoomOut, 1) + (h91 - h129) / 2, GetControlPixelRect(kTrZoomList, 2),
                             h129);
    // 4.
    int32_t* ints = c->product.integers;
    ints[0] = ints[kTrStretchLow] = ints[kTrStretchHigh] = ints[27] = 0;
    ints[kTrSelectedBox] = 1;
    ints[kTrDragState] = 0;
    double* reals = c->product.reals;
    reals[kTrFocusX] = reals[kTrFocusY] = reals[17] = reals[18] = 0;
    c->product.texts[kTrOwnDefaultsText][0] = 0;
    SetControlZOrder(kTrPreviewSets, 0);
    // 5.
    FreshPreviewSets();
    if (AllocArray(kTrCacheKeys, 4, 15, 1, 4) == 1) FillArray(kTrCacheKeys, 0);
    // 6.
    for (int32_t n : {kTrGlobalPresetMenu, kTrUpperPresetMenu, kTrMiddlePresetMenu})
      SetControlImage(n, themes ? "buttonmenu_simple3.bmp" : "buttonmenu_simple2.bmp", kImageMode);
    SetEditLiveDelay(500);
    // Previews run on the persistent pool from here on.
    CreateWorkerPool();
    gUsePersistentPool = 1;
    // 7.
    HostMaskFlag(c);
    // 8, 9.
    CreateUserFolders(kTonarchProductFolder);
    char* path = c->product.texts[kTrFilePathText];
    const bool haveDialogIni = TonarchUserFile(path, kTonarchDialogFile, 0);
    int32_t tool = gTonarchTool;
    dialogRead = KeenforgeReadDialogIni(haveDialogIni ? path : nullptr, 1, &tool, kTrLanguage, kTrSkin, -1);
    gTonarchTool = std::clamp(tool, 0, 2);
    ZoomPreview(kZoomFit, 1);
    // 10. Without a dialog settings file nothing has put the skin on yet: a
    // first start shows the default skin (or the one the maker's skin file names).
    if (dialogRead == 0) ApplyStoredSkin(kTrSkin, -1);
    if (GetControlValue(kTrSkin) > 0) {
      gTonarchSkinApplied = 1;
      if (GetControlValue(kTrSkin) > 1) {
        SetControlLink(250, kTrRenderTime);
        SetControlState(kTrRenderTime, 0);
        SetControlBackColor(kTrHistogram, GetControlBackColor(kTrLowerTab));
      }
    }
    // 11.
    ReadSettings(c);
    // 12.
    FireEvent(kTrHandTool + gTonarchTool, EventChange, 0xFFFF);
  }
#if VM_PLUGIN_BUILD
  // 13.
  ApplyScriptedValues(c);
#endif
  // 14.
  ShowImageInfo(kTrImageInfo);
  // 15.
  if (c->dialogShown && dialogRead == -2) {
    const int32_t w = GetDialogClientWidth(), h = GetDialogClientHeight();
#if VM_PLUGIN_BUILD
    ApplyControlAnchors(w, h);
#else
    if (!GetArrayPointer(kArrayFullSource)) ApplyControlAnchors(w, h);
#endif
    const bool manual = c->hostSignature == 0x50666641u || c->hostSignature == 0x41666650u;
    if (manual) SetManualLayout(1);
    MaximizeDialog(3, w, h);
    if (manual) SetManualLayout(0);
    UpdateAnchorMargins(w, h);
    ZoomPreview(kZoomFit, 1);
  }
  return 0;
}

int32_t TonarchBeforeRender(FilterContext* c) {
  if (c->dialogShown && GetControlValue(kTrLowerTab) == kTrInfoSheet) ShowImageInfo(kTrImageInfo);
  return 0;
}

int32_t TonarchBeforeRenderPlugin(FilterContext* c) {
  if (!gTonarchCloakedRun) {
    if (!c->dialogShown) {
      // The final pass renders the controls' values as they stand, in one
      // piece: the Dynamic, Adaptive and Local results and the tone tables are
      // measured over the render area, so bands of the host's image would each
      // get their own (seams, and a replayed action unlike the dialog's result).
      for (int32_t n = 0; n < kControlCount; ++n) c->valueCache[n] = GetControlValue(n);
      c->bandedFlag = 0;
    }
    return 0;
  }
  gTonarchCloakedRun = 0;
  if (c->dialogShown || c->queryFlag == 0) {
    FreshPreviewSets();
    char* path = c->product.texts[kTrFilePathText];
    c->product.integers[kTrLoadMode] = 0;
    if (TonarchUserFile(path, kTonarchSettingsFile, 0)) FireEvent(3, kCommand, 0);
    for (int32_t n = 0; n < kControlCount; ++n) c->valueCache[n] = GetControlValue(n);
  }
  c->bandedFlag = 0;
  DoControlAction(ActionApply);
  return 1;
}

int32_t TonarchAfterRender(FilterContext*) { return 1; }

int32_t TonarchResetImageCache() {
  FreeArray(kTrDynamicCache);
  FreeArray(kTrAdaptiveCache);
  return FreeArray(kTrLocalCache);
}
