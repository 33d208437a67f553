// Tintvane's entry points: its controls, a start on the shared settings code,
// the events the dialog answers so far, and a plain copy as the render until
// the effect render joins.
#include "products/tintvane/dialog/Tintvane.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneDialogSettings.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/tintvane/events/TintvaneEvents.h"
#include "framework/Controls.h"
#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#endif
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/PixelAccess.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "framework/skins/Palette.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#endif

#include <windows.h>

#include <algorithm>
#include <iterator>

#if TV_WITH_RENDER
#include "products/tintvane/render/TintvaneRender.h"
#endif

// Set while the start restores the dialog: the skin is applied once it is laid out.
bool gTvStarting = false;
bool gTvStartDone = false;

namespace {

bool gSilentStarted = false;

#if VM_PLUGIN_BUILD
// The host's script texts carry the curves' point counts and the effect
// points, which live in the product's globals.
void BindScriptTexts() {
  static_assert(sizeof(NvPoint) == 2 * sizeof(int32_t), "an effect point is one pair");
  SetScriptTextBindings(gCurvePointCount, reinterpret_cast<int32_t(*)[2]>(gEffectPoints));
}

// A run that replays an action in a host that plays actions.
bool PlaysAction() { return GetHostProperty(0x706C6970u /* 'plip' */, -1) != 0; }
#endif

constexpr int32_t kPreviewCheck = 339;

int32_t BeforeRender(FilterContext* c) {
#if VM_PLUGIN_BUILD
  // A run without the dialog (an action replayed, the last filter again) has
  // the product's arrays made once and renders the controls' values as they
  // stand: the defaults, or what the action set. The grain seed is left as it
  // is (0 in a fresh load, the dialog's seed after a dialog run): an action
  // does not carry it, and a seed from the clock would give every replay
  // other grain.
  if (!c->dialogShown && !gSilentStarted) {
    gSilentStarted = true;
    NvSetProduct(&TintvaneDescription());
    NoirvaneCreateWorkingArrays();
    // The texts were parsed at Start, before the arrays took their defaults.
    if (c->scriptedValuesPresent > 0 && PlaysAction()) ParseScriptTextArrays();
    for (int32_t n = 0; n < kControlCount; ++n) c->valueCache[n] = GetControlValue(n);
  }
#else
  (void)c;
#endif
  return 1;
}

#if TV_WITH_RENDER
int32_t Render(FilterContext* c) { return TintvaneRender(c); }
#else
// The preview shows the image as it is until the effect render joins.
int32_t Render(FilterContext* c) {
  const int32_t rows = c->renderBottom - c->renderTop;
  for (int32_t y = c->renderTop; y < c->renderBottom; ++y) {
    if (((y - c->renderTop) & 31) == 0 && UpdateProgress(y - c->renderTop, rows) != 0) return 0;
    for (int32_t x = c->renderLeft; x < c->renderRight; ++x)
      for (int32_t ch = 0; ch < 3; ++ch) c->accessors.setOutput(x, y, ch, c->accessors.getInput(x, y, ch));
  }
  return 1;
}
#endif

int32_t AfterRender(FilterContext*) {
  if (GetPhysicalKeyState(1) >= 0) NoirvaneRecordUndoStep();
  return 1;
}

const ProductEntryPoints gEntries{TintvaneBuildControls, TintvaneHandleEvent, TintvaneStartDialog,
                                  BeforeRender,          Render,              AfterRender};

}  // namespace

const ProductEntryPoints* TintvaneEntryPoints() {
  NvSetProduct(&TintvaneDescription());
#if VM_PLUGIN_BUILD
  BindScriptTexts();
#endif
  return &gEntries;
}

int32_t TintvaneStartDialog(FilterContext* context) {
  NvSetProduct(&TintvaneDescription());
  gTvStarting = true;
  gTvStartDone = false;
  context->bandedFlag = 0;
  SetDialogSizeGrip(1);
  CreateUserFolders(NvProduct().productFolder);
  std::fill(std::begin(gGroupActive), std::end(gGroupActive), 1);
  NoirvaneCreateWorkingArrays();
  // Previews run on the persistent pool from here on, as Noirvane's do.
  CreateWorkerPool();
  gUsePersistentPool = 1;
  gGrainSeed = int32_t(GetTickCount() & 0x7FFFFFFF);
  // A damaged or missing file leaves the defaults; neither file is written before OK or Cancel.
  NoirvaneReadDialogSettings();
  if (GetControlValue(kPreviewCheck) == 0) SetControlValue(kPreviewCheck, 1);
  // No settings store yet: the first start, which offers Easy mode once the dialog is up.
  char store[kSettingsPathSize];
  const bool firstStart =
      !GetUserFilePath(store, NvProduct().productFolder, NvProduct().storeFile, 0, NvProduct().registryPath);
  NoirvaneLoadPreviewSets();
#if VM_PLUGIN_BUILD
  // A host's action shown in the dialog wins over the stored settings: the
  // framework applied its values before the settings were read, and its
  // curves and tables were parsed before the arrays took their defaults.
  if (context->scriptedValuesPresent > 0 && PlaysAction()) {
    for (int32_t n = 0; n < kScriptControlCount; ++n) {
      if (!GetScriptFlag(n) || GetControlClass(n) == 0) continue;
      const int32_t v = GetScriptValue(n);
      SetControlValue(n, v);
      if (GetControlClass(n) == ClassButton) SetControlBackColor(n, COLORREF(v));
    }
    ParseScriptTextArrays();
    if (GetControlValue(kPreviewCheck) == 0) SetControlValue(kPreviewCheck, 1);
  }
#endif
  FireEvent(kTvLanguageCombo, EventChange, 0);
  // The mode's layout, and the mode that later changes start from.
  FireEvent(kTvModeCombo, EventChange, 0);
  FireEvent(kTvMainTab, EventChange, 0);
  NoirvaneLayoutPanels(1, 0);
  gTvStarting = false;
  // The skin's replacement windows take the places the controls have after the sizing.
  if (GetControlValue(kTvSkinCombo) >= 2) ApplySkin(GetControlValue(kTvSkinCombo));
  NoirvaneResetUndo();
  gTvStartDone = true;
  if (firstStart) SetControlTimer(5, 100, 1);
  return 1;
}
