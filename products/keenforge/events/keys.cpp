// The dialog's keyboard shortcuts (event 18): the plain rows are a table; Shift,
// Alt and the other keys over the preview set the tool's cursor and mouse mode.
#include "products/keenforge/events/KeenforgeEvents.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Preview.h"
#include "products/keenforge/dialog/Keenforge.h"

#include <windows.h>

// Turns a key press in the dialog into a control event or a preview state change. The handler
// looks the key up in this table first; a row that applies fires its event and yields 1. Keys left
// over, including plain rows pressed with Ctrl or Alt, go on to adjust the preview's cursor, mouse
// mode and the drag state in the product's integers, and yield 0.
const KfShortcut kKfShortcuts[] = {
    {VK_ADD, KfKeyCtrl, KfKeyFireChange, 86},        {VK_SUBTRACT, KfKeyCtrl, KfKeyFireChange, 88},
    {'0', KfKeyCtrl, KfKeyFireChange, 138},          {VK_NUMPAD0, KfKeyCtrl, KfKeyFireChange, 138},
    {'1', KfKeyCtrl, KfKeyFireChange, 139},          {VK_NUMPAD1, KfKeyCtrl, KfKeyFireChange, 139},
    {'R', KfKeyPlain, KfKeyCommand, 8},              {VK_SPACE, KfKeyOverPreview, KfKeyFireChange, kKfHandTool},
    {'H', KfKeyPlain, KfKeyFireChange, kKfHandTool}, {'M', KfKeyPlain, KfKeyFireChange, kKfSampleTool},
    {'I', KfKeyPlain, KfKeyFireChange, kKfEyedropperTool}, {'Z', KfKeyCtrl, KfKeyCommand, 10},
};
const int32_t kKfShortcutCount = int32_t(sizeof kKfShortcuts / sizeof kKfShortcuts[0]);

namespace {

bool Held(int32_t state) { return state < 0; }
// A negative coordinate on either axis means the mouse is off the preview.
bool OverPreview() { return GetMousePosition(kCtlPreview, 0) >= 0 && GetMousePosition(kCtlPreview, 1) >= 0; }

// View 10 lies between the two ranges and does not count.
bool StripView() {
  const int32_t v = GetControlValue(kKfSplitView);
  return (v >= 7 && v <= 9) || (v >= 11 && v <= 13);
}

}  // namespace

int32_t KeenforgeKeyDown(int32_t key) {
  const bool ctrl = Held(GetDialogKeyState(VK_CONTROL));
  const bool other = ctrl || Held(GetDialogKeyState(VK_MENU));
  for (int32_t i = 0; i < kKfShortcutCount; ++i) {
    const KfShortcut& s = kKfShortcuts[i];
    if (s.key != key) continue;
    if (s.condition == KfKeyCtrl && !ctrl) return 0;
    // Leaves the loop instead of returning, so Ctrl+H still reaches the cursor code below. Space
    // is exempt and takes the hand even with Ctrl or Alt down.
    if (s.condition != KfKeyCtrl && other && key != VK_SPACE) break;  // letters without modifiers only
    if (s.condition == KfKeyOverPreview && !OverPreview()) return 0;
    if (s.action == KfKeyCommand) {
      FireEvent(s.target, EventRefresh, 0);
      DoControlAction(ActionPreview);
    } else {
      FireEvent(s.target, EventChange, -1);
    }
    return 1;
  }
  int32_t* ints = gContext.product.integers;
  if (key == VK_SHIFT) {
    if (StripView() && OverPreview()) {
      SetPreviewCursor(kKfCursorStrip);
      SetPreviewMouseMode(2);
      // Stays set after this call; a later key that reaches the code below, pressed over the
      // preview, puts it back to idle.
      ints[2] = kKfDragStrip;
    }
    return 0;
  }
  if (key == VK_MENU) {
    if (gKeenforgeTool != 0) SetPreviewMouseMode(0);
    return 0;
  }
  if (OverPreview()) {
    static const int32_t kCursors[3] = {kKfCursorHand, kKfCursorSample, kKfCursorEyedropper};
    // A tool outside 0 to 2 gets the hand cursor, which keeps the index inside the array.
    SetPreviewCursor(kCursors[gKeenforgeTool >= 0 && gKeenforgeTool <= 2 ? gKeenforgeTool : 0]);
    if (ints[2] == kKfDragStrip) ints[2] = kKfDragIdle;
    if (gKeenforgeTool == 1 || gKeenforgeTool == 2) SetPreviewMouseMode(1);
  }
  return 0;
}
