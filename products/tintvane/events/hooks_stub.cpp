// Stand-ins for the menus, the preview tools, the brush and the thumbnails
// until they are linked in: no menu opens, the tool buttons only note the
// chosen tool, and nothing is painted or rendered.
#include "products/tintvane/events/TintvaneEvents.h"

#include "framework/Events.h"
#include "products/noirvane/events/NoirvaneEvents.h"

int32_t TintvaneShowMenu(FilterContext*, int32_t, int32_t, int32_t) { return -1; }

int32_t TintvaneToolEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t) {
  if (eventCode == EventChange && control >= tv::kHandTool && control <= tv::kSplitTool) {
    gCurrentTool = control - tv::kHandTool;
    return 1;
  }
  return -1;
}

void TintvaneCommitStroke() {}

void TintvaneRenderThumbnails(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
