// Product entry points, the guarded dispatcher that calls them, and the
// framework's event model.
#pragma once

#include "framework/FilterContext.h"

// Selectors of CallUserCode.
enum ProductSelector : int32_t {
  SelectorBuildControls = 0,
  SelectorHandleEvent = 1,
  SelectorStartDialog = 2,
  SelectorBeforeRender = 3,
  SelectorRender = 4,
  SelectorAfterRender = 5,
};

// The six entry points a product supplies. A missing entry answers 0.
struct ProductEntryPoints {
  int32_t (*BuildControls)(FilterContext* context);
  int32_t (*HandleEvent)(FilterContext* context, int32_t control, int32_t eventCode, int32_t previousValue);
  int32_t (*StartDialog)(FilterContext* context);
  int32_t (*BeforeRender)(FilterContext* context);
  int32_t (*Render)(FilterContext* context);
  int32_t (*AfterRender)(FilterContext* context);
};

// Registers the product's entry points (the table must outlive the run);
// answers the previous table. A product registers before the framework starts:
// the standalone program before its session, the plug-in when its module loads.
const ProductEntryPoints* SetProductEntryPoints(const ProductEntryPoints* entries);

enum EventCode : int32_t {
  EventNone = 0,
  EventChange = 3,
  EventDoubleClick = 4,
  EventMouseEnter = 9,
  EventMouseLeave = 10,
  EventMouseMove = 11,
  EventLeftDown = 12,
  EventLeftUp = 13,
  EventRightDown = 14,
  EventRightUp = 15,
  EventTimer = 16,
  EventZoom = 17,
  EventKeyDown = 18,
  EventKeyUp = 19,
  EventValueChanged = 20,
  EventSize = 21,
  EventLayoutDone = 23,
  EventDraw = 24,
  EventRefresh = 25,
  EventDropDown = 26,
  EventCloseUp = 27,
  EventContextMenu = 28,
  EventFocus = 29,
  EventBlur = 30,
  EventPan = 31,
  EventTabReset = 37,
  EventMenuCommand = 38,
  EventShown = 39,
};

enum ControlAction : int32_t {
  ActionNone = 0,
  ActionCancel = 1,
  ActionApply = 2,
  ActionPreview = 3,
  ActionAbout = 5,
  ActionRelayout = 7,
};

// Calls one entry point under the fault guard. A hardware fault in product code
// shows "Error Message" and answers -128 (also into the result word when no
// dialog is up); a console break answers -128 without a box; other exceptions
// pass on. Selectors other than 0..5 answer 1.
int32_t CallUserCode(int32_t selector, FilterContext* context);
// One event: the shell's turn (standalone), the product's, then the control's action.
int32_t DispatchEvent(int32_t control, int32_t eventCode, int32_t previousValue, uint32_t message, uint32_t extra,
                      int32_t doAction, int32_t defaultResult, int32_t force);
// An event is being handled: DispatchEvent drops others unless forced.
bool IsDispatchingEvent();
// An event of product code straight to HandleEvent; the event fields are restored after.
int32_t FireEvent(int32_t control, int32_t eventCode, int32_t previousValue);
int32_t DoControlAction(int32_t action);
UINT_PTR SetControlTimer(int32_t control, uint32_t milliseconds, int32_t on);
