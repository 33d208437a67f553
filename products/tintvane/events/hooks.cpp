// The handler's hooks into the menus and the preview tools: each answers -1
// when the event is not its own.
#include "products/tintvane/events/TintvaneEvents.h"
#include "products/tintvane/menus/TintvaneMenus.h"
#include "products/tintvane/tools/TintvaneTools.h"

int32_t TintvaneShowMenu(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous) {
  int32_t result = 0;
  return TintvaneMenuEvent(context, control, eventCode, previous, &result) ? result : -1;
}

int32_t TintvaneToolHook(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous) {
  int32_t result = 0;
  return TintvaneToolEvent(context, control, eventCode, previous, &result) ? result : -1;
}
