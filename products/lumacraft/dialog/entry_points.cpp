// Lumacraft's entry points and the default light spot. The start-up is in
// startup.cpp, the events are handled in events.cpp.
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

// The members are filled by position, so the order here must match the declaration of
// ProductEntryPoints.
const ProductEntryPoints gEntries{LumacraftBuildControls, LumacraftHandleEvent, LumacraftStartDialog,
                                  LumacraftBeforeRender,  LumacraftRender,      LumacraftAfterRender};

}  // namespace

const ProductEntryPoints* LumacraftEntryPoints() { return &gEntries; }

// The old array goes first, so a failed allocation leaves no spots at all. A 4000 by 3000 image
// gets one spot with the row 2000, 1500, 2000, 0, 0, 255, 0 and then 100 in studio mode or 0 in
// the other modes.
void LumacraftSetDefaultSpot(int32_t mode) {
  FreeArray(kLcSpots);
  if (!AllocArray(kLcSpots, kLcSpotColumns, 1, 1, 4)) return;
  const int32_t values[kLcSpotColumns] = {gContext.hostImageWidth / 2, gContext.hostImageHeight / 2, 2000, 0, 0, 255, 0,
                                          mode == kLcModeStudio ? 100 : 0};
  for (int32_t i = 0; i < kLcSpotColumns; ++i) SetArrayValue(kLcSpots, i, 0, 0, values[i]);
}
