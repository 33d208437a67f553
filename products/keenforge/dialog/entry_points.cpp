// Keenforge's entry points: its controls, the start-up and before-render pass
// of start_dialog.cpp, the event handler of events/, and the render (a plain
// copy where the sharpening render is not built).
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

namespace {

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
                                  KeenforgeBeforeRender,  Render,               AfterRender};

}  // namespace

const ProductEntryPoints* KeenforgeEntryPoints() { return &gEntries; }
