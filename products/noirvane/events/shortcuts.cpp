// Keyboard shortcuts and the preview tools' buttons: hand, eyedropper, cross,
// brush and split line, and the small buttons beside the effect controls that
// pick a tool together with its target.
#include "products/noirvane/events/NoirvaneEvents.h"

#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/Preview.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/noirvane/render/RenderShared.h"
#include "framework/canvas/Canvas.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <string_view>

// Turns keys, tool buttons and view controls into one current tool with its target and cursor. A
// key goes through NoirvaneShortcutKey, which mostly sets a control's value and fires that
// control's event, so keys and clicks share the handlers NoirvaneToolEvent and NoirvaneViewEvent.
// SelectTool is where gCurrentTool changes; its value is the button id minus kNvHandTool, from 0
// for the hand to 4 for the split line. The handlers return -1 for a control or event that is not
// theirs.
int32_t gCurrentTool = 0;
// Owned here: NoirvaneBrushCursor destroys the old handle before it makes the next, and
// NoirvaneReleaseBrushCursor destroys the last one.
HCURSOR gBrushCursor = nullptr;
int32_t gToolCursorId = 103;

namespace {

// The preview shows the tool's cursor; the id stays for the tools that ask which one it is.
void ToolCursor(int32_t id) {
  gToolCursorId = id;
  SetPreviewCursor(id);
}

constexpr int32_t kCrossTool = 342, kBrushTool = 343, kSplitTool = 344, kSplitView = 39, kMultiSplit = 136;
constexpr int32_t kFitZoomIndex = 26;
constexpr int32_t kPreviewSwitch = 339, kBrushSize = 350, kHardness = 345;

// A key that is down has the top bit of its 16-bit state set. As a signed number that is -32768,
// or -32767 when the toggle bit is set too, so both must pass.
bool Held(int32_t state) { return state <= -32767; }

void Image(int32_t ctl, const char* name) { SetControlImage(ctl, name, 66); }

// Every tool button off except the chosen one, as far as the mode shows them;
// then the small option buttons beside the effects follow.
void ToolImages(int32_t tool, bool options = true) {
  const int32_t mode = GetControlValue(kNvModeCombo);
  const bool advanced = mode == NvAdvancedMode || mode == NvAdvancedPlusMode;
  NoirvaneSetViewToolBitmaps(kNvHandTool, tool == 0 ? 1 : 0, 0);
  if (advanced || mode == NvQuickEditMode) NoirvaneSetViewToolBitmaps(kNvEyedropperTool, tool == 1 ? 1 : 0, 1);
  if (advanced) {
    Image(kCrossTool, tool == 2 ? "cross2_on.bmp" : "cross2_off.bmp");
    Image(kBrushTool, tool == 3 ? "brush2_on.bmp" : "brush2_off.bmp");
  }
  Image(kSplitTool, tool == 4 ? "splitdrag_on.bmp" : "splitdrag_off.bmp");
  if (options) NoirvaneUpdateToolBitmaps();
}

// The line cursor of the split tool follows the split view's direction.
int32_t SplitCursor() {
  // The multi split has no single direction and takes cursor 110 whatever the view says. Otherwise
  // view 7, for example, gives 107 and view 9 gives 108.
  if (GetControlValue(kMultiSplit)) return 110;
  switch (GetControlValue(kSplitView)) {
    case 2: case 3: case 7: case 8: return 107;
    case 4: case 5: case 9: case 10: return 108;
    default: return 110;
  }
}

// A tool button held for 100 ms opens the menu of the tool's choices; the
// chosen id becomes the button's value. 1 when something was chosen.
struct NvToolChoice {
  int32_t id, text;  // text: a short text; -1 a separator
};
int32_t ToolMenu(int32_t button, const NvToolChoice* items, int32_t count) {
  Sleep(100);
  // The button is read after the wait, so a short click has been released by now and selects the
  // tool without a menu.
  if (!Held(GetPhysicalKeyState(VK_LBUTTON))) return 0;
  HMENU menu = CreatePopupMenu();
  const int32_t current = GetControlValue(button);
  for (int32_t i = 0; i < count; ++i) {
    const NvToolChoice& c = items[i];
    AddMenuItemEx(menu, c.id, c.text < 0 ? "---" : NoirvaneShortText(c.text), c.id == current ? MFS_CHECKED : 0, 1,
                  nullptr);
  }
  const int32_t chosen = NoirvaneMenuBelow(button, menu);
  DestroyPopupMenu(menu);
  // A menu closed without a choice leaves the button's value, and so the tool's target, as it was.
  if (chosen <= 0) return 0;
  SetControlValue(button, chosen);
  return 1;
}

void EyedropperMenu(int32_t mode) {
  // The ids become the button's value, and the separators use up ids as well. The numbers in
  // NoirvaneToolEvent rely on this: 366 to 368 select 17 to 19, so a new entry in the middle would
  // shift their targets.
  static const NvToolChoice kAll[] = {{1, 8},   {2, 9},   {3, -1},  {4, 14},  {5, 15},  {6, 16},  {7, -1},
                                      {8, 10},  {9, 11},  {10, 12}, {11, 22}, {12, 23}, {13, 24}, {14, -1},
                                      {15, 18}, {16, -1}, {17, 19}, {18, 20}, {19, 21}};
  // Quick Edit offers the three per-colour targets alone, numbered from 1 in the menu.
  static const NvToolChoice kQuick[] = {{1, 14}, {2, 15}, {3, 16}};
  if (mode == NvQuickEditMode) {
    HMENU menu = nullptr;
    Sleep(100);
    if (!Held(GetPhysicalKeyState(VK_LBUTTON))) return;
    menu = CreatePopupMenu();
    const int32_t current = GetControlValue(kNvEyedropperTool);
    for (const NvToolChoice& c : kQuick)
      AddMenuItemEx(menu, c.id, NoirvaneShortText(c.text), c.id + 3 == current ? MFS_CHECKED : 0, 1, nullptr);
    const int32_t chosen = NoirvaneMenuBelow(kNvEyedropperTool, menu);
    DestroyPopupMenu(menu);
    if (chosen <= 0) return;
    // Stored values follow the full list, where these three targets are 4 to 6: menu id 2 is
    // stored as 5. The check mark above adds the same 3.
    SetControlValue(kNvEyedropperTool, chosen + 3);
  } else if (!ToolMenu(kNvEyedropperTool, kAll, int32_t(sizeof kAll / sizeof kAll[0]))) {
    return;
  }
  NoirvaneShowEyedropperGroup();
  ToolImages(1);
}

// The previous value doubles as a message from the caller: kNvNoMenuMarker selects the tool
// without opening its menu, and 0xFFFF is the dialog's start, which also skips the brush's page
// switch.
int32_t SelectTool(int32_t button, int32_t previous) {
  const int32_t mode = GetControlValue(kNvModeCombo), tool = button - kNvHandTool;
  const bool advanced = mode == NvAdvancedMode || mode == NvAdvancedPlusMode;
  // A tool the mode does not offer is turned down before anything changes, so the current tool,
  // its pictures and its cursor stay.
  if ((tool == 1 && !(advanced || mode == NvQuickEditMode)) || ((tool == 2 || tool == 3) && !advanced)) return 1;
  // Must be set before the cases below run: NoirvaneBrushCursor and ShortcutButton both read it to
  // see whether the brush is active.
  gCurrentTool = tool;
  // The brush re-selected by the dialog's start keeps the option pictures as they are.
  ToolImages(tool, !(tool == 3 && previous == 0xFFFF));
  SetPreviewMouseMode(tool == 0 ? 0 : 1);
  switch (tool) {
    case 0: ToolCursor(103); return 1;
    case 1:
      if (previous != kNvNoMenuMarker) EyedropperMenu(mode);
      ToolCursor(105);
      return 1;
    case 2: {
      static const NvToolChoice kPoints[] = {{1, 25}, {2, 26}, {3, 27}, {4, 28}, {5, 29}, {6, 30}};
      // The ids 1 to 6 are also the indices of gEffectPoints plus 1, which DoubleClick relies on.
      if (previous != kNvNoMenuMarker && ToolMenu(kCrossTool, kPoints, 6)) {
        NoirvaneGoToEffectGroup();
        ToolImages(2);
      }
      ToolCursor(110);
      return 1;
    }
    case 3:
      SetControlFocus(kBrushTool);
      if (previous != 0xFFFF) {
        if (mode == NvAdvancedMode) {
          SetControlValue(kNvMaskPages, 0);
          // The tab is set from code, so its change event is fired by hand, with the value that
          // SetControlValue returned as the previous one.
          const int32_t old = SetControlValue(kNvMainTab, 5);
          FireEvent(kNvMainTab, EventChange, old);
        } else {
          NoirvaneShowEffectGroup(24, 1);
        }
        PumpMessages();
      }
      if (previous != kNvNoMenuMarker && previous != 0xFFFF) {
        static const NvToolChoice kBrushes[] = {{1, 2}, {2, 3}};
        // The result is not needed: with or without a new choice, the cursor and the event below
        // go by the button's value.
        ToolMenu(kBrushTool, kBrushes, 2);
      }
      NoirvaneBrushCursor();
      // Events 364 and 365 come back through ShortcutButton. It finds the brush already active and
      // does not fire the tool again, which ends the circle.
      if (previous != 0xFFFF) FireEvent(GetControlValue(kBrushTool) == 1 ? 364 : 365, EventChange, 0);
      return 1;
    default:
      // The split tool needs a split to drag, so views 0 and 1 become 2. This comes before
      // SplitCursor, which reads the view.
      if (GetControlValue(kSplitView) < 2) SetControlValue(kSplitView, 2);
      ToolCursor(SplitCursor());
      return 0;
  }
}

// A shortcut button: its tool (unless already active), then its target.
int32_t ShortcutButton(int32_t button, int32_t toolButton, int32_t targetControl, int32_t target) {
  const bool brush = toolButton == kBrushTool;
  // The brush's target goes in before the event, because SelectTool reads it to choose between 364
  // and 365. Set afterwards, the nested call would still work on the old target.
  if (brush) SetControlValue(targetControl, target);
  if (gCurrentTool != toolButton - kNvHandTool) FireEvent(toolButton, EventChange, kNvNoMenuMarker);
  if (!brush) SetControlValue(targetControl, target);
  // Drawn again because the target may have changed after SelectTool drew the pictures, or
  // SelectTool did not run at all. Using gCurrentTool keeps them right when the mode turned the
  // tool down.
  ToolImages(gCurrentTool);
  if (brush) {
    PumpMessages();
    RedrawControl(364, 0);
    RedrawControl(365, 0);
    // SelectTool moved the focus to the brush tool's button; it returns to the one that was
    // pressed.
    SetControlFocus(button);
  }
  return 1;
}

void Render() { DoControlAction(ActionPreview); }

void Fire(int32_t ctl) { FireEvent(ctl, EventChange, 0); }

}  // namespace

// Each entry holds the key, whether Ctrl is required, the value to store first and the control to
// fire. A value of 0 stores nothing; E and B share the brush button and differ by the values 1 and
// 2.
const NvShortcut kNvShortcuts[] = {
    {VK_ADD, 1, 0, 92},   {VK_SUBTRACT, 1, 0, 91}, {'0', 1, 0, 138},       {VK_NUMPAD0, 1, 0, 138},
    {'1', 1, 0, 139},     {VK_NUMPAD1, 1, 0, 139}, {'Z', 1, 0, kNvUndoButton}, {'Y', 1, 0, kNvRedoButton},
    {'H', 0, 0, kNvHandTool}, {'I', 0, 0, kNvEyedropperTool}, {'V', 0, 0, kCrossTool},
    {'E', 0, 1, kBrushTool},  {'B', 0, 2, kBrushTool},
};
const int32_t kNvShortcutCount = int32_t(sizeof kNvShortcuts / sizeof kNvShortcuts[0]);

// Ctrl is required only where the entry says so: Z alone finds nothing, while H is found with or
// without it. The first match wins.
const NvShortcut* NoirvaneFindShortcut(int32_t key, bool ctrl) {
  for (int32_t i = 0; i < kNvShortcutCount; ++i)
    if (kNvShortcuts[i].key == key && (!kNvShortcuts[i].needsCtrl || ctrl)) return &kNvShortcuts[i];
  return nullptr;
}

// Finds the virtual keys that carry the brush size characters on the current layout: [ and ], or ö
// and # on the German one. VkKeyScanA puts the shift state in the high byte, which the mask
// removes.
void NoirvaneSizeKeys(int32_t* decrease, int32_t* increase) {
  char layout[KL_NAMELENGTH] = {};
  GetKeyboardLayoutNameA(layout);
  const bool german = std::string_view(layout) == "00000407";
  *decrease = VkKeyScanA(german ? char(0xF6) : '[') & 0xFF;
  *increase = VkKeyScanA(german ? '#' : ']') & 0xFF;
}

// Returns 1 when the key was used and 0 when it is left to others. The table comes first, then the
// fixed keys, then the two size keys, which depend on the layout and cannot be case labels.
int32_t NoirvaneShortcutKey(int32_t key) {
  const bool ctrl = Held(GetDialogKeyState(VK_CONTROL)), alt = Held(GetDialogKeyState(VK_MENU));
  // Plain letters stay with the preset list while it has the focus; with Ctrl or Alt held they go
  // on to the shortcuts.
  if (key >= 'A' && key <= 'Z' && key != 'N' && !ctrl && !alt && GetFocusedControl() == kNvPresetList) return 0;
  if (const NvShortcut* s = NoirvaneFindShortcut(key, ctrl)) {
    if (s->value) SetControlValue(s->control, s->value);
    Fire(s->control);
    return 1;
  }
  int32_t decrease, increase;
  NoirvaneSizeKeys(&decrease, &increase);
  switch (key) {
    case VK_SPACE:
      // A negative coordinate means the mouse is not over the preview; the space bar then keeps
      // its usual effect.
      if (GetMousePosition(kCtlPreview, 0) < 0 || GetMousePosition(kCtlPreview, 1) < 0) return 0;
      Fire(kNvHandTool);
      return 1;
    case 'X':
      SetControlValue(kBrushTool, GetControlValue(kBrushTool) == 1 ? 2 : 1);
      Fire(kBrushTool);
      return 1;
    case 'S':
      // With the split tool active, S closes the view, and the view's event goes back to the hand
      // unless the multi split is on. In any other state it selects the split tool, which opens a
      // view if there is none.
      if (GetControlValue(kSplitView) && gCurrentTool == 4) {
        SetControlValue(kSplitView, 0);
        FireEvent(kSplitView, EventChange, -1);
      } else {
        Fire(kSplitTool);
      }
      Render();
      return 1;
    case 'R':
      Fire(84);
      // NoirvaneResetEvent leaves rendering to the button's own action, so the key asks for it
      // here.
      Render();
      return 1;
    case 'P':
      SetControlValue(kPreviewSwitch, GetControlValue(kPreviewSwitch) ? 0 : 1);
      Render();
      return 1;
    case 'M': {
      // Both are switched off only if both are on; if just one is on, M switches on the other.
      const bool both = GetControlValue(16) && GetControlValue(17);
      SetControlValue(16, both ? 0 : -1);
      SetControlValue(17, both ? 0 : -1);
      Render();
      return 1;
    }
    case VK_DELETE: case VK_BACK:
      if (GetControlValue(kNvMainTab) != 3) return 0;
      if (GetFocusedControl() != 100 && (GetMousePosition(100, 0) < 0 || GetMousePosition(100, 1) < 0)) return 0;
      FireEvent(100, EventMouseMove, 0);
      return 1;
    default:
      break;
  }
  if (key == decrease || key == increase) {
    const int32_t step = key == decrease ? -1 : 1;
    // The hardness needs no event for the cursor, whose circle depends on size and zoom. The size
    // fires EventValueChanged, which makes NoirvaneViewEvent build a new circle.
    if (Held(GetShortcutKeyState(VK_SHIFT))) {
      SetControlValue(kHardness, GetControlValue(kHardness) + step);
    } else {
      const int32_t old = GetControlValue(kBrushSize);
      SetControlValue(kBrushSize, old + step);
      FireEvent(kBrushSize, EventValueChanged, old);
    }
    return 1;
  }
  return 0;
}

void NoirvaneBrushCursor() {
  const int32_t zoom = gContext.zoom, enlargement = gContext.enlargement > 0 ? gContext.enlargement : 1;
  // The circle follows the scale of the preview: size 50 at enlargement 1 and zoom 4 gives 50 / 4
  // = 12. Size 3 gives 0, which is raised to 1 below.
  int32_t radius = enlargement * GetControlValue(kBrushSize);
  if (zoom > 0) radius /= zoom;
  if (gBrushCursor) DestroyCursor(gBrushCursor);
  gBrushCursor = CreateCircleCursor(radius < 1 ? 1 : radius);
  if (!gBrushCursor) return;
  // With another tool active the circle shows only for the moment, and the preview keeps that
  // tool's cursor.
  if (gCurrentTool != 3) {
    SetCursor(gBrushCursor);
    return;
  }
  // Set by hand instead of through ToolCursor, since the preview receives a cursor handle here and
  // the id must still say brush.
  gToolCursorId = 106;
  SetPreviewCursor(reinterpret_cast<intptr_t>(gBrushCursor));
  // Over the preview the new size shows at once.
  SetCursorIfForeground(gBrushCursor);
}

namespace {

// The Multi focus starts in the middle of the part of the image the preview shows.
void CentreMultiFocus() {
  const int32_t z = nv::Reduction(gContext);
  // The middle is taken in whole units and then scaled by the reduction: edges 100 and 301 with a
  // reduction of 2 give 200 * 2 = 400.
  gSplitOffset = {(gContext.renderLeft + gContext.renderRight) / 2 * z,
                  (gContext.renderTop + gContext.renderBottom) / 2 * z};
}

void ZoomTo(int32_t index) {
  // "Fit" fits again even when the list says so already: the image or the
  // preview may have changed size since.
  if (GetControlValue(kNvZoomList) == index && index != kFitZoomIndex) return;
  const int32_t old = SetControlValue(kNvZoomList, index);
  FireEvent(kNvZoomList, EventChange, old);
}

int32_t DoubleClick(int32_t control) {
  switch (control) {
    case kNvHandTool:
      ZoomTo(kFitZoomIndex);
      return 0;
    case kCrossTool: case 361: case 363: case 369: case 371: {
      const int32_t v = GetControlValue(kCrossTool);
      // The range check guards the index, as point v is stored at v - 1. Points 2, 3 and 5 also
      // put a control back to 128, depending on the method set.
      if (v >= 1 && v <= 6) gEffectPoints[v - 1] = {0, 0};
      if (v == 2 && GetControlValue(227) < 2) SetControlValue(186, 128);
      if (v == 3 && GetControlValue(75) < 3) SetControlValue(274, 128);
      if (v == 5 && GetControlValue(kNvMaskMethod) == 3) SetControlValue(11, 128);
      Render();
      return 0;
    }
    case kSplitTool:
      // The hand comes first, so the split tool is no longer active when its view is closed.
      Fire(kNvHandTool);
      SetControlValue(kSplitView, 0);
      Render();
      return 0;
    default:
      return -1;
  }
}

}  // namespace

int32_t NoirvaneViewEvent(int32_t control, int32_t eventCode, int32_t previousValue) {
  if (eventCode == EventDoubleClick) return DoubleClick(control);
  if (eventCode == EventValueChanged && control == kBrushSize) {
    NoirvaneBrushCursor();
    return 0;
  }
  if (eventCode == EventRefresh) {
    if (VM_PLUGIN_BUILD) return -1;
    if (control == 10 && gCurrentTool == 3) NoirvaneBrushCursor();
    if (control == 11) {
      // The stroke is committed before array 91 is freed; the other order would take the array
      // away first.
      NoirvaneCommitStroke();
      FreeArray(91);
    }
    return control == 10 || control == 11 ? 0 : -1;
  }
  if (eventCode != EventChange) return -1;
  switch (control) {
    case kMultiSplit:
      if (!GetControlValue(kMultiSplit)) gSplitOffset = {0, 0};
      else CentreMultiFocus();
      // The multi split has its own cursor, so switching it changes the cursor of an active split
      // tool.
      if (GetControlValue(kSplitView) >= 2 && gCurrentTool == 4) ToolCursor(SplitCursor());
      return 0;
    case kNvZoomList: case 91: case 92:
      // Comes before the zoom functions, so the middle is that of the part shown until now.
      if (GetControlValue(kMultiSplit)) CentreMultiFocus();
      SetControlFocus(kNvZoomList);
      if (control == kNvZoomList) ZoomFromCombo(kNvZoomList, 92, 91, previousValue);
      else ZoomFromButtons(control, kNvZoomList, 92, 91);
      return 1;
    case 138:
      ZoomTo(kFitZoomIndex);
      return 1;
    case 139:
      ZoomTo(11);
      return 1;
    case 288:
      // The stroke is kept only if 347 is set and the array exists; the array is freed in either
      // case.
      if (GetControlValue(347) != 0 && GetArrayPointer(91)) NoirvaneCommitStroke();
      FreeArray(91);
      return 1;
    default:
      return -1;
  }
}

void NoirvaneReleaseBrushCursor() {
  if (!gBrushCursor) return;
  // The preview gets a standard cursor first, so that it does not hold the handle destroyed next.
  SetPreviewCursor(103);
  DestroyCursor(gBrushCursor);
  gBrushCursor = nullptr;
}

int32_t NoirvaneToolEvent(int32_t control, int32_t previousValue) {
  switch (control) {
    case kNvHandTool: case kNvEyedropperTool: case kCrossTool: case kBrushTool: case kSplitTool:
      return SelectTool(control, previousValue);
    // The buttons compute their target in the numbering of the tool's menu: curve 2 gives
    // eyedropper value 10, and 367 gives 367 - 349 = 18.
    case 359: return ShortcutButton(control, kNvEyedropperTool, kNvEyedropperTool, gCurrentCurve + 8);
    case 360: return ShortcutButton(control, kNvEyedropperTool, kNvEyedropperTool, GetControlValue(kNvSelectPages) + 4);
    case 362: return ShortcutButton(control, kNvEyedropperTool, kNvEyedropperTool, 15);
    case 366: case 367: case 368: return ShortcutButton(control, kNvEyedropperTool, kNvEyedropperTool, control - 349);
    case 361: return ShortcutButton(control, kCrossTool, kCrossTool, GetControlValue(kNvFx1Pages) - 1);
    case 371: return ShortcutButton(control, kCrossTool, kCrossTool, 3);
    case 363: return ShortcutButton(control, kCrossTool, kCrossTool, 4);
    // Mask method 3 gives point 5, the same pair that DoubleClick tests for.
    case 369: return ShortcutButton(control, kCrossTool, kCrossTool, GetControlValue(kNvMaskMethod) + 2);
    case 364: return ShortcutButton(control, kBrushTool, kBrushTool, 1);
    case 365: return ShortcutButton(control, kBrushTool, kBrushTool, 2);
    case kSplitView: {
      const int32_t v = GetControlValue(kSplitView);
      // Row 1 acts as a switch and does not stay selected: coming from 2 it gives 0, from any
      // other value 2.
      if (v == 1) SetControlValue(kSplitView, previousValue == 2 ? 0 : 2);
      if (gCurrentTool == 4) {
        ToolCursor(SplitCursor());
        // Without a split left to drag, the active split tool gives way to the hand.
        if (!GetControlValue(kMultiSplit) && GetControlValue(kSplitView) < 2) Fire(kNvHandTool);
      }
      return 0;
    }
    default:
      return -1;
  }
}
