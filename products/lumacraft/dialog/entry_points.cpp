// Lumacraft's entry points and the start of the dialog until the settings and
// presets join: the slider ranges follow the image and the product's arrays are
// created. The events are handled in events.cpp.
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftEvents.h"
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

int32_t gLumacraftCloakStart = 0;

namespace {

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
  LumacraftSetDefaultSpot(GetControlValue(kLcMode));
  if (AllocArray(kLcColourTable, 6, 4, 1, 4)) FillArray(kLcColourTable, 0);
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

int32_t LumacraftStartDialog(FilterContext* context) {
  gLumacraftStarting = 1;
  FitSliderRanges(context);
  CreateArrays();
  if (context->dialogShown || context->queryFlag) {
    LumacraftLoadLanguage(GetControlValue(kLcLanguageCombo));
    LumacraftApplyModeLayout(0);
  }
  gLumacraftStarting = 0;
  return 0;
}
