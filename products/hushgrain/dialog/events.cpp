// Hushgrain's preview tools and their mouse gestures, the keyboard shortcuts,
// the sheet menus, the settings-set copy menu, zoom and navigator, the manual,
// the skin and the smaller switches. HushgrainHandleEvent hands every event
// here first; what is not taken here goes on to the settings events.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/Hsl.h"
#include "framework/Language.h"
#include "framework/Preview.h"
#include "framework/Sampling.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Navigator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns clicks, moves and keys over the preview into changes of sliders, rectangles and split
// position, and then asks for a new render. HushgrainHandleViewEvent sorts events by code; change
// events go on to Change, which answers -1 for a control it does not handle so that the settings
// events get it. A mouse gesture starts in LeftDown, is followed in MouseMove and is finished in
// EndDrag, with its state in gGesture and gHushgrain. Keys and menus mostly fire change events at
// buttons and lists, so the same handlers serve both routes.
constexpr int32_t kPreviewCtl = 251;
constexpr int32_t kZoomList = 187, kZoomIn = 186, kZoomOut = 188, kFitButton = 138, kHundredButton = 139;
constexpr int32_t kZoomFitItem = 26, kZoomHundredItem = 11;
constexpr int32_t kEyedropperTarget = 217, kAutoSampleMenu = 218;
constexpr int32_t kGroupClass = 9;
// The dialog's timers serve controls 0 to 9 only: the start-up's Auto Sample
// waits on the timer of group box 9, which has no timer of its own.
constexpr int32_t kStartUpSampleTimer = 9;

// Drags the render does not know of (the four rectangle drags are gHushgrain.dragging).
struct Gesture {
  // These two flags count as drags in AnyDrag, beside the four entries of gHushgrain.dragging.
  bool eyedropper = false, split = false;
  // Moving a rectangle adds the step since this position, so it has to be updated after each shift
  // or the movement would be counted twice.
  int32_t lastX = 0, lastY = 0;        // image position of the previous move event
  int32_t anchorX = 0, anchorY = 0;    // eyedropper: preview position; split drag: image position
  int32_t splitX = 0, splitY = 0;      // the split position when the split drag began
  // The target outlives the gesture: PickEyedropperTarget falls back on it when a hue belongs to
  // no zone. -1 means none has been picked yet.
  int32_t target = -1, startValue = 0; // the eyedropper's control and its value at the start
  // Serves as state too: PickStrip and the release of Shift both test it for 106.
  int32_t cursor = 0;                  // the cursor last set over the preview
};
Gesture gGesture;

// The values are indexes into gHushgrain.dragging.
enum Drag { kDrawSample = 0, kMoveSample = 1, kDrawLimit = 2, kMoveLimit = 3 };

int32_t V(int32_t ctl) { return gContext.valueCache[ctl]; }
bool Advanced() { return V(kHgMode) == 1; }
// Factor from preview pixels to image pixels, at least 1 so that it can be divided by. At zoom 4 a
// mouse position of 100 means image position 400.
int32_t Reduction() { return std::max(1, gContext.zoom); }
bool Exists(const HgRect& r) { return r.x0 != -1; }
// The edges do not count as inside, so a rectangle from 10 to 12 contains only 11. One whose
// corners are still in reverse order contains nothing, which is why EndDrag orders them.
bool Inside(const HgRect& r, int32_t x, int32_t y) {
  return Exists(r) && r.x0 < x && x < r.x1 && r.y0 < y && y < r.y1;
}
// A drag to the left or upwards leaves the second corner smaller than the first: 300 to 120
// becomes 120 to 300.
void Order(HgRect& r) {
  if (r.x0 > r.x1) std::swap(r.x0, r.x1);
  if (r.y0 > r.y1) std::swap(r.y0, r.y1);
}
void Shift(HgRect& r, int32_t dx, int32_t dy) { r.x0 += dx, r.x1 += dx, r.y0 += dy, r.y1 += dy; }
bool AnyDrag() {
  const int32_t* d = gHushgrain.dragging;
  return d[0] || d[1] || d[2] || d[3] || gGesture.eyedropper || gGesture.split;
}
// Control 0's timer event stops the timer and runs action 3, so the render happens outside the
// mouse handler that asked for it.
void DeferredRender() { SetControlTimer(0, 10, 1); }

void Cursor(int32_t id) {
  gGesture.cursor = id;
  SetPreviewCursor(id);
}

// The corner being drawn stays within 256 pixels of the first one.
void LimitSampleCorner(HgRect& r) {
  // The second corner is the one that moves, so the point where the drag began stays put. With x0
  // at 500 and x1 at 100, x1 becomes 244.
  if (r.x0 - r.x1 > 256) r.x1 = r.x0 - 256;
  if (r.x1 - r.x0 > 256) r.x1 = r.x0 + 256;
  if (r.y0 - r.y1 > 256) r.y1 = r.y0 - 256;
  if (r.y1 - r.y0 > 256) r.y1 = r.y0 + 256;
}

// ---- tools ----------------------------------------------------------------------------

void EyedropperTargetMenu();

// The distance from the hand button gives the tool number, 0 to 4, which also indexes kCursors.
// The event for the current button is fired again elsewhere to restore images, cursor and mouse
// mode, so repeated calls have to work.
int32_t PressTool(int32_t button) {
  const int32_t tool = button - kHgHandTool;
  // The eyedropper sets Advanced sliders, so outside that mode the press is taken and the old tool
  // stays.
  if (tool == 2 && !Advanced()) return 1;
  gHushgrain.tool = tool;
  SetControlImage(195, tool == 0 ? "hand_on.bmp" : "hand_off.bmp", 66);
  SetControlImage(196, tool == 1 ? "marqee_on.bmp" : "marqee_off.bmp", 66);
  if (Advanced()) SetControlImage(197, tool == 2 ? "eyedropper_on.bmp" : "eyedropper_off.bmp", 66);
  SetControlImage(198, tool == 3 ? "splitdrag_on.bmp" : "splitdrag_off.bmp", 66);
  SetControlImage(199, tool == 4 ? "preview_on.bmp" : "preview_off.bmp", 66);
  static const int32_t kCursors[] = {103, 111, 105, 107, 110};
  int32_t cursor = kCursors[tool];
  if (tool == 3 && V(kHgSplitView) != 0) cursor = 110;
  Cursor(cursor);
  SetPreviewMouseMode(tool == 0 ? 0 : 1);
  if (tool == 2) {
    Sleep(100);
    // A button still held down after the short wait opens the target menu; a quick click just
    // selects the tool.
    if (GetPhysicalKeyState(VK_LBUTTON) < 0) EyedropperTargetMenu();
  }
  // The split tool needs a split to drag, so choosing it without one turns on view 2 and renders.
  if (tool == 3 && V(kHgSplitView) == 0) {
    SetControlValue(kHgSplitView, 2);
    DoControlAction(3);
  }
  return 0;
}

// ---- menus ----------------------------------------------------------------------------

// Builds the popup of short texts (ids 1.. in order), marks `radio` (1-based, 0 none),
// greys `grey`; shows it under the button or at the cursor; the choice, 0 when closed.
int32_t PopUp(const int32_t* texts, int32_t count, int32_t radio, int32_t grey, int32_t button, bool rightAligned) {
  HMENU menu = CreatePopupMenu();
  // A menu that cannot be created gives the same 0 as one closed without a choice, so callers need
  // a single test.
  if (!menu) return 0;
  for (int32_t i = 0; i < count; ++i) {
    // Separators use up a number as well, so callers compare with the position in the list plus
    // one. In ResetMenu the separator is 5 and the entry after it is 6.
    const int32_t id = i + 1;
    const char* text = texts[i] < 0 ? "---" : HushgrainShortText(texts[i]);
    uint32_t state = 0;
    if (id == radio) state |= MFS_CHECKED;
    if (id == grey) state |= MFS_GRAYED;
    if (radio > 0 && texts[i] >= 0) AddMenuItemEx(menu, id, text, state, 1, nullptr);
    else AddMenuItem(menu, id, text, state, nullptr);
  }
  int32_t choice = 0;
  if (button < 0) {
    choice = ShowPopupMenu(menu, 1, 0, 0, 0);
  } else {
    const int32_t x = GetControlPosition(button, 0), y = GetControlPosition(button, 1);
    const int32_t w = GetControlPosition(button, 2), h = GetControlPosition(button, 3);
    choice = rightAligned ? ShowPopupMenu(menu, 0, x + w + 2, y + h + 2, TPM_RIGHTALIGN | TPM_RIGHTBUTTON)
                          : ShowPopupMenu(menu, 0, x + 2, y + h + 2, 0);
  }
  // The choice has already been returned as a number, so the menu can be destroyed before the
  // caller acts on it.
  DestroyPopupMenu(menu);
  return choice;
}

// Both ends are included. No change events are fired, so a caller whose controls need follow-up
// work must fire them itself.
void ToDefault(int32_t from, int32_t to) {
  for (int32_t n = from; n <= to; ++n) SetControlValue(n, GetControlDefault(n));
}
void Add(int32_t ctl, int32_t delta) { SetControlValue(ctl, V(ctl) + delta); }

int32_t ResetMenu() {
  static const int32_t kTexts[] = {0, 1, 2, 3, -1, 4, 5, 6};
  const int32_t choice = PopUp(kTexts, 8, V(kHgResetMenu) + 1, 0, kHgResetMenu, true);
  // Entries 1 to 4 stand for settings 0 to 3. The number is stored in the menu control, where the
  // next opening reads it to place its mark.
  if (choice >= 1 && choice <= 4) {
    SetDialogTitle(kHushgrainTitle);
    HushgrainApplyStartupSettings(choice - 1, 0, 0);
    SetControlValue(kHgResetMenu, choice - 1);
  } else if (choice == 6) {
    HushgrainApplyStartupSettings(2, 1, 0);
  } else if (choice == 7) {
    // A default rectangle is the "none" state that Exists recognises by its x0.
    gHushgrain.sampleArea = HgRect();
  } else if (choice == 8) {
    gHushgrain.previewLimit = HgRect();
  } else {
    // Nothing was chosen, so the render below is skipped.
    return 1;
  }
  DoControlAction(3);
  return 1;
}

int32_t ManualMenu() {
  static const int32_t kTexts[] = {10, -1, 11, 12, 13, 14, 15, -1, 16, 17, 18, 19};
  const int32_t choice = PopUp(kTexts, 12, 0, 0, kHgManualMenu, false);
  if (choice == 1) {
    SetControlValue(kHgLumOn, 1);
    ToDefault(0, 3);
    SetControlValue(kHgColOn, 1);
    ToDefault(10, 14);
    // With separate thresholds off, this event copies the Cb threshold to Cr and lays the group
    // out again, which ToDefault alone would not do.
    FireEvent(kHgSeparateThresholds, EventChange, 0);
  } else if (choice >= 3 && choice <= 7) {
    // The separator is entry 2, so entries 3 to 7 are levels 0 to 4. The level is put in the Easy
    // list and its event fired, so HushgrainApplyEasyLevel sets the sliders here as well.
    SetControlValue(kHgEasyLumReduction, choice - 3);
    FireEvent(kHgEasyLumReduction, EventChange, 0);
  } else if (choice >= 9 && choice <= 12) {
    // Entries 9 to 12 give levels 1 to 4; level 0 is not offered for colour.
    SetControlValue(kHgEasyColReduction, choice - 8);
    FireEvent(kHgEasyColReduction, EventChange, 0);
  } else {
    return 0;
  }
  // The level events only set values and do not render, so one render here covers either route.
  DoControlAction(3);
  return 0;
}

// Entry 1 restores sliders 34 to 41. The others shift a slider from its current value, so choosing
// the same entry again moves it further.
int32_t ToneMenu() {
  static const int32_t kTexts[] = {10, -1, 20, 21, 22};
  const int32_t choice = PopUp(kTexts, 5, 0, 0, 95, false);
  if (choice == 1) ToDefault(34, 41);
  else if (choice == 3) Add(34, 25);
  else if (choice == 4) Add(36, 25);
  else if (choice == 5) Add(38, -25);
  else return 0;
  DoControlAction(3);
  return 0;
}

// Works like ToneMenu for the colour sliders 49 to 62, with steps added to the present values.
int32_t ColorMenu() {
  static const int32_t kTexts[] = {10, -1, 25, 26, 27};
  const int32_t choice = PopUp(kTexts, 5, 0, 0, 96, false);
  if (choice == 1) ToDefault(49, 62);
  else if (choice == 3) Add(59, 50);
  else if (choice == 4) Add(51, 50);
  else if (choice == 5) Add(53, -25);
  else return 0;
  DoControlAction(3);
  return 0;
}

int32_t EnhanceMenu() {
  static const int32_t kTexts[] = {10, -1, 50, 51, 52, 53, -1, 54};
  const int32_t choice = PopUp(kTexts, 8, 0, 0, 66, false);
  if (choice == 1) {
    SetControlValue(kHgSharpOn, 1);
    // The range takes in the sharpening radius, whose number lies between amount and surface, so
    // it relies on the three being consecutive.
    ToDefault(kHgSharpAmount, kHgSurface);
    SetControlValue(kHgSatOn, 1);
    ToDefault(kHgRecover, kHgRecover);
    ToDefault(kHgFromOriginal, kHgFromOriginal);
    SetControlValue(kHgGrainOn, 1);
    ToDefault(kHgGrainAmount, kHgGrainAmount);
  } else if (choice >= 3 && choice <= 6) {
    // The levels switch the Saturation group on, as the product always did.
    SetControlValue(kHgSatOn, 1);
    // Entries 3 to 6 become levels 1 to 4, and the strength list's event then sets the three
    // sharpening sliders.
    SetControlValue(kHgEasyStrength, choice - 2);
    FireEvent(kHgEasyStrength, EventChange, 0);
  } else if (choice == 8) {
    SetControlValue(kHgSatOn, 1);
    SetControlValue(kHgRecover, 40);
    SetControlValue(kHgFromOriginal, 1);
  } else {
    return 0;
  }
  DoControlAction(3);
  return 0;
}

// The target is stored counting from 1, just as the menu returns it, unlike the Reset and Auto
// Sample menus, which store from 0. Nothing is rendered because only the next pick is affected.
void EyedropperTargetMenu() {
  static const int32_t kTexts[] = {30, 31, 32, 33};
  const int32_t choice = PopUp(kTexts, 4, V(kEyedropperTarget), 0, 197, false);
  if (choice >= 1) SetControlValue(kEyedropperTarget, choice);
}

// The choice is stored before the button event is fired, because AutoSampleButton reads it to
// decide which scan to run.
int32_t AutoSampleMenu() {
  static const int32_t kTexts[] = {60, 61, 62};
  const int32_t choice = PopUp(kTexts, 3, V(kAutoSampleMenu) + 1, 0, kHgAutoSample, false);
  if (choice >= 1) {
    SetControlValue(kAutoSampleMenu, choice - 1);
    FireEvent(kHgAutoSample, EventChange, 0);
  }
  return 1;
}

int32_t CopySetMenu() {
  const int32_t current = std::clamp(V(kHgPreviewSets), 0, 2);
  static const int32_t kTexts[] = {55, 56, 57};
  const int32_t choice = PopUp(kTexts, 3, 0, current + 1, -1, false);
  // The current set is greyed by now, and copying it onto itself would do nothing.
  if (choice < 1 || choice - 1 == current) return 1;
  // Writes the values on screen into the array first, otherwise the copy would take what was last
  // stored for this set.
  HushgrainStoreSet(kHgPreviewSetArray, current);
  // The loop has to include 200: that is the slot SwitchPreviewSet checks for -1 to learn whether
  // a set holds values.
  for (int32_t n = 0; n <= 200; ++n)
    SetArrayValue(kHgPreviewSetArray, n, choice - 1, 0, GetArrayValue(kHgPreviewSetArray, n, current, 0));
  return 1;
}

// ---- the eyedropper -------------------------------------------------------------------

int32_t OutputSample(int32_t x, int32_t y, int32_t plane) {
  const FilterContext& c = gContext;
  // Without an accessor or with an empty rendered area there is nothing to read, and the clamps
  // below would get reversed limits.
  if (!c.accessors.getOutput || c.renderRight <= c.renderLeft || c.renderBottom <= c.renderTop) return 0;
  // Positions outside the rendered area use its nearest border pixel, so a 3 by 3 sample at the
  // edge repeats that border.
  x = std::clamp(x, c.renderLeft, c.renderRight - 1);
  y = std::clamp(y, c.renderTop, c.renderBottom - 1);
  const int32_t v = c.accessors.getOutput(x, y, plane);
  // Brings the deeper modes down to the 0 to 255 scale that the zone limits use: 32768 / 128.5 is
  // cut to 255.
  return c.imageMode > 9 ? int32_t(v / 128.5) : v;
}

// The control under the eyedropper by the target choice 217, and the sheet it lies on.
void PickEyedropperTarget(int32_t px, int32_t py) {
  // Grey modes read plane 0 three times, which gives equal red, green and blue and so leads to the
  // low saturation branch for targets 3 and 4.
  const bool grey = gContext.imageMode == 1 || gContext.imageMode == 10;
  int32_t rgb[9][3];
  for (int32_t k = 0; k < 9; ++k)
    for (int32_t p = 0; p < 3; ++p) rgb[k][p] = OutputSample(px - 1 + k % 3, py - 1 + k / 3, grey ? 0 : p);
  const int32_t which = V(kEyedropperTarget);
  int32_t sheet = 2;
  // Targets 1 and 2 choose by brightness. A mean of 84 falls in zone 0, 85 in zone 1 and 170 in
  // zone 2; with target 2 and a mean of 100 the control is 34 + 2 + 1 = 37.
  if (which <= 2) {
    int32_t sum = 0;
    for (auto& s : rgb) sum += (299 * s[0] + 587 * s[1] + 114 * s[2]) / 1000;
    const int32_t L = sum / 9;
    const int32_t zone = L < 85 ? 0 : L < 170 ? 1 : 2;
    gGesture.target = 34 + 2 * zone + (which == 2 ? 1 : 0);
  } else {
    int32_t S = 0;
    for (auto& s : rgb) S += RgbToHslComponent(s[0], s[1], s[2], 1);
    // The sum covers nine pixels, so 144 is a mean of 16. Below that the hue says little, and the
    // pick goes to 40 or 41 on the tone sheet.
    if (S < 144) {
      gGesture.target = which == 3 ? 40 : 41;
    } else {
      int32_t H = 0;
      for (auto& s : rgb) H += RgbToHslComponent(s[0], s[1], s[2], 0);
      H /= 9;
      int32_t zone = -1;
      // The order of the tests settles shared limits: 45 belongs to zone 2, 117 to zone 3, 137 to
      // zone 4 and 185 to zone 5.
      if (H > 235 || H < 10) zone = 0;
      else if (H > 10 && H < 30) zone = 1;
      else if (H >= 30 && H <= 45) zone = 2;
      else if (H >= 45 && H <= 117) zone = 3;
      else if (H >= 117 && H <= 137) zone = 4;
      else if (H >= 137 && H <= 185) zone = 5;
      else if (H >= 185 && H <= 235) zone = 6;
      // A hue of exactly 10 lies in no zone: the previous target stays.
      if (zone >= 0) gGesture.target = 49 + 2 * zone + (which == 4 ? 1 : 0);
      sheet = 3;
    }
  }
  // Covers a hue of 10 before anything was picked, which then starts at 49.
  if (gGesture.target < 0) gGesture.target = which <= 2 ? 34 : 49;
  // The sliders are hidden while the listbars are shown, so the switch is turned off to show the
  // slider about to move.
  if (V(kHgListbars)) {
    SetControlValue(kHgListbars, 0);
    FireEvent(kHgListbars, EventChange, 1);
  }
  // Decided again from the final control, because a target kept from an earlier pick can lie on
  // the other sheet: a kept 36 needs sheet 2.
  if (gGesture.target >= 49) sheet = 3;
  else if (gGesture.target >= 34) sheet = 2;
  const int32_t oldSheet = SetControlValue(kHgMainTab, sheet);
  FireEvent(kHgMainTab, EventChange, oldSheet);
  PumpMessages();
  // Read after the target is settled; MouseMove adds the drag distance to this value, not to the
  // changing one.
  gGesture.startValue = V(gGesture.target);
}

// ---- mouse gestures on the preview -----------------------------------------------------

// Shift+click over the comparison strips: the strip's value for the control it shows.
bool PickStrip(int32_t x) {
  static const int32_t kStripControl[13] = {-1, -1, -1, -1, -1, -1, -1, 0, 1, 2, -1, 12, 14};
  const int32_t split = V(kHgSplitView);
  // Needs a strip view and cursor 106, which KeyDown sets when Shift goes down over the preview.
  // Otherwise the click goes on to the current tool.
  if (split < 7 || split > 12 || gGesture.cursor != 106) return false;
  const int32_t ctl = kStripControl[split];
  if (ctl < 0) return false;
  const FilterContext& c = gContext;
  // Five equal strips stand for 0, half, the same, one and a half times and double the value. With
  // a left edge of 0, a width of 500 and a value of 40, a click at 320 hits the fourth strip and
  // sets 60.
  const int32_t w = (c.renderRight - c.renderLeft) / 5, x0 = c.renderLeft;
  // The render edges are in preview pixels, so the image position is divided back before
  // comparing.
  const int32_t px = x / Reduction();
  const int32_t v = V(ctl);
  int32_t value = v;
  if (px < x0 + w) value = 0;
  else if (px < x0 + 2 * w) value = v / 2;
  else if (px < x0 + 3 * w) value = v;
  else if (px < x0 + 4 * w) value = v * 3 / 2;
  else value = 2 * v;
  SetControlValue(ctl, value);
  // Leaves the strip view so the render shows the chosen value; the event lets SplitView follow
  // up.
  const int32_t old = SetControlValue(kHgSplitView, 0);
  FireEvent(kHgSplitView, EventChange, old);
  DoControlAction(3);
  return true;
}

void SplitFromMouse(int32_t x, int32_t y) {
  // A plain split moves by the distance dragged from where it was, so it does not jump to the
  // mouse on the first click. In the other case it follows the mouse itself, kept inside the
  // rendered area.
  if (!V(kHgMulti)) {
    gHushgrain.splitX = gGesture.splitX + (x - gGesture.anchorX);
    gHushgrain.splitY = gGesture.splitY + (y - gGesture.anchorY);
    return;
  }
  const FilterContext& c = gContext;
  // The inner maximum keeps the upper limit from dropping below the lower one when the rendered
  // area is empty, which std::clamp does not allow.
  const int32_t px = std::clamp(GetPreviewMouseX(), c.renderLeft, std::max(c.renderLeft, c.renderRight - 1));
  const int32_t py = std::clamp(GetPreviewMouseY(), c.renderTop, std::max(c.renderTop, c.renderBottom - 1));
  gHushgrain.splitX = px * Reduction(), gHushgrain.splitY = py * Reduction();
}

int32_t LeftDown() {
  const int32_t x = GetPreviewMouseX() * Reduction(), y = GetPreviewMouseY() * Reduction();
  if (PickStrip(x)) return 0;
  HushgrainModuleState& m = gHushgrain;
  switch (m.tool) {
    case 1:
      // A press inside the existing rectangle moves it; anywhere else the old one is replaced by a
      // new one with both corners at the mouse.
      if (Inside(m.sampleArea, x, y)) {
        m.dragging[kMoveSample] = 1;
      } else {
        m.sampleArea = HgRect{x, y, x, y};
        m.dragging[kDrawSample] = 1;
      }
      gGesture.lastX = x, gGesture.lastY = y;
      break;
    case 2:
      // Kept in preview pixels, since MouseMove measures the drag on screen whatever the zoom.
      gGesture.anchorX = x / Reduction(), gGesture.anchorY = y / Reduction();
      Cursor(113);
      gGesture.eyedropper = true;
      PickEyedropperTarget(gGesture.anchorX, gGesture.anchorY);
      break;
    case 3:
      gGesture.anchorX = x, gGesture.anchorY = y;
      // SplitFromMouse adds the whole distance since the press to this start, so rounding cannot
      // build up from move to move.
      gGesture.splitX = m.splitX, gGesture.splitY = m.splitY;
      gGesture.split = true;
      break;
    case 4:
      if (Inside(m.previewLimit, x, y)) {
        m.dragging[kMoveLimit] = 1;
      } else {
        m.previewLimit = HgRect{x, y, x, y};
        m.dragging[kDrawLimit] = 1;
      }
      gGesture.lastX = x, gGesture.lastY = y;
      break;
    default:
      break;
  }
  return 0;
}

int32_t MouseMove() {
  const int32_t mx = GetPreviewMouseX(), my = GetPreviewMouseY();
  const int32_t x = mx * Reduction(), y = my * Reduction();
  HushgrainModuleState& m = gHushgrain;
  // While Shift is down the hover cursor is left alone, as replacing 106 would make PickStrip
  // refuse the click.
  if (GetDialogKeyState(VK_SHIFT) >= 0 && !gGesture.eyedropper) {
    if (m.tool == 1) Cursor(Inside(m.sampleArea, x, y) ? 104 : 111);
    if (m.tool == 4) Cursor(Inside(m.previewLimit, x, y) ? 104 : 110);
  }
  if (gGesture.eyedropper) {
    if (gGesture.target < 0) return 0;
    const int32_t dx = mx - gGesture.anchorX, dy = my - gGesture.anchorY;
    // The longer direction counts, with right and up as positive. A move of -10 across and 30
    // upwards gives 30.
    const int32_t d = std::abs(dx) > std::abs(dy) ? dx : gGesture.anchorY - my;
    const int32_t lo = GetControlRange(gGesture.target, 0), hi = GetControlRange(gGesture.target, 1);
    // Dragging by the slider's own width covers its whole range: for 0 to 100 on 200 pixels, a
    // move of 50 adds 25. The minimum of 1 prevents a division by zero.
    const int32_t W = std::max(1, DluToPixelsX(GetControlPosition(gGesture.target, 2)));
    SetControlValue(gGesture.target, gGesture.startValue + (hi - lo) * d / W);
    // Without instant preview the slider moves alone and the render waits for EndDrag, unless
    // Shift is held.
    if (V(kHgInstantPreview) || GetDialogKeyState(VK_SHIFT) < 0) DeferredRender();
  } else if (m.dragging[kDrawSample]) {
    // The corners stay unordered while drawing, because x0 and y0 must remain the starting point.
    m.sampleArea.x1 = x, m.sampleArea.y1 = y;
    LimitSampleCorner(m.sampleArea);
    DeferredRender();
  } else if (m.dragging[kMoveSample] || m.dragging[kMoveLimit]) {
    Shift(m.dragging[kMoveSample] ? m.sampleArea : m.previewLimit, x - gGesture.lastX, y - gGesture.lastY);
    gGesture.lastX = x, gGesture.lastY = y;
    DeferredRender();
  } else if (m.dragging[kDrawLimit]) {
    m.previewLimit.x1 = x, m.previewLimit.y1 = y;
    DeferredRender();
  } else if (gGesture.split) {
    SplitFromMouse(x, y);
    if (V(kHgInstantPreview)) DoControlAction(3);
  } else if (V(kHgInfoTab) == 2) {
    // The colour readout is updated just when no drag is running and its sheet is open.
    UpdateColorReadout(207, 208, 209, 205);
  }
  return 0;
}

// Called with false when the mouse leaves the preview: the gesture still ends, but with the
// position of the last move instead of the current one.
int32_t EndDrag(bool released) {
  const int32_t x = GetPreviewMouseX() * Reduction(), y = GetPreviewMouseY() * Reduction();
  HushgrainModuleState& m = gHushgrain;
  if (gGesture.eyedropper) {
    Cursor(105);
    gGesture.eyedropper = false;
    DeferredRender();
  } else if (m.dragging[kDrawSample]) {
    m.dragging[kDrawSample] = 0;
    HgRect& s = m.sampleArea;
    if (released) s.x1 = x, s.y1 = y;
    // Has to run before Order, which may swap the corners; afterwards the limit could move the
    // corner where the drag began.
    LimitSampleCorner(s);
    Order(s);
    // A click without movement still gives an area one pixel wide and high, so the sampling below
    // does not get an empty one.
    if (s.x1 == s.x0) s.x1 = s.x0 + 1;
    if (s.y1 == s.y0) s.y1 = s.y0 + 1;
    HushgrainAutoSample(0);
    DeferredRender();
  } else if (m.dragging[kMoveSample]) {
    if (released) Shift(m.sampleArea, x - gGesture.lastX, y - gGesture.lastY);
    Order(m.sampleArea);
    m.dragging[kMoveSample] = 0;
    HushgrainAutoSample(0);
    DeferredRender();
  } else if (m.dragging[kMoveLimit]) {
    if (released) Shift(m.previewLimit, x - gGesture.lastX, y - gGesture.lastY);
    Order(m.previewLimit);
    m.dragging[kMoveLimit] = 0;
    DeferredRender();
  } else if (m.dragging[kDrawLimit]) {
    m.dragging[kDrawLimit] = 0;
    HgRect& L = m.previewLimit;
    if (released) L.x1 = x, L.y1 = y;
    Order(L);
    // The preview area is at least 64 by 64, extended to the right and down: 100 to 120 becomes
    // 100 to 164.
    if (L.x1 - L.x0 < 64) L.x1 = L.x0 + 64;
    if (L.y1 - L.y0 < 64) L.y1 = L.y0 + 64;
    DeferredRender();
  } else if (gGesture.split) {
    SplitFromMouse(x, y);
    gGesture.split = false;
    DoControlAction(3);
  }
  return 0;
}

// ---- keys ---------------------------------------------------------------------------

bool Ctrl() { return GetDialogKeyState(VK_CONTROL) < 0; }

// A result of 1 means the key was used. The zoom keys need Ctrl and otherwise return 0.
int32_t KeyDown(int32_t key) {
  switch (key) {
    case VK_ADD:
      if (!Ctrl()) return 0;
      FireEvent(kZoomIn, EventChange, 0);
      return 1;
    case VK_SUBTRACT:
      if (!Ctrl()) return 0;
      FireEvent(kZoomOut, EventChange, 0);
      return 1;
    case '0': case VK_NUMPAD0:
      if (!Ctrl()) return 0;
      FireEvent(kFitButton, EventChange, 0);
      return 1;
    case '1': case VK_NUMPAD1:
      if (!Ctrl()) return 0;
      FireEvent(kHundredButton, EventChange, 0);
      return 1;
    case 'R':
      FireEvent(kHgResetButton, EventChange, 0);
      // The reset button's own event sets the values without asking for a render, so it is
      // requested here.
      DoControlAction(3);
      return 1;
    case VK_SPACE:
      // A negative position means the mouse is not over the preview, and the space key is then
      // left unused.
      if (GetMousePosition(kPreviewCtl, 0) < 0) return 0;
      FireEvent(kHgHandTool, EventChange, 0);
      return 1;
    case 'H': FireEvent(195, EventChange, 0); return 1;
    case 'M': FireEvent(196, EventChange, 0); return 1;
    case 'I': FireEvent(197, EventChange, 0); return 1;
    case 'S': FireEvent(198, EventChange, 0); return 1;
    case 'L': FireEvent(199, EventChange, 0); return 1;
    case 'A': FireEvent(kHgAutoSample, EventChange, 0); return 1;
    case 'N': FireEvent(kHgNextSample, EventChange, 0); return 1;
    case 'P': FireEvent(kHgAutoPreset, EventChange, 0); return 1;
    case VK_SHIFT:
      // Arms the strip pick with cursor 106. Releasing Shift fires the current tool's button again
      // to undo cursor and mouse mode.
      if (V(kHgSplitView) >= 7 && GetMousePosition(kPreviewCtl, 0) >= 0) {
        Cursor(106);
        SetPreviewMouseMode(2);
      }
      return 0;
    default:
      return 0;
  }
}

// ---- the rest -------------------------------------------------------------------------

int32_t OpenManual() {
  const char* folder = gContext.moduleFolder[0] ? gContext.moduleFolder : GetModuleFolder();
  char path[MAX_PATH * 2];
  const size_t n = std::strlen(folder);
  // Adds a backslash when the folder does not already end in one.
  std::snprintf(path, sizeof path, "%s%sManualHG.htm", folder, n && folder[n - 1] == '\\' ? "" : "\\");
  // When the manual is not beside the module, the install path from the machine-wide registry is
  // tried instead.
  if (!FileExists(path)) {
    char install[MAX_PATH] = {};
    SetRegistryRoot(HKEY_LOCAL_MACHINE);
    SetRegistryPath("%s", kHushgrainRegistryPath);
    if (ReadRegistryString(install, sizeof install, "InstallPath") && install[0]) {
      const size_t k = std::strlen(install);
      std::snprintf(path, sizeof path, "%s%sManualHG.htm", install, install[k - 1] == '\\' ? "" : "\\");
    }
    // Selects the current user's branch again whether or not the path was found, so later registry
    // calls do not stay on the machine branch.
    SetRegistryRoot(HKEY_CURRENT_USER);
    SetRegistryPath("%s", kHushgrainRegistryPath);
  }
  // ShellExecute reports failure with values up to 32.
  if (ShellExecuteFile("open", path, nullptr, folder) <= 32) {
    const char* text = HushgrainLongText(264);
    // The message comes from the language texts, so it is used as a format only if its
    // placeholders match the one argument; otherwise it is shown as plain text.
    if (FormatFitsArguments(text, "s")) ShowErrorBox(text, path);
    else ShowErrorBox("%s", text);
  }
  return 1;
}

int32_t Skin(int32_t previous) {
  const int32_t skin = V(kHgSkinCombo);
  if (skin == previous) return 0;
  const bool palette = gParams && gParams->skinPaletteIndex > 0;
  // Once a skin palette is active, the standard controls cannot be brought back in this session,
  // so the user is asked to restart and nothing is changed here.
  if (palette && (skin == 0 || (skin == 1 && gHushgrain.skinApplied))) {
    ShowInfoBox("Please exit and restart to see the standard controls.");
    return 0;
  }
  HCURSOR saved = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  LockDialogUpdate(1);
  ApplySkin(skin);
  if (skin > 1) {
    SetControlLink(250, kHgTimingText);
    SetControlState(kHgTimingText, 0);
    // Pressing the current tool again sets its button images and the cursor anew after the skin
    // change.
    FireEvent(kHgHandTool + gHushgrain.tool, EventChange, 0);
  }
  LockDialogUpdate(0);
  if (skin == 1) RedrawDialog();
  SetCursor(saved);
  if (skin > 0) gHushgrain.skinApplied = 1;
  return 0;
}

int32_t SplitView(int32_t previous) {
  int32_t v = V(kHgSplitView);
  if (v == 1 || v == 6 || v == 10) {
    // Entries 1, 6 and 10 are never kept, and the direction of travel decides the neighbour:
    // coming from 2 to 1 ends at 0, any other way to 1 ends at 2.
    v = previous == v + 1 ? v - 1 : v + 1;
    SetControlValue(kHgSplitView, v);
  }
  // The split tool has nothing to drag without a split, so the hand takes over.
  if (v == 0 && gHushgrain.tool == 3) FireEvent(kHgHandTool, EventChange, 0);
  return 0;
}

int32_t Zoom(int32_t control, int32_t previous) {
  // Puts the split point in the middle of the visible area, worked out with the old zoom factor
  // before the zoom calls below change it.
  if (V(kHgMulti)) {
    const FilterContext& c = gContext;
    gHushgrain.splitX = ((c.renderRight - c.renderLeft) / 2 + c.renderLeft) * Reduction();
    gHushgrain.splitY = ((c.renderBottom - c.renderTop) / 2 + c.renderTop) * Reduction();
  }
  if (control == kZoomList) return ZoomFromCombo(kZoomList, kZoomIn, kZoomOut, previous);
  return ZoomFromButtons(control, kZoomList, kZoomIn, kZoomOut);
}

int32_t ZoomTo(int32_t item) {
  // Does nothing if the entry is already selected. Otherwise the old entry goes with the event, as
  // Zoom passes it on.
  if (V(kZoomList) != item) {
    const int32_t old = SetControlValue(kZoomList, item);
    FireEvent(kZoomList, EventChange, old);
  }
  return 1;
}

int32_t Next() {
  if (HushgrainNextSample()) {
    // The same flag as in AutoSampleButton: 1 for the preview scan, 0 for the two image scans.
    HushgrainAutoSample(V(kAutoSampleMenu) >= 2 ? 1 : 0);
    // The settings no longer come from the selected preset, so the list shows none.
    SetControlValue(kHgPresetList, -1);
    DoControlAction(3);
  } else {
    SetControlState(kHgNextSample, 1);
  }
  return 1;
}

int32_t AutoSampleButton() {
  const int32_t how = std::clamp(V(kAutoSampleMenu), 0, 2);
  // Choices 0 and 1 run the image scan with 1 and 2, choice 2 scans the preview.
  const int32_t found = how == 2 ? HushgrainScanPreviewCells() : HushgrainScanImageCells(how + 1);
  if (found == 1) {
    HushgrainAutoSample(how == 2 ? 1 : 0);
    SetControlValue(kHgPresetList, -1);
    SetControlState(kHgNextSample, -1);
    // The message appears for a result of 0 with the dialog shown; other results except 1 end
    // silently.
    DoControlAction(3);
  } else if (found == 0 && gContext.dialogShown) {
    ShowInfoBox("%s", HushgrainLongText(how == 2 ? 270 : 284));
  }
  return 1;
}

int32_t MainTab() {
  PumpMessages();
  if (!Advanced()) return 0;
  const int32_t sheet = V(kHgMainTab);
  // The sheets share one set of these controls, which moves to whichever sheet is opened.
  if (sheet == 2 || sheet == 3) {
    SetControlTab(kHgViewI, kHgMainTab, sheet);
    SetControlTab(kHgViewT, kHgMainTab, sheet);
  }
  if (sheet >= 1 && sheet <= 4) SetControlTab(kHgListbars, kHgMainTab, sheet);
  return 0;
}

int32_t InfoTab() {
  const int32_t sheet = V(kHgInfoTab);
  if (sheet == 1) {
    // The thumbnail is made the first time the sheet opens and is reused from its array
    // afterwards.
    if (!GetArrayPointer(kHgNavigatorThumb)) MakeControlThumbnail(kHgNavigator, kHgNavigatorThumb);
    DrawNavigator(kHgNavigator, kHgNavigatorThumb);
  } else if (sheet == 2) {
    HushgrainShowImageInfo(kHgImageText);
  }
  return 0;
}

// The previous value goes to the handlers that need to know where a list came from. Handlers must
// not return a negative number, as that is the sign for an event not taken.
int32_t Change(int32_t control, int32_t previous) {
  switch (control) {
    case 195: case 196: case 197: case 198: case 199:
      return PressTool(control);
    case kHgSplitView:
      return SplitView(previous);
    case kHgMulti:
      if (V(kHgSplitView) >= 2) DoControlAction(3);
      return 0;
    case kHgNextSample:
      return Next();
    case kHgAutoSample:
      return AutoSampleButton();
    case kAutoSampleMenu:
      return AutoSampleMenu();
    case 79: {
      char item[64] = {};
      // The list shows whole pixels while the slider counts tenths, so "2" sets 20;
      // HushgrainSyncEasyLevels uses the same factor to find the way back.
      if (V(79) >= 0 && GetItemText(79, V(79), item)) SetControlValue(kHgSharpRadius, std::atoi(item) * 10);
      return 0;
    }
    case kHgResetMenu:
      return ResetMenu();
    case kHgManualMenu:
      return ManualMenu();
    case 95:
      return ToneMenu();
    case 96:
      return ColorMenu();
    case 66:
      return EnhanceMenu();
    case kHgViewL: case kHgViewC: case kHgViewI: case kHgViewT:
      // Turning one of these on clears the others. It relies on the four having consecutive
      // numbers.
      for (int32_t n = kHgViewL; n <= kHgViewT; ++n)
        if (n != control) SetControlValue(n, 0);
      return 0;
    case kHgMainTab:
      return MainTab();
    case kHgInfoTab:
      return InfoTab();
    case kHgNavigator:
      return NavigatorScrollTo(kHgNavigator, kHgNavigatorThumb, 0);
    case kZoomList: case kZoomIn: case kZoomOut:
      return Zoom(control, previous);
    case kFitButton:
      return ZoomTo(kZoomFitItem);
    case kHundredButton:
      return ZoomTo(kZoomHundredItem);
    case 114:
      return OpenManual();
    case 239:
      // Event 254 writes the closing files through HushgrainSaveAtClose, and it comes before the
      // dialog action.
      FireEvent(254, EventChange, 0);
      DoControlAction(1);
      return 1;
    case kHgInstantPreview:
      for (int32_t n = 0; n < 200; ++n) {
        if (V(kHgInstantPreview)) SetControlProperties(n, 1);
        else ClearControlProperties(n, 1);
      }
      return 0;
    case kHgSkinCombo:
      return Skin(previous);
    default:
      return -1;
  }
}

}  // namespace

bool HushgrainToolDragging() { return AnyDrag(); }

// 1 when the event is this file's, with its result in *result.
int32_t HushgrainHandleViewEvent(FilterContext* c, int32_t control, int32_t code, int32_t previous, int32_t* result) {
  *result = 0;
  switch (code) {
    case EventShown:
      if (GetDialogShowState() != 3) {
        FireEvent(0, EventTimer, 0);
        PumpMessages();
      }
      return 1;
    case EventLayoutDone:
      if (V(kHgInfoTab) == 1) FireEvent(kHgNavigator, EventDraw, 0);
      // With "fit" selected, a new layout changes the zoom that fits, so it is worked out again.
      if (c->dialogShown && V(kZoomList) == kZoomFitItem) {
        RedrawDialog();
        ZoomPreview(-888, 1);
        FireEvent(kPreviewCtl, EventZoom, 0);
      }
      return 1;
    case EventPan:
    case EventZoom:
      if (V(kHgInfoTab) == 1) DrawNavigator(kHgNavigator, kHgNavigatorThumb);
      *result = 1;
      return 1;
    case EventDraw:
      if (control == kPreviewCtl) {
        RedrawControl(kHgPreviewSets, 0);
        *result = 1;
      } else if (control == kHgNavigator) {
        *result = DrawNavigator(kHgNavigator, kHgNavigatorThumb);
      } else if (GetControlClass(control) == kGroupClass) {
        const int32_t linked = gParams ? gParams->controls[control].linkedControl : -1;
        // The group box has just been drawn over the control linked to it, so that one is drawn
        // again on top.
        if (linked > 0) RedrawControl(linked, 0);
      }
      return 1;
    case EventTimer:
      if (control == 0) {
        // Stopped first so that one request gives one render and not a repeating series.
        SetControlTimer(0, 0, 0);
        DoControlAction(3);
        *result = 1;
        return 1;
      }
      if (control == kStartUpSampleTimer) {  // the start-up's Auto Sample, after the first render
        SetControlTimer(kStartUpSampleTimer, 0, 0);
        FireEvent(kHgAutoSample, EventChange, 0);
        return 1;
      }
      return 0;
    case EventKeyDown:
      *result = KeyDown(control);
      return 1;
    case EventKeyUp:
      if (control == VK_SHIFT && gGesture.cursor == 106) {
        // Uses the tool's own button event to bring back its cursor and mouse mode after the strip
        // pick.
        FireEvent(kHgHandTool + gHushgrain.tool, EventChange, -1);
        *result = 1;
      }
      return 1;
    case EventLeftDown:
      if (control != kPreviewCtl) return 0;
      *result = LeftDown();
      return 1;
    case EventMouseMove:
      if (control == kHgNavigator) {
        *result = TrackNavigatorMouse(kHgNavigator, kHgNavigatorThumb);
        return 1;
      }
      if (control != kPreviewCtl) return 0;
      *result = MouseMove();
      return 1;
    case EventLeftUp:
    case EventMouseLeave:
      if (control != kPreviewCtl) return 0;
      *result = EndDrag(code == EventLeftUp);
      return 1;
    case EventContextMenu:
      if (control != kHgPreviewSets) return 0;
      *result = CopySetMenu();
      return 1;
    case EventDoubleClick:
      if (control == 195) {
        FireEvent(kFitButton, EventChange, 0);
        return 1;
      }
      // A double click on the sample or preview-area button removes its rectangle; the render is
      // skipped if there was none.
      if (control == 196 || control == 199) {
        HgRect& r = control == 196 ? gHushgrain.sampleArea : gHushgrain.previewLimit;
        if (Exists(r)) {
          r = HgRect();
          DoControlAction(3);
        }
        *result = 1;
        return 1;
      }
      return 0;
    case EventChange: {
      const int32_t r = Change(control, previous);
      // The control is not handled here, so 0 lets HushgrainHandleEvent go on with the settings
      // events.
      if (r < 0) return 0;
      *result = r;
      return 1;
    }
    default:
      return 0;
  }
}

int32_t HushgrainAutoSampleFromStartUp() {
  // Pressed once the first render is done: the scans fetch pixels of their own.
  SetControlTimer(kStartUpSampleTimer, 1, 1);
  return 1;
}
