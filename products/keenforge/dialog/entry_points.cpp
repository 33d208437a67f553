// Keenforge's entry points: its controls, a start that lays out the defaults,
// the event handler of events/, and the render (a plain copy where the
// sharpening render is not built).
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/events/KeenforgeEvents.h"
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
bool gKeenforgeStarting = false;

namespace {

void RunAutoRules() {
  KeenforgeAutoSharpen();
  KeenforgeAutoSurface();
  KeenforgeAutoRadius();
  KeenforgeShowPrintSize();
}

int32_t BeforeRender(FilterContext* c) {
#if VM_PLUGIN_BUILD
  // A run without the dialog renders the controls' values as they stand.
  if (!c->dialogShown)
    for (int32_t n = 0; n < kControlCount; ++n) c->valueCache[n] = GetControlValue(n);
#else
  (void)c;
#endif
  return 1;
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
                                  BeforeRender,           Render,               AfterRender};

}  // namespace

const ProductEntryPoints* KeenforgeEntryPoints() { return &gEntries; }

int32_t KeenforgeStartDialog(FilterContext* context) {
  gKeenforgeStarting = true;
  gKfHelpSource = -1;
  gKeenforgeTool = 0;
  gTabPageShift = 0;
  gSkinApplied = 0;
  SetDialogSizeGrip(1);
  SetEditLiveDelay(0);
  context->savedIntegers[1] = context->savedIntegers[2] = 0;
  SetSliderDivisor(12, 10);
  SetSliderDivisor(5, 10);
  CreateUserFolders(kKeenforgeProductFolder);
  // The three preview sets and the render's value log.
  if (AllocArray(kKfPreviewSetArray, 257, 3, 1, 4) == 1) FillArray(kKfPreviewSetArray, 0);
  AllocArray(kKfValueLog, 245, 2, 1, 4);
  SetControlValue(kKfLanguageCombo, LocaleLanguage() == 1 ? 1 : 0);
  KeenforgeLoadLanguage(GetControlValue(kKfLanguageCombo));
  KeenforgeLayoutMode(GetControlValue(kKfMode), -1);
  const int32_t mode = GetControlValue(kKfMode);
  if (mode == KfEasyMode || mode == KfClassicMode || mode == KfAdvancedMode) FireEvent(kKfWorkflow, EventChange, 0);
  SetControlValue(87, 11);  // 100%
  RunAutoRules();
  gKeenforgeStarting = false;
  // The skin remembered in the dialog settings comes with their reader; until
  // then a dialog starts in the system's look and a chosen skin applies at once.
  return 1;
}
