// Huelave's entry points and the start values of the dialog state (the
// handler is in events.cpp, the start-up in startup.cpp).
#include "products/huelave/dialog/Huelave.h"
#include "products/huelave/dialog/HuelaveTables.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/PixelAccess.h"
#include "framework/Skins.h"

#include <algorithm>
#include <cmath>

// Holds the module state shared by the dialog code and hands out a fixed table of six callbacks
// for building, events, start-up and rendering. HuelaveResetState puts the context's integers and
// reals back to their start values: source box selected, no drag, both colours the same grey.
HuelaveModuleState gHuelave;

namespace {

const ProductEntryPoints gEntries{HuelaveBuildControls, HuelaveHandleEvent, HuelaveStartDialog,
                                  HuelaveBeforeRender,  HuelaveRender,      HuelaveAfterRender};

}  // namespace

const ProductEntryPoints* HuelaveEntryPoints() { return &gEntries; }

void HuelaveResetState(FilterContext* c) {
  HlInt(c, kHlSelectedBox) = 1;
  HlInt(c, kHlDragState) = 0;
  HlInt(c, kHlHistogramState) = kHlHistogramOpen;
  HlInt(c, kHlAntsPhase) = 0;
  HlInt(c, kHlAutoPending) = 0;
  HlInt(c, kHlPresetLoadMode) = 0;
  HlInt(c, kHlSourceColour) = int32_t(RGB(128, 128, 128));
  HlInt(c, kHlTargetColour) = int32_t(RGB(128, 128, 128));
  // An area count of 0 means nothing sampled yet; the first drag of area 1 raises it to 1.
  for (HuelaveStateReal r : {kHlArea1X0, kHlArea1X1, kHlArea1Y0, kHlArea1Y1, kHlArea2X0, kHlArea2X1, kHlArea2Y0,
                             kHlArea2Y1, kHlSplitX, kHlSplitY, kHlAreaCount, kHlMoveArea})
    HlReal(c, r) = 0;
}

