// Tintvane's preview tools: tool and option buttons, the mouse on the preview
// for each tool, the brush controls, zoom, split view and the navigator.
#include "products/tintvane/tools/TintvaneTools.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/menus/TintvaneMenus.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/noirvane/render/RenderShared.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Sampling.h"
#include "framework/Text.h"
#include "framework/Threads.h"
#include "framework/widgets/Brush.h"
#include "framework/widgets/Curves.h"
#include "framework/widgets/Navigator.h"

#include <algorithm>
#include <cstdlib>

// Turns events of Tintvane's dialog into tool changes, drags on the preview and render requests.
// TintvaneToolEvent is the entry: it routes an event by code and control to one handler after
// another, and a negative answer means "not taken, try the next". A press on the preview acts by
// gCurrentTool and raises a drag flag; the moves and the release then follow the raised flag
// rather than the tool. Handlers pass work on by writing control values and firing change events,
// so one click can re-enter the same functions. A brush stroke grows in its own array and reaches
// the mask when the next stroke starts or on an explicit commit.
TvToolDrag gTvDrag{0, 0, 0, -1, 0, 0, 0, 0, 0};

namespace {

// Passed as the previous value when OptionButton switches tools, so the tool button skips the hold
// wait and its menu.
constexpr int32_t kNoMenu = 0x123456;
// As the previous value of a brush event it makes the tool current again without opening its
// sheet, its menu or firing an option event.
constexpr int32_t kReapply = 65535;
constexpr int32_t kBrushTip = 89, kBrushMask = 90, kStroke = 91;
constexpr int32_t kHand = 340, kEyedropper = 341, kCross = 342, kBrush = 343, kSplitTool = 344;
constexpr int32_t kInstantPreview = 333, kMultiCpuOff = 329, kMulti = 136, kSplitView = 39;
constexpr int32_t kHardness = 345, kAmount = 346, kOpacity = 347, kBrushSize = 350, kTolerance = 377;
constexpr int32_t kStrokeLevels = 378, kFineTuning = 379, kKeyColour = 376;
constexpr int32_t kInvert = 37, kBrushIntensity = 99, kMButton = 17;
constexpr int32_t kBrushMaskFadeList = 356, kHelpUpdates = 328, kCurveMax = 159;
constexpr int32_t kZoomOut = 91, kZoomIn = 92, kFitButton = 138, kActualButton = 139, kNavigator = 337;
constexpr int32_t kZoomFitEntry = 26, kZoomActualEntry = 11;
// SetCursorId records the tool's lasting cursor in this slot. The cursors shown during a drag go
// straight to SetPreviewCursor and leave the slot alone.
constexpr int32_t kLastPersistentCursor = 6;

HCURSOR gCircleCursor = nullptr;

// A key that is down shows in the sign bit, so a negative state means held.
bool Held(int32_t state) { return state < 0; }
bool LeftHeld() { return Held(GetPhysicalKeyState(VK_LBUTTON)); }
// With instant preview off, holding Shift still makes a drag render as it moves.
bool InstantOrShift() { return GetControlValue(kInstantPreview) || Held(GetShortcutKeyState(VK_SHIFT)); }
void Render() { DoControlAction(ActionPreview); }
// The eyedropper, cross and split drags ask for their preview through this timer; brush moves call
// Render directly.
void DeferredRender() { SetControlTimer(0, 10, 1); }
int32_t Mode() { return GetControlValue(kTvModeCombo); }
int32_t Reduction() { return nv::Reduction(gContext); }

void SetWithChange(int32_t ctl, int32_t value, int32_t previous) {
  SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, previous);
}
// Relies on SetControlValue returning the old value, and fires the event even when the value did
// not change.
void SetWithChange(int32_t ctl, int32_t value) {
  const int32_t old = SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, old);
}

void SetCursorId(int32_t id) {
  SetPreviewCursor(id);
  gContext.product.integers[kLastPersistentCursor] = id;
}

bool InsidePreview(int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < gContext.passWidth && y < gContext.passHeight;
}

// ---- tool buttons ----

// Held: 100 ms after the click the left button is still down.
bool StillHeld() {
  // This blocks for the whole 100 ms, which is why callers test the previous value first and let
  // the && skip the wait.
  Sleep(100);
  return LeftHeld();
}

// The pictures of the tools that are not the one chosen.
void OtherToolsOff(bool eyedropperNormal) {
  NoirvaneSetViewToolBitmaps(kHand, 0, 0);
  // The eyedropper's picture is left alone in the Easy and Photography modes, and when the
  // eyedropper itself is the tool being chosen.
  if (eyedropperNormal && Mode() != TvEasyMode && Mode() != TvPhotographyMode) NoirvaneSetViewToolBitmaps(kEyedropper, 0, 1);
  if (Mode() == TvAdvancedMode) {
    SetControlImage(kBrush, "brush2_off.bmp", 66);
    SetControlImage(kCross, "cross2_off.bmp", 66);
  }
  SetControlImage(kSplitTool, "splitdrag_off.bmp", 66);
}

void SplitCursor() {
  if (GetControlValue(kMulti)) {
    SetCursorId(110);
    return;
  }
  // Below 2 no split is shown, so the hand takes over through its own event, which also resets
  // gCurrentTool. Values outside the two lists below, such as 6, leave the cursor as it is.
  const int32_t v = GetControlValue(kSplitView);
  if (v < 2) {
    FireEvent(kHand, EventChange, 0);
    return;
  }
  if (v == 2 || v == 3 || v == 7 || v == 8) SetCursorId(107);
  else if (v == 4 || v == 5 || v == 9 || v == 10) SetCursorId(108);
}

// Answers -1 for a control that is no tool button, but 0 for a tool the mode does not offer. As 0
// counts as handled, TintvaneToolEvent does not go on to the other handlers.
int32_t ToolButton(int32_t control, int32_t previous) {
  const int32_t mode = Mode();
  switch (control) {
    case kHand:
      gCurrentTool = 0;
      OtherToolsOff(true);
      NoirvaneSetViewToolBitmaps(kHand, 1, 0);
      SetPreviewMouseMode(0);
      SetCursorId(103);
      return 1;
    case kEyedropper:
      if (mode != TvQuickEditMode && mode != TvAdvancedMode) return 0;
      gCurrentTool = 1;
      OtherToolsOff(false);
      NoirvaneSetViewToolBitmaps(kEyedropper, 1, 1);
      if (previous != kNoMenu && StillHeld()) TintvaneToolOptionMenu(kEyedropper);
      SetPreviewMouseMode(1);
      SetCursorId(105);
      return 1;
    case kCross:
      if (mode != TvAdvancedMode) return 0;
      gCurrentTool = 2;
      OtherToolsOff(true);
      SetControlImage(kCross, "cross2_on.bmp", 66);
      if (previous != kNoMenu && StillHeld()) TintvaneToolOptionMenu(kCross);
      SetPreviewMouseMode(1);
      SetCursorId(110);
      return 1;
    case kBrush: {
      if (mode != TvAdvancedMode) return 0;
      gCurrentTool = 3;
      OtherToolsOff(true);
      SetControlImage(kBrush, "brush2_on.bmp", 66);
      if (previous != kReapply) {
        NoirvaneUpdateToolBitmaps();
        const int32_t oldSheet = GetControlValue(kTvMainTab);
        // Sheet 5 with list entry 0 is the state BrushSectionShown tests for. The sheet's old
        // value is read beforehand because the event needs it.
        SetWithChange(kTvMainTab, 5, oldSheet);
        SetWithChange(kBrushMaskFadeList, 0);
        PumpMessages();
      }
      SetPreviewMouseMode(1);
      SetControlFocus(kBrush);
      if (previous != kNoMenu && previous != kReapply && StillHeld()) TintvaneToolOptionMenu(kBrush);
      TintvaneBrushCursor(1);
      // This event lands in OptionButton, which does not fire the brush button again because
      // gCurrentTool is already 3, equal to 343 - 340.
      if (previous != kReapply) FireEvent(GetControlValue(kBrush) == 1 ? 364 : 365, EventChange, 0);
      return 1;
    }
    case kSplitTool:
      gCurrentTool = 4;
      OtherToolsOff(true);
      SetControlImage(kSplitTool, "splitdrag_on.bmp", 66);
      SetPreviewMouseMode(1);
      // Without this, a split view of 0 or 1 would make SplitCursor hand control straight back to
      // the hand.
      if (GetControlValue(kSplitView) < 2) SetControlValue(kSplitView, 2);
      SplitCursor();
      return 0;
    default:
      return -1;
  }
}

// The option buttons point a tool at an effect, the tool made current first.
int32_t OptionButton(int32_t control) {
  int32_t tool = -1, option = 0;
  switch (control) {
    // Curves 0 to 6 become options 1 to 7; EyedropperDown subtracts the 1 again.
    case 359: tool = kEyedropper, option = std::clamp(gCurrentCurve, 0, 6) + 1; break;
    case 360: tool = kEyedropper, option = 9 + GetControlValue(353); break;
    case 361: tool = kCross, option = GetControlValue(354) - 1; break;
    case 362: tool = kEyedropper, option = 14; break;
    case 363: tool = kCross, option = 4; break;
    case 366: case 367: case 368: tool = kEyedropper, option = 16 + control - 366; break;
    // Mask methods 3 and 4 become cross options 5 and 6. TintvaneGoToCrossGroup maps them back, so
    // the two must change together.
    case 369: tool = kCross, option = GetControlValue(kTvMaskMethod) + 2; break;
    case 371: tool = kCross, option = 3; break;
    case 364: case 365: tool = kBrush, option = control - 363; break;
    default: return -1;
  }
  // Tool numbers are the button ids counted from 340: the cross, 342, is tool 2.
  if (gCurrentTool != tool - kHand) FireEvent(tool, EventChange, kNoMenu);
  // Written after the event on purpose: the brush button answers that event by firing 364 or 365
  // for its old option, and this line then has the last word.
  SetControlValue(tool, option);
  NoirvaneUpdateToolBitmaps();
  if (tool == kBrush) {
    PumpMessages();
    RedrawControl(364, 1);
    RedrawControl(365, 1);
    SetControlFocus(control);
  }
  return 1;
}

// ---- the eyedropper ----

void InputColour(int32_t x, int32_t y, int32_t rgb[3]) {
  // Clamping lets the 3x3 sample at an edge reuse the border pixels. The inner max keeps the upper
  // bound from falling below 0 when the pass is empty.
  x = std::clamp(x, 0, std::max(gContext.passWidth - 1, 0));
  y = std::clamp(y, 0, std::max(gContext.passHeight - 1, 0));
  const bool sixteen = nv::IsSixteenBit(gContext);
  for (int32_t c = 0; c < 3; ++c) {
    const int32_t v = gContext.accessors.getInput ? gContext.accessors.getInput(x, y, c)
                                                  : (sixteen ? GetInputPixel16(x, y, c) : GetInputPixel8(x, y, c));
    // Brings 16-bit samples to 0..255: 32768 gives 255, and 16384 gives 127 after truncation.
    rgb[c] = sixteen ? int32_t(v / 128.5) : v;
  }
}

// Hue (0) or saturation (1) of an 8-bit colour, 0..255, in either depth.
int32_t HslOf(const int32_t rgb[3], int32_t which) {
  const int32_t depth = GetDepthMode();
  // The components are already 8-bit here, so the conversion must run in 8-bit mode. The mode is
  // shared state and is put back afterwards.
  if (depth == 16) SetDepthMode(8);
  const int32_t v = RgbToHslComponent(rgb[0], rgb[1], rgb[2], which);
  if (depth == 16) SetDepthMode(depth);
  return v;
}

// The weights add up to 1000, so white stays 255; pure green gives 715 * 255 / 1000 = 182.
int32_t Luminance(const int32_t rgb[3]) { return (213 * rgb[0] + 715 * rgb[1] + 72 * rgb[2]) / 1000; }

int32_t HueColumn(int32_t row, int32_t column) { return GetArrayValue(kNvHueRangeArray, row, column, 0); }

// The colour row of a mean hue by the hue ranges of array 19; -1 for a hue
// outside every range (the click then picks nothing to drag).
int32_t HueRow(int32_t h) {
  // Row 0 wraps round the end of the hue scale, hence "or" where the other rows need both bounds.
  // With bounds of 240 and 10, hues 250 and 5 would both belong to it.
  if (h > HueColumn(0, 1) || h < HueColumn(0, 2)) return 0;
  if (h > HueColumn(1, 1) && h < HueColumn(1, 2)) return 1;
  for (int32_t k = 2; k <= 6; ++k)
    if (HueColumn(k, 1) <= h && h <= HueColumn(k, 2)) return k;
  return -1;
}

int32_t CurveX(int32_t curve, int32_t point) { return GetArrayValue(kNvCurveArray, point, 0, curve); }


int32_t EyedropperDown(int32_t x, int32_t y) {
  if (!InsidePreview(x, y)) return 0;
  int32_t rgb[3];
  InputColour(x, y, rgb);
  gTvDrag.startX = x, gTvDrag.startY = y;
  gTvDrag.eyedropper = 1;
  // Stays -1 when the option or colour gives nothing to drag; EyedropperMove then ignores the
  // moves, while the release still ends the drag.
  gTvDrag.target = -1;
  TintvaneShowEyedropperGroup();
  const int32_t option = GetControlValue(kEyedropper);
  bool curve = false;
  if (option >= 1 && option <= 7) {
    int32_t L;
    // The level looked up on the curve depends on the option: option 1 takes the plain mean and
    // option 7 the saturation unless their switches 38 and 269 are on, options 4 to 6 take one
    // channel, and the rest use luminance.
    if (option == 1 && !GetControlValue(38)) L = (rgb[0] + rgb[1] + rgb[2]) / 3;
    else if (option >= 4 && option <= 6) L = rgb[option - 4];
    else if (option == 7 && !GetControlValue(269)) L = HslOf(rgb, 1);
    else L = Luminance(rgb);
    // Scales 0..255 to the curve's 0..159, so 128 becomes 79. The call fills in both the point and
    // its start value, which is why the common line near the end skips curves.
    NoirvanePickCurvePoint(option - 1, L * kCurveMax / 255, &gTvDrag.target, &gTvDrag.startValue);
    curve = true;
  } else if (option >= 9 && option <= 12) {
    int32_t saturation = 0, hue = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        int32_t c[3];
        InputColour(x + dx, y + dy, c);
        saturation += HslOf(c, 1);
        hue += HslOf(c, 0);
      }
    const bool colourLayout = GetControlValue(358) == 1;
    // Both sums cover nine pixels, so 144 means a mean saturation of 16. Below that the colour
    // counts as neutral, except for option 11, which has no neutral control here.
    if (saturation < 144 && option != 11) {
      // The neutral control follows directly after the seven hue rows of its option: 142 + 7 =
      // 149, 211 + 7 = 218, 102 + 7 = 109.
      gTvDrag.target = option == 9 ? 149 : option == 10 ? 218 : 109;
      if (colourLayout) FireEvent(157, EventChange, 0);
    } else {
      const int32_t k = HueRow(hue / 9);
      if (k >= 0) {
        if (colourLayout) FireEvent(150 + k, EventChange, 0);
        gTvDrag.target = (option == 9 ? 142 : option == 10 ? 211 : option == 11 ? 111 : 102) + k;
      }
    }
  } else if (option == 14) {
    if (GetControlValue(121) == 0) SetControlValue(121, 100);
    SetControlValue(33, Luminance(rgb));
    gTvDrag.target = 32;
  } else if (option == 16) {
    const int32_t L = Luminance(rgb);
    if (GetControlValue(159) == 0) {
      SetControlValue(8, L);
      gTvDrag.target = 9;
    } else {
      // Splits luminance into thirds: 84 picks control 85, 85 picks 86, and 170 picks 87.
      gTvDrag.target = L < 85 ? 85 : L < 170 ? 86 : 87;
    }
  } else if (option == 17) {
    const COLORREF colour = RGB(rgb[0], rgb[1], rgb[2]);
    SetControlBackColor(15, colour);
    SetControlValue(15, int32_t(colour));
    gTvDrag.target = 18;
  } else if (option == 18) {
    SetControlValue(10, HslOf(rgb, 1));
    gTvDrag.target = 7;
  }
  // Moves are measured from this value, so it is read after the branches above have chosen the
  // target.
  if (!curve && gTvDrag.target >= 0) gTvDrag.startValue = GetControlValue(gTvDrag.target);
  Render();
  return 1;
}

void EyedropperMove(int32_t x, int32_t y) {
  if (!LeftHeld() || gTvDrag.target < 0) return;
  int32_t d = x - gTvDrag.startX;
  // The axis with the larger travel drives the value, and a tie goes to the vertical one. Up
  // counts as positive: from (100,100) to (110,70) gives 30.
  if (std::abs(x - gTvDrag.startX) <= std::abs(y - gTvDrag.startY)) d = gTvDrag.startY - y;
  const int32_t option = GetControlValue(kEyedropper);
  if (option >= 1 && option <= 7) {
    const int32_t c = option - 1;
    // Keeps the dragged index within the curve's current points, and so within the curve array.
    if (gTvDrag.target >= std::clamp(gCurvePointCount[c], 2, kNvCurvePoints)) return;
    SetPreviewCursor(114);
    const int32_t out = std::clamp(gTvDrag.startValue + d, 0, kCurveMax);
    SetArrayValue(kNvCurveArray, gTvDrag.target, 1, c, out);
    // Shows curve units on the 0..255 scale: 159 reads 255 and 80 reads 128.
    SetControlTextF(169, "%d->%d", CurveX(c, gTvDrag.target) * 255 / kCurveMax, out * 255 / kCurveMax);
    FireEvent(kTvCurveEditor, EventDraw, 0);
  } else {
    SetPreviewCursor(113);
    const int32_t span = GetControlRange(gTvDrag.target, 1) - GetControlRange(gTvDrag.target, 0);
    const int32_t width = std::max(GetControlPixelRect(gTvDrag.target, 2), 1);
    const int32_t old = GetControlValue(gTvDrag.target);
    // Dragging by the slider's own width covers its whole range: a span of 200 over 100 pixels
    // turns 30 pixels into 60. Adding to the start value keeps rounding from piling up over many
    // moves, and the 64-bit product cannot overflow.
    SetControlValue(gTvDrag.target, gTvDrag.startValue + int32_t(int64_t(span) * d / width));
    if (option >= 9 && option <= 12) FireEvent(gTvDrag.target, EventValueChanged, old);
  }
  if (InstantOrShift()) DeferredRender();
}

// ---- the cross ----

void SetCentreFromPreview(int32_t option, int32_t x, int32_t y) {
  // The options index the centre arrays from 0, so anything outside 1..6 must stop here.
  if (option < 1 || option > 6) return;
  const int32_t r = Reduction();
  // Centres are offsets from the middle in full-image pixels: x 300 in a pass 400 wide at
  // reduction 2 gives (300 - 200) * 2 = 200. Zero is therefore the middle, which DoubleClick uses
  // to reset.
  gEffectCentreX[option - 1] = (x - gContext.passWidth / 2) * r;
  gEffectCentreY[option - 1] = (y - gContext.passHeight / 2) * r;
}

int32_t CrossDown(int32_t x, int32_t y) {
  if (!InsidePreview(x, y)) return 0;
  const int32_t option = GetControlValue(kCross);
  SetCentreFromPreview(option, x, y);
  TintvaneGoToCrossGroup();
  // Only a control standing at 0 is raised, so a setting already made survives the click.
  switch (option) {
    case 1: if (GetControlValue(77) == 0) SetControlValue(77, 100); break;
    case 2: if (GetControlValue(184) == 0) SetControlValue(184, -100); break;
    case 3:
      if (GetControlValue(30) == 0) SetControlValue(30, 100);
      if (GetControlValue(75) == 0) SetWithChange(75, 1);
      break;
    case 4: if (GetControlValue(28) == 0) SetControlValue(28, 100); break;
    case 5: case 6: if (GetControlValue(11) == 0) SetControlValue(11, 128); break;
    default: break;
  }
  PumpMessages();
  gTvDrag.cross = 1;
  // The button may have come up while the group page opened and messages were pumped, before the
  // drag flag was set. Firing the release now ends the drag and renders.
  if (!GetControlValue(kInstantPreview) && !LeftHeld()) FireEvent(kCtlPreview, EventLeftUp, 0);
  return 0;
}

// Linear types move their offset slider with the mouse's height.
int32_t CrossOffsetSlider(int32_t option) {
  // A result of -1 tells CrossMove to drag the centre instead of a slider.
  if (option == 1 && GetControlValue(76) < 4) return 78;
  if (option == 2 && GetControlValue(227) < 2) return 186;
  if (option == 3 && (GetControlValue(75) == 1 || GetControlValue(75) == 2)) return 274;
  if (option == 5) return 11;
  return -1;
}

void CrossMove(int32_t x, int32_t y) {
  // Ends a drag whose release event did not arrive.
  if (!LeftHeld()) {
    gTvDrag.cross = 0;
    return;
  }
  const int32_t option = GetControlValue(kCross);
  const int32_t slider = CrossOffsetSlider(option);
  // The top edge gives 0 and the middle 127: 200 * 255 / 400.
  if (slider >= 0) SetControlValue(slider, y * 255 / std::max(gContext.passHeight, 1));
  else SetCentreFromPreview(option, x, y);
  if (InstantOrShift()) DeferredRender();
}

// ---- the split line ----

void SplitMove(int32_t x, int32_t y) {
  const int32_t r = Reduction();
  // The offsets have two meanings. In a single split they count from the image's middle: x 300 at
  // reduction 2 in a 1000 pixel wide image gives 100. In the multi view they are a position kept
  // inside the rendered area.
  if (!GetControlValue(kMulti)) {
    gSplitOffsetX = x * r - nv::FullWidth(gContext) / 2;
    gSplitOffsetY = y * r - nv::FullHeight(gContext) / 2;
  } else {
    gSplitOffsetX = std::clamp(x, gContext.renderLeft, std::max(gContext.renderRight - 1, gContext.renderLeft)) * r;
    gSplitOffsetY = std::clamp(y, gContext.renderTop, std::max(gContext.renderBottom - 1, gContext.renderTop)) * r;
  }
  DeferredRender();
}

void MultiFocusToCentre() {
  const int32_t r = Reduction();
  gSplitOffsetX = (gContext.renderLeft + gContext.renderRight) / 2 * r;
  gSplitOffsetY = (gContext.renderTop + gContext.renderBottom) / 2 * r;
}

// ---- the brush ----

void RunOnPool(ThreadRoutine routine) {
  // The task and its gWorkerParams must be in place before the pool starts; strokes and commits
  // share the same slots, so each fills them just before its run.
  gPoolTask = routine;
  RunOnWorkerPool(GetControlValue(kMultiCpuOff) ? 0 : 1, 0);
}

// Maps the slider's 0..100 to 10..90, so a tip is never fully soft or fully hard.
int32_t Hardness() { return 10 + 80 * GetControlValue(kHardness) / 100; }

bool MakeFullArray(int32_t slot, int32_t fill) {
  // One plane the size of the full image, not of the preview. False means the allocation failed,
  // and BrushDown then gives up the press.
  if (!AllocArray(slot, nv::FullWidth(gContext), nv::FullHeight(gContext), 1, 1)) return false;
  FillArray(slot, fill);
  return true;
}

bool BrushSectionShown() {
  return gCurrentTool == 3 && GetControlValue(kTvMainTab) == 5 && GetControlValue(kBrushMaskFadeList) == 0;
}

int32_t BrushDown(int32_t x, int32_t y) {
  const int32_t h = Hardness();
  if (!InsidePreview(x, y)) return 0;
  if (!gTvDrag.warningShown && !GetControlValue(kMButton) && TintvaneActiveGroups() < 1) {
    gTvDrag.warningShown = 1;
    ShowInfoBox("%s", NoirvaneLongText(411));
    return 1;
  }
  const bool hadMask = GetArrayPointer(kBrushMask) != nullptr, hadStroke = GetArrayPointer(kStroke) != nullptr;
  if (!hadMask) {
    if (!MakeFullArray(kBrushMask, 255)) return 0;
    if (!hadStroke && !MakeFullArray(kStroke, 0)) return 0;
  } else if (!hadStroke) {
    if (!MakeFullArray(kStroke, 0)) return 0;
  } else if (GetControlValue(kOpacity) != 0) {
    // Must come before the refill below, which wipes the old stroke, and before the stroke mode
    // and key colour change, since the commit reads both for the old stroke. At opacity 0 the old
    // stroke is simply dropped.
    TintvaneCommitStroke();
  }
  const int32_t tool = GetControlValue(kBrush), intensity = GetControlValue(kBrushIntensity);
  const bool invert = GetControlValue(kInvert) != 0;
  // Chooses the stroke array's background and the mode kept for the commit. Tool 1 at intensity 0
  // without invert gives 255 and mode 1; tool 2 at 0 with invert gives 0 and mode 2.
  const bool lighten = (tool == 1 && intensity >= 0 && !invert) || (tool == 2 && intensity > 0 && invert);
  FillArray(kStroke, lighten ? 255 : 0);
  gLastStrokeMode = lighten ? 1 : 2;
  const uint32_t colour = SampleAverageColor(x, y, 1);
  SetControlValue(kKeyColour, int32_t(colour));
  SetControlBackColor(kKeyColour, COLORREF(colour));
  gPaintingActive = 1;
  MakeBrushTip(kBrushTip, GetControlValue(kBrushSize), h);
  // BrushMove fills the slots around this one but not this one, so it is zeroed once per stroke
  // and not once per segment.
  gWorkerParams[8] = 0;
  const int32_t r = Reduction();
  // The press itself draws nothing; the first move draws a segment from this point.
  gTvDrag.lastX = x * r, gTvDrag.lastY = y * r;
  return 0;
}

void BrushMove(int32_t x, int32_t y) {
  const int32_t r = Reduction();
  const int32_t px = x * r, py = y * r;
  if (!LeftHeld()) {
    gTvDrag.lastX = px, gTvDrag.lastY = py;
    return;
  }
  if (px == gTvDrag.lastX && py == gTvDrag.lastY) return;
  const int32_t h = Hardness(), tool = GetControlValue(kBrush);
  gWorkerParams[0] = kStroke, gWorkerParams[1] = kBrushTip;
  gWorkerParams[2] = gTvDrag.lastX, gWorkerParams[3] = gTvDrag.lastY;
  gWorkerParams[4] = px, gWorkerParams[5] = py;
  // Softer tips get a wider reach: size 100 at hardness 50 gives 150, at hardness 90 gives 110.
  gWorkerParams[6] = int32_t(((100 - h) / 100.0 + 1) * GetControlValue(kBrushSize));
  gWorkerParams[7] = h;
  gWorkerParams[9] = GetControlValue(kInvert) ? tool == 1 : tool == 2;
  RunOnPool(DrawBrushStroke);
  // The end becomes the next start, so segments join up. It is stored before messages are pumped
  // because those may bring another move in here.
  gTvDrag.lastX = px, gTvDrag.lastY = py;
  PumpMessages();
  Render();
}

int32_t StrokeLevels() {
  // Each row holds an amount and a tolerance. The -1 in row 0 would pass the range test below, so
  // the level > 0 check is what leaves the tolerance alone there.
  static const int32_t kLevels[6][2] = {{0, -1}, {50, 0}, {50, -100}, {100, -100}, {100, 0}, {100, 100}};
  const int32_t level = GetControlValue(kStrokeLevels);
  // Also catches the -1 that TintvaneToolEvent stores once the amount or tolerance is moved by
  // hand.
  if (level < 0 || level > 5) return 0;
  SetControlValue(kAmount, kLevels[level][0]);
  if (kLevels[level][1] >= -100 && level > 0) SetControlValue(kTolerance, kLevels[level][1]);
  return 0;
}

int32_t FineTuning() {
  const bool on = GetControlValue(kFineTuning) != 0;
  // The shifts are relative to the current layout, so each switch on must be matched by one switch
  // off; two in a row the same way would move the controls twice.
  const int32_t d = on ? 23 : -23;
  SetControlPosition(287, GetControlPosition(287, 0), GetControlPosition(287, 1), GetControlPosition(287, 2),
                     GetControlPosition(287, 3) + d);
  for (int32_t ctl : {kOpacity, 288, 289})
    SetControlPosition(ctl, GetControlPosition(ctl, 0), GetControlPosition(ctl, 1) + d, GetControlPosition(ctl, 2),
                       GetControlPosition(ctl, 3));
  SetControlState(kAmount, on ? 3 : 1);
  SetControlState(kTolerance, on ? 3 : 1);
  return 0;
}

// ---- the preview's mouse ----

int32_t PreviewMouse(int32_t eventCode) {
  const int32_t x = GetMousePosition(kCtlPreview, 0), y = GetMousePosition(kCtlPreview, 1);
  switch (eventCode) {
    case EventMouseEnter:
      if (GetControlValue(kHelpUpdates)) {
        SetControlText(kTvHelpBox, NoirvaneLongText(401));
        RedrawControl(kHelpUpdates, 0);
      }
      return 1;
    case EventMouseLeave:
      // Hovering paints the swatch with the colour under the mouse without changing its value, so
      // leaving can restore the stored key colour.
      if (BrushSectionShown()) SetControlBackColor(kKeyColour, COLORREF(GetControlValue(kKeyColour)));
      return 0;
    case EventLeftDown:
      switch (gCurrentTool) {
        case 1: return EyedropperDown(x, y);
        case 2: return CrossDown(x, y);
        case 3: return BrushDown(x, y);
        case 4:
          if (GetControlValue(kSplitView) >= 2) {
            gPreviewDragActive = 1;
            // Moves the split line to the click at once instead of waiting for the first real
            // move.
            FireEvent(kCtlPreview, EventMouseMove, 0);
          }
          return 0;
        default: return 0;
      }
    case EventMouseMove:
      if (gPaintingActive) {
        // Moves outside are dropped without updating the last point, so a stroke that comes back
        // in continues with a straight segment from where it left.
        if (!InsidePreview(x, y)) return 0;
        BrushMove(x, y);
      } else if (gTvDrag.eyedropper) {
        EyedropperMove(x, y);
      } else if (gPreviewDragActive) {
        SplitMove(x, y);
      } else if (gTvDrag.cross) {
        if (!InsidePreview(x, y)) return 0;
        CrossMove(x, y);
      }
      if (gContext.dialogShown && !gPaintingActive && BrushSectionShown() && InsidePreview(x, y))
        SetControlBackColor(kKeyColour, COLORREF(SampleAverageColor(x, y, 1)));
      if (GetControlValue(kTvSideTab) == 3) UpdateColorReadout(317, 318, 319, 336);
      return 1;
    case EventLeftUp:
      // Nothing to render: BrushMove rendered after each segment. The stroke stays uncommitted, so
      // Remove can still discard it.
      if (gPaintingActive) {
        gPaintingActive = 0;
        return 0;
      }
      if (gTvDrag.cross || gTvDrag.eyedropper || gPreviewDragActive) {
        if (gTvDrag.eyedropper) SetPreviewCursor(105);
        gTvDrag.cross = gTvDrag.eyedropper = 0;
        gPreviewDragActive = 0;
        // With instant preview on, the moves have already asked for their renders.
        if (GetControlValue(kInstantPreview)) return 0;
        Render();
        return 1;
      }
      return 0;
    default:
      return -1;
  }
}

// ---- double clicks ----

int32_t DoubleClick(int32_t control) {
  switch (control) {
    case kHand:
      SetWithChange(kTvZoomList, kZoomFitEntry);
      return 1;
    case kCross: case 361: case 363: case 369: case 371: {
      const int32_t option = GetControlValue(kCross);
      if (option >= 1 && option <= 6) gEffectCentreX[option - 1] = gEffectCentreY[option - 1] = 0;
      // 128 is the middle of the 0..255 range that CrossMove writes to these sliders.
      if (option == 1 && GetControlValue(76) < 4) SetControlValue(78, 128);
      if (option == 2 && GetControlValue(227) < 2) SetControlValue(186, 128);
      if (option == 3 && GetControlValue(75) < 3) SetControlValue(274, 128);
      if (option == 5 && GetControlValue(kTvMaskMethod) == 3) SetControlValue(11, 128);
      Render();
      return 0;
    }
    case kSplitTool:
      gCurrentTool = 0;
      FireEvent(kHand, EventChange, 0);
      SetControlValue(kSplitView, 0);
      Render();
      return 0;
    default:
      return -1;
  }
}

// ---- change events of the other controls ----

int32_t ControlChange(int32_t control, int32_t previous) {
  switch (control) {
    case 206:  // Clear
      // With both arrays gone, the next press allocates a fresh mask filled with 255.
      FreeArray(kBrushMask);
      FreeArray(kStroke);
      Render();
      return 1;
    case 288:  // Apply
      if (GetControlValue(kOpacity) != 0 && GetArrayPointer(kStroke)) TintvaneCommitStroke();
      FreeArray(kStroke);
      return 1;
    case 289:  // Remove
      // Drops just the pending stroke; those already in the mask stay.
      FreeArray(kStroke);
      Render();
      return 1;
    case kStrokeLevels: return StrokeLevels();
    case kFineTuning: return FineTuning();
    case kFitButton:
      if (GetControlValue(kTvZoomList) != kZoomFitEntry) SetWithChange(kTvZoomList, kZoomFitEntry);
      return 1;
    case kActualButton:
      if (GetControlValue(kTvZoomList) != kZoomActualEntry) SetWithChange(kTvZoomList, kZoomActualEntry);
      return 1;
    case kTvZoomList:
      // Taken before the zoom changes, as it works from the current reduction and rendered area.
      if (GetControlValue(kMulti)) MultiFocusToCentre();
      SetControlFocus(kTvZoomList);
      return ZoomFromCombo(kTvZoomList, kZoomIn, kZoomOut, previous);
    case kZoomOut: case kZoomIn:
      if (GetControlValue(kMulti)) MultiFocusToCentre();
      return ZoomFromButtons(control, kTvZoomList, kZoomIn, kZoomOut);
    case kSplitView:
      // 1 acts as a toggle and does not stay as a value: coming from 2 it turns the split off,
      // from anything else it turns it to 2.
      if (GetControlValue(kSplitView) == 1) SetControlValue(kSplitView, previous == 2 ? 0 : 2);
      if (gCurrentTool == 4) SplitCursor();
      return 0;
    case kMulti:
      if (GetControlValue(kMulti)) MultiFocusToCentre();
      else gSplitOffsetX = gSplitOffsetY = 0;
      if (GetControlValue(kSplitView) >= 2 && gCurrentTool == 4) SplitCursor();
      return 0;
    case kNavigator: return NavigatorScrollTo(kNavigator, 39, 0);
    default: return -1;
  }
}

}  // namespace

void TintvaneGoToCrossGroup() {
  const int32_t option = GetControlValue(kCross);
  static const int32_t kGroups[7] = {-1, 16, 17, 18, 20, 25, 25};
  if (option < 1 || option > 6) return;
  TintvaneShowEffectGroup(kGroups[option], 1);
  if (option >= 5) {
    SetWithChange(kTvMaskMethod, option == 5 ? 3 : 4);
    Render();
  }
}

void TintvaneCommitStroke() {
  if (!GetArrayPointer(kBrushMask) || !GetArrayPointer(kStroke)) return;
  const int32_t amount = GetControlValue(kAmount);
  // A nonzero amount makes the commit ask for the whole image first, with inclusive corners, hence
  // the - 1. The pixel access is set back from the host once the pool has run.
  if (amount != 0) requestRect(0, 0, nv::FullWidth(gContext) - 1, nv::FullHeight(gContext) - 1, 1);
  gWorkerParams[0] = kBrushMask, gWorkerParams[1] = kStroke;
  gWorkerParams[2] = GetControlValue(kOpacity), gWorkerParams[3] = gLastStrokeMode;
  gWorkerParams[4] = GetControlValue(kKeyColour), gWorkerParams[5] = amount;
  gWorkerParams[6] = GetControlValue(kTolerance);
  RunOnPool(CommitBrushStroke);
  if (amount != 0) SetPixelAccessFromHost();
}

void TintvaneCommitLastStroke() {
  if (!GetArrayPointer(kBrushMask) || !GetArrayPointer(kStroke)) return;
  if (GetControlValue(kOpacity) != 0) TintvaneCommitStroke();
  FreeArray(kStroke);
}

void TintvaneImageSwitched() {
  if (gCurrentTool == 3) TintvaneBrushCursor(1);
}

void TintvaneBrushCursor(int32_t atOnce) {
#if !VM_PLUGIN_BUILD
  if (!GetArrayPointer(kArrayFullSource)) {
    SetCursorId(106);
    return;
  }
#endif
  const int32_t r = gContext.zoom, m = gContext.enlargement > 0 ? gContext.enlargement : 1;
  // The size is scaled from image to screen: 40 at zoom 2 gives 20, and at zoom 1 with enlargement
  // 3 gives 120. Very small results are raised to 1 when the cursor is made.
  int32_t radius = GetControlValue(kBrushSize) * m;
  if (r > 0) radius /= r;
  TintvaneReleaseBrushCursor();
  gCircleCursor = CreateCircleCursor(std::max(radius, 1));
  if (!gCircleCursor) return;
  // Records the stock id and not the handle, because the circle is destroyed at each rebuild.
  gContext.product.integers[kLastPersistentCursor] = 106;
  if (gCurrentTool == 3) SetPreviewCursor(reinterpret_cast<intptr_t>(gCircleCursor));
  if (atOnce || GetForegroundWindow() == gDialogWindow) SetCursor(gCircleCursor);
}

void TintvaneReleaseBrushCursor() {
  if (gCircleCursor) DestroyCursor(gCircleCursor);
  // Clearing the handle makes a second call do nothing.
  gCircleCursor = nullptr;
}

int32_t TintvaneToolEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t previous, int32_t* result) {
  int32_t r = -1;
  if (control == kCtlPreview && eventCode != EventContextMenu && eventCode != EventChange) {
    r = PreviewMouse(eventCode);
  } else if (eventCode == EventDoubleClick) {
    r = DoubleClick(control);
  } else if (eventCode == EventValueChanged) {
    if (control == kAmount || control == kTolerance) {
      // No preset matches values set by hand, so the list is left without an entry.
      SetControlValue(kStrokeLevels, -1);
      r = 1;
    } else if (control == kBrushSize) {
      TintvaneBrushCursor(gCurrentTool != 3);
      r = 0;
    }
  } else if (eventCode == EventChange) {
    if (control >= kHand && control <= kSplitTool) r = ToolButton(control, previous);
    // Falls through only on a negative answer; 0 is a valid result and ends the search. *result is
    // written only when the event was taken.
    if (r < 0) r = OptionButton(control);
    if (r < 0) r = ControlChange(control, previous);
  }
  if (r < 0) return 0;
  *result = r;
  return 1;
}
