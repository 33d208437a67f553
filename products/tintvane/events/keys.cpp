// The dialog's keyboard shortcuts (event 18). The plain rows are a table; the
// keys with a condition of their own follow it in code, in the table's order.
#include "products/tintvane/events/TintvaneEvents.h"

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"

#include <windows.h>

#include <string_view>

using namespace tv;

// Turns key presses into control changes and events. TintvaneKeyDown looks in this table first,
// then in its switch, then at the two bracket keys, and the first match decides. A row's value 0
// leaves the control as it is and only sends the change, while E and B first set the brush tool to
// 1 or 2. A consumed key has no action after it, so branches that need a new preview render it
// themselves.
const TvShortcut kTvShortcuts[] = {
    {VK_ADD, TvKeyCtrl, 92, 0},      {VK_SUBTRACT, TvKeyCtrl, 91, 0}, {'0', TvKeyCtrl, 138, 0},
    {VK_NUMPAD0, TvKeyCtrl, 138, 0}, {'1', TvKeyCtrl, 139, 0},        {VK_NUMPAD1, TvKeyCtrl, 139, 0},
    {'Z', TvKeyCtrl, kUndo, 0},      {'Y', TvKeyCtrl, kRedo, 0},      {'H', TvKeyAlways, kHandTool, 0},
    {'I', TvKeyAlways, kEyedropper, 0}, {'V', TvKeyAlways, kCrossTool, 0}, {'E', TvKeyAlways, kBrushTool, 1},
    {'B', TvKeyAlways, kBrushTool, 2},
};
const int32_t kTvShortcutCount = int32_t(sizeof kTvShortcuts / sizeof kTvShortcuts[0]);

namespace {

// A key that is down has a negative state, as with the high bit of GetKeyState.
bool Held(int32_t state) { return state < 0; }
void Fire(int32_t ctl) { FireEvent(ctl, EventChange, 0); }
void Render() { DoControlAction(ActionPreview); }

bool MouseOver(int32_t ctl) { return GetMousePosition(ctl, 0) >= 0 && GetMousePosition(ctl, 1) >= 0; }

// N on the preset list: the first row of the list's category, or of the
// selected preset's category under "Show All".
int32_t FirstRowOfCategory() {
  if (NoirvaneCategoryFromList() >= 0) return 0;
  const int32_t preset = NoirvanePresetFromListIndex();
  if (preset < 0) return 0;
  const int32_t category = NoirvaneCategoryOfPreset(preset);
  // Keeps gCategoryStart from being read outside 0 to 21. The starts do not count the own presets:
  // a start of 40 with 5 own presets gives row 45.
  if (category < 0 || category > 21) return 0;
  return gCategoryStart[category] + gOwnPresetCount;
}

}  // namespace

// Looks the keys up in the current layout on each call, so a change of layout counts from the next
// key.
void TintvaneBracketKeys(int32_t* first, int32_t* second) {
  char layout[KL_NAMELENGTH] = {};
  GetKeyboardLayoutNameA(layout);
  const bool german = std::string_view(layout) == "00000407";
  *first = VkKeyScanA(german ? char(0xF6) : '[');
  *second = VkKeyScanA(german ? '#' : ']');
}

int32_t TintvaneKeyDown(int32_t key) {
  const bool ctrl = Held(GetDialogKeyState(VK_CONTROL)), alt = Held(GetDialogKeyState(VK_MENU));
  // The list's own type-ahead.
  if (key >= 'A' && key <= 'Z' && key != 'N' && !ctrl && !alt && GetFocusedControl() == kPresetList) return 0;
  for (int32_t i = 0; i < kTvShortcutCount; ++i) {
    const TvShortcut& s = kTvShortcuts[i];
    if (s.key != key) continue;
    // A Ctrl row without Ctrl ends the search at once, so a plain Z is tried against nothing
    // below.
    if (s.condition == TvKeyCtrl && !ctrl) return 0;
    if (s.value) SetControlValue(s.control, s.value);
    Fire(s.control);
    return 1;
  }
  switch (key) {
    case VK_SPACE:
      if (!MouseOver(kCtlPreview)) return 0;
      Fire(kHandTool);
      return 1;
    case 'X':
      SetControlValue(kBrushTool, GetControlValue(kBrushTool) == 1 ? 2 : 1);
      Fire(kBrushTool);
      return 1;
    case 'S':
      // S leaves the split view only when it is on and tool 4 is chosen; otherwise it chooses the
      // split tool.
      if (GetControlValue(kSplitView) != 0 && gCurrentTool == 4) {
        SetControlValue(kSplitView, 0);
        FireEvent(kSplitView, EventChange, -1);
      } else {
        Fire(kSplitTool);
      }
      Render();
      return 1;
    case 'R':
      Fire(kReset);
      Render();
      return 1;
    case 'P':
      SetControlValue(kPreviewCheck, GetControlValue(kPreviewCheck) ? 0 : 1);
      Render();
      return 1;
    case 'M': {
      // With only one of the two on, both go on; only when both are on do both go off.
      const bool both = GetControlValue(16) && GetControlValue(17);
      SetControlValue(16, both ? 0 : -1);
      SetControlValue(17, both ? 0 : -1);
      Render();
      return 1;
    }
    case 'N': {
      if (GetFocusedControl() != kPresetList) return 0;
      const int32_t row = FirstRowOfCategory();
      const int32_t old = SetControlValue(kPresetList, row);
      FireEvent(kPresetList, EventChange, old);
      Render();
      return 1;
    }
    case VK_DELETE: case VK_BACK:
      if (GetControlValue(kMainTab) != 1) return 0;
      if (GetFocusedControl() != kCurveEditor && !MouseOver(kCurveEditor)) return 0;
      // Nothing is deleted here: the handler passes this mouse move to HandleCurveEditorMouse
      // together with the selected point.
      FireEvent(kCurveEditor, EventMouseMove, 0);
      return 1;
    default:
      break;
  }
  int32_t first = 0, second = 0;
  TintvaneBracketKeys(&first, &second);
  if (key != first && key != second) return 0;
  // The first key lowers by 1, the second raises by 1. Hardness changes without an event; the
  // brush size sends one, which the handler offers to the tools.
  const int32_t step = key == first ? -1 : 1;
  if (Held(GetShortcutKeyState(VK_SHIFT))) {
    SetControlValue(kHardness, GetControlValue(kHardness) + step);
    return 1;
  }
  SetControlValue(kBrushSize, GetControlValue(kBrushSize) + step);
  FireEvent(kBrushSize, EventValueChanged, 0);
  return 1;
}
