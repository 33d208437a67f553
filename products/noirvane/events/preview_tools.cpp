// The mouse on the preview for each tool (brush strokes, eyedropper picks and
// drags, cross points, the split line), committing a stroke into the brush
// mask, the hue bar's range drags, the curve editor and the navigator.
#include "products/noirvane/events/NoirvaneEvents.h"

#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Sampling.h"
#include "framework/Threads.h"
#include "framework/widgets/Brush.h"
#include "framework/widgets/Curves.h"
#include "framework/widgets/Navigator.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/noirvane/render/RenderShared.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Carries mouse gestures from press to release on the preview, the hue bar, the curve editor and
// the navigator. NoirvaneMouseEvent routes by control, and PreviewEvent then splits by event. A
// press picks its handler from gCurrentTool and raises a flag in gNvDrag, gStrokeInProgress or
// gDragPreview; later moves follow that flag, not the tool, until the release clears it. Brush
// work runs on the worker pool and takes its input from gWorkerParams, so those slots must be
// filled before RunBrushRoutine. A stroke is painted into its own array and joins the mask through
// NoirvaneCommitStroke, which the next press calls.
int32_t gCurrentCurve = 0;
int32_t gSelectedCurvePoint = -1;
NvToolDrag gNvDrag;

namespace {

constexpr int32_t kBrushTip = 89, kBrushMask = 90, kStroke = 91;
constexpr int32_t kHueBar = 67, kHueCaption = 240;
constexpr int32_t kInstantPreview = 333, kCrossTool = 342, kBrushTool = 343;
constexpr int32_t kBrushSize = 350, kHardness = 345, kAmount = 346, kOpacity = 347, kTolerance = 377;
constexpr int32_t kKeyColour = 376, kInvert = 37, kBrushIntensity = 99;

// As 16-bit values, -32768 and -32767 are 0x8000 and 0x8001: the key-down bit, without and with
// the lowest bit.
bool Held(int32_t state) { return state <= -32767; }
bool LeftHeld() { return Held(GetPhysicalKeyState(VK_LBUTTON)); }
// Holding Shift gives live rendering during a drag even while instant preview is off.
bool InstantOrShift() { return GetControlValue(kInstantPreview) || Held(GetShortcutKeyState(VK_SHIFT)); }
void Render() { DoControlAction(ActionPreview); }
void DeferredRender() { SetControlTimer(0, 10, 1); }
// Preview pixels times this factor give full-size image pixels: at a reduction of 4, preview x 100
// is image x 400.
int32_t Zoom() { return nv::Reduction(gContext); }

void SetWithChange(int32_t ctl, int32_t value) {
  const int32_t old = SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, old);
}

// The input colour under a preview point on the 8-bit scale.
void InputColour(int32_t x, int32_t y, int32_t rgb[3]) {
  // Points past an edge read the edge pixel, which lets Neighbourhood sample around a border
  // point. The inner max keeps the upper bound at 0 or more, since std::clamp is undefined when
  // its bounds cross.
  x = std::clamp(x, 0, std::max(gContext.passWidth - 1, 0));
  y = std::clamp(y, 0, std::max(gContext.passHeight - 1, 0));
  const bool sixteen = nv::IsSixteenBit(gContext);
  for (int32_t c = 0; c < 3; ++c)
    rgb[c] = sixteen ? int32_t(GetInputPixel16(x, y, c) / 128.5) : GetInputPixel8(x, y, c);
}

// Hue (which 0) or saturation (1) of an 8-bit colour on the 0..255 scale,
// whatever depth the render runs in.
int32_t HslOf(const int32_t rgb[3], int32_t which) {
  const int32_t depth = GetDepthMode();
  // RgbToHslComponent takes no depth argument, so the shared depth mode is switched for this one
  // call and must be put back before returning.
  if (depth == 16) SetDepthMode(8);
  const int32_t v = RgbToHslComponent(rgb[0], rgb[1], rgb[2], which);
  if (depth == 16) SetDepthMode(depth);
  return v;
}

// Sum of the saturations and average hue of the 3 x 3 pixels around (x, y).
void Neighbourhood(int32_t x, int32_t y, int32_t* saturationSum, int32_t* averageHue) {
  // The saturations are left as a sum of nine, so the callers' limit of 144 stands for an average
  // of 16 out of 255.
  int32_t s = 0, h = 0;
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx) {
      int32_t rgb[3];
      InputColour(x + dx, y + dy, rgb);
      s += HslOf(rgb, 1);
      h += HslOf(rgb, 0);
    }
  *saturationSum = s;
  *averageHue = h / 9;
}

// Each slot holds four hue limits; entries 1 and 2 serve as the start and end here, while
// HueBarMove shifts all four.
int32_t HueStart(int32_t slot) { return GetArrayValue(kNvHueRangeArray, slot, 1, 0); }
int32_t HueEnd(int32_t slot) { return GetArrayValue(kNvHueRangeArray, slot, 2, 0); }

// The weights add up to 1000, so white stays 255; pure green gives 715 * 255 / 1000 = 182.
int32_t Luminance(const int32_t rgb[3]) { return (213 * rgb[0] + 715 * rgb[1] + 72 * rgb[2]) / 1000; }

int32_t CurveX(int32_t curve, int32_t point) { return GetArrayValue(kNvCurveArray, point, 0, curve); }


// The slot of a hue among the colour ranges of array 19; -1 when none holds it.
int32_t HueSlot(int32_t h) {
  // The start of slot 0 lies above its end, hence the "or" where the other slots use "and". The
  // tests run in order, so the first matching slot wins where ranges meet.
  if (h > HueStart(0) || h < HueEnd(0)) return 0;  // red wraps round
  if (h > HueStart(1) && h < HueEnd(1)) return 1;
  for (int32_t s = 2; s <= 6; ++s)
    if (HueStart(s) <= h && h <= HueEnd(s)) return s;
  return -1;
}

// Turns the colour under the press into a drag target: either a slider's control number or, for
// the curve tools, a point index. The value it has now is kept as startValue, from which
// EyedropperMove works out each new value.
int32_t EyedropperDown(int32_t x, int32_t y) {
  int32_t rgb[3];
  InputColour(x, y, rgb);
  gNvDrag.eyedropper = 1;
  gNvDrag.startX = x, gNvDrag.startY = y;
  NoirvaneShowEyedropperGroup();
  const int32_t t = GetControlValue(kNvEyedropperTool), L = Luminance(rgb);
  bool curve = false;
  switch (t) {
    case 1: {
      int32_t S, H;
      Neighbourhood(x, y, &S, &H);
      // Nearly grey colours have no useful hue and get a slider of their own. The rest pair up by
      // slot: 6, 0 and 1 go to 286, 2 and 3 to 42, 4 and 5 to 24.
      if (S < 144) gNvDrag.target = 56;
      else if (H >= HueStart(6) || H < HueEnd(1)) gNvDrag.target = 286;
      else if (H >= HueStart(2) && H <= HueEnd(3)) gNvDrag.target = 42;
      else if (H >= HueStart(4) && H <= HueEnd(5)) gNvDrag.target = 24;
      break;
    }
    case 2: {
      // A zero here is raised to 50 on the press, while a value already set is kept.
      if (GetControlValue(76) == 0) SetControlValue(76, 50);
      const int32_t s = rgb[0] + rgb[1] + rgb[2];
      // Splits the sum range 0 to 765 into thirds: 254 goes to 291, 255 to 509 go to 292, and 510
      // goes to 293.
      gNvDrag.target = s < 255 ? 291 : s <= 509 ? 292 : 293;
      break;
    }
    case 4: case 5: case 6: {
      int32_t S, H;
      Neighbourhood(x, y, &S, &H);
      const bool colourLayout = GetControlValue(358) == 1;
      // Near-greys use the entry just after the seven colour slots: 142 + 7 = 149 and 211 + 7 =
      // 218. Target 6 has no such entry, so it goes on to pick by hue.
      if (S < 144 && t != 6) {
        gNvDrag.target = t == 4 ? 149 : 218;
        if (colourLayout) FireEvent(157, EventChange, 0);
        break;
      }
      int32_t slot = HueSlot(H);
      // A hue in a gap between the ranges falls back to the slot chosen in the dialog.
      if (slot < 0) slot = std::clamp(GetControlValue(kNvColourSlot), 0, 6);
      if (colourLayout) FireEvent(150 + slot, EventChange, 0);
      // Target numbers run parallel to the slots: tool target 5 with slot 3 gives control 214.
      gNvDrag.target = (t == 4 ? 142 : t == 5 ? 211 : 111) + slot;
      break;
    }
    case 8: case 9: case 10: case 11: case 12: case 13: {
      const int32_t c = t - 8;
      int32_t v = L;
      // Curve 0 takes the plain average or the luminance, depending on control 38; curves 1 and 2
      // take the luminance, and curves 3 to 5 take red, green and blue.
      if (t == 8 && !GetControlValue(38)) v = (rgb[0] + rgb[1] + rgb[2]) / 3;
      else if (t >= 11) v = rgb[t - 11];
      NoirvanePickCurvePoint(c, v * kNvCurveMax / 255, &gNvDrag.target, &gNvDrag.startValue);
      // The target is now a point index, and the shared line after the switch would read it as a
      // control number.
      curve = true;
      break;
    }
    case 15:
      if (GetControlValue(121) == 0) SetControlValue(121, 100);
      SetControlValue(33, L);
      gNvDrag.target = 32;
      break;
    case 17:
      if (GetControlValue(159) == 0) {
        SetControlValue(8, L);
        gNvDrag.target = 9;
      } else {
        // Kept in thousandths, so the limits are 85 and 170 times 1000: a luminance of 100 gives
        // 100000 and picks control 86.
        const int32_t w = 213 * rgb[0] + 715 * rgb[1] + 72 * rgb[2];
        gNvDrag.target = w < 85000 ? 85 : w < 170000 ? 86 : 87;
      }
      break;
    case 18: {
      const COLORREF colour = RGB(rgb[0], rgb[1], rgb[2]);
      SetControlValue(15, int32_t(colour));
      SetControlBackColor(15, colour);
      gNvDrag.target = 18;
      break;
    }
    case 19:
      SetControlValue(10, HslOf(rgb, 1));
      gNvDrag.target = 7;
      break;
    default:
      break;
  }
  if (!curve && gNvDrag.target >= 0) gNvDrag.startValue = GetControlValue(gNvDrag.target);
  Render();
  return 1;
}

void EyedropperMove(int32_t x, int32_t y) {
  if (!LeftHeld() || gNvDrag.target < 0) return;
  // Screen y grows downwards, so it is turned round to make an upward drag raise the value.
  const int32_t dx = x - gNvDrag.startX, dy = gNvDrag.startY - y;
  // The longer direction decides, and a tie goes to the vertical: 12 right and 20 down gives -20.
  const int32_t d = std::abs(dx) > std::abs(dy) ? dx : dy;
  const int32_t t = GetControlValue(kNvEyedropperTool);
  if (t >= 8 && t <= 13) {
    const int32_t c = t - 8;
    // The target index is checked against the present point count, as the curve may have fewer
    // points than at the press.
    if (gNvDrag.target >= std::clamp(gCurvePointCount[c], 2, kNvCurvePoints)) return;
    SetPreviewCursor(114);
    // On a curve, one preview pixel is one curve unit; sliders are scaled by their width instead.
    const int32_t out = std::clamp(gNvDrag.startValue + d, 0, kNvCurveMax);
    SetArrayValue(kNvCurveArray, gNvDrag.target, 1, c, out);
    SetControlTextF(169, "%d->%d", CurveX(c, gNvDrag.target) * 255 / kNvCurveMax, out * 255 / kNvCurveMax);
    FireEvent(kNvCurveEditor, EventDraw, 0);
  } else {
    SetPreviewCursor(113);
    const int32_t span = GetControlRange(gNvDrag.target, 1) - GetControlRange(gNvDrag.target, 0);
    const int32_t width = std::max(GetControlPixelRect(gNvDrag.target, 2), 1);
    const int32_t old = GetControlValue(gNvDrag.target);
    // Moves the slider as far as dragging its own handle would: a range of 200 on a 160 pixel
    // slider turns 40 pixels into 50. Counting from startValue keeps rounding from adding up, and
    // the 64-bit product avoids overflow on wide ranges.
    SetControlValue(gNvDrag.target, gNvDrag.startValue + int32_t(int64_t(span) * d / width));
    if (t >= 4 && t <= 6) FireEvent(gNvDrag.target, EventValueChanged, old);
  }
  if (InstantOrShift()) DeferredRender();
}

// The effect a cross point belongs to is switched on when it is off.
void SwitchOnCrossEffect(int32_t point) {
  switch (point) {
    case 1: if (!GetControlValue(166)) SetControlValue(166, 100); break;
    case 2: if (!GetControlValue(184)) SetControlValue(184, -100); break;
    case 3:
      if (!GetControlValue(30)) SetControlValue(30, 100);
      if (GetControlValue(75) == 0) SetWithChange(75, 1);
      break;
    case 4: if (!GetControlValue(28)) SetControlValue(28, 100); break;
    case 5: case 6: if (!GetControlValue(11)) SetControlValue(11, 128); break;
    default: break;
  }
}

NvPoint FromCentre(int32_t x, int32_t y) {
  // Stored relative to the image centre in full-size pixels, so the point holds at any zoom: x 500
  // in a pass 800 wide at reduction 4 gives 400.
  const int32_t z = Zoom();
  return {(x - gContext.passWidth / 2) * z, (y - gContext.passHeight / 2) * z};
}

int32_t CrossDown(int32_t x, int32_t y) {
  const int32_t v = GetControlValue(kCrossTool);
  if (v >= 1 && v <= 6) gEffectPoints[v - 1] = FromCentre(x, y);
  NoirvaneGoToEffectGroup();
  SwitchOnCrossEffect(v);
  PumpMessages();
  gNvDrag.cross = 1;
  // The message pump can deliver the release before the cross flag is set, and that release would
  // find no drag to end. With the button already up, a release is sent by hand to clear the flag
  // and render.
  if (!GetControlValue(kInstantPreview) && !LeftHeld()) FireEvent(kCtlPreview, EventLeftUp, 0);
  return 0;
}

void CrossMove(int32_t x, int32_t y) {
  const int32_t v = GetControlValue(kCrossTool), h = std::max(gContext.passHeight, 1);
  // Maps the height in the preview to 0 to 255, growing downwards: y 300 of 600 gives 127. The
  // height is held at 1 or more, so an empty pass cannot divide by zero.
  const int32_t level = std::clamp(y, 0, h) * 255 / h;
  // In these settings the drag changes a level by its height; the point itself stays where
  // CrossDown put it.
  if (v == 2 && GetControlValue(227) < 2) SetControlValue(186, level);
  else if (v == 3 && (GetControlValue(75) == 1 || GetControlValue(75) == 2)) SetControlValue(274, level);
  else if (v == 5) SetControlValue(11, level);
  else if (v >= 1 && v <= 6) gEffectPoints[v - 1] = FromCentre(x, y);
  if (InstantOrShift()) DeferredRender();
  // Tested after the update, so a move that arrives with the button already up still counts and
  // then ends the drag.
  if (!LeftHeld()) gNvDrag.cross = 0;
}

void SplitMove(int32_t x, int32_t y) {
  const int32_t z = Zoom();
  // The offset has two meanings: counted from the image centre when control 136 is off, and a
  // position from the image origin, held inside the rendered area, when it is on.
  if (!GetControlValue(136)) {
    gSplitOffset = {x * z - nv::FullWidth(gContext) / 2, y * z - nv::FullHeight(gContext) / 2};
  } else {
    const int32_t fx = std::clamp(x, gContext.renderLeft, std::max(gContext.renderRight - 1, gContext.renderLeft));
    const int32_t fy = std::clamp(y, gContext.renderTop, std::max(gContext.renderBottom - 1, gContext.renderTop));
    gSplitOffset = {fx * z, fy * z};
  }
  DeferredRender();
}

void RunBrushRoutine(ThreadRoutine routine) {
  gPoolTask = routine;
  // Turns the "off" switch into an "on" argument: 0 becomes 1 and 1 becomes 0.
  RunOnWorkerPool(std::abs(GetControlValue(kNvMultiCpuOff) - 1), 0);
}

bool Allocate(int32_t slot) {
  // False means the array was there already; true does not promise that memory was obtained, so
  // BrushDown checks both pointers again.
  if (GetArrayPointer(slot)) return false;
  AllocArray(slot, nv::FullWidth(gContext), nv::FullHeight(gContext), 1, 1);
  FillArray(slot, 255);
  return true;
}

int32_t BrushDown(int32_t x, int32_t y) {
  const int32_t h = GetControlValue(kHardness);
  // The first such press shows the hint and paints nothing; the flag keeps it from appearing
  // again.
  if (!gNvDrag.brushHintShown && !GetControlValue(17) && NoirvaneActiveGroups() <= 1) {
    // Group 0, the conversion itself, is always active: nothing else is on yet.
    ShowInfoBox("%s", NoirvaneLongText(411));
    gNvDrag.brushHintShown = 1;
    return 1;
  }
  const bool hadMask = !Allocate(kBrushMask), hadStroke = !Allocate(kStroke);
  if (!GetArrayPointer(kBrushMask) || !GetArrayPointer(kStroke)) return 0;
  // The previous stroke is committed now, with the settings as they stand, so opacity, amount and
  // tolerance can still be changed after painting. This must come before the stroke array,
  // gStrokeMode and the key colour are overwritten below, as the commit reads all three. An
  // opacity of 0 drops the stroke.
  if (hadMask && hadStroke && GetControlValue(kOpacity) != 0) NoirvaneCommitStroke();
  const int32_t tool = GetControlValue(kBrushTool), intensity = GetControlValue(kBrushIntensity);
  const bool invert = GetControlValue(kInvert) != 0;
  // Tool 1 without invert and with an intensity of 0 or more starts from 255 in mode 1; the same
  // tool at -30 starts from 0 in mode 2.
  const bool erase = (tool == 1 && intensity >= 0 && !invert) || (tool == 2 && intensity > 0 && invert);
  FillArray(kStroke, erase ? 255 : 0);
  gStrokeMode = erase ? 1 : 2;
  const uint32_t colour = SampleAverageColor(x, y, 1);
  SetControlValue(kKeyColour, int32_t(colour));
  SetControlBackColor(kKeyColour, COLORREF(colour));
  gStrokeInProgress = 1;
  // Maps hardness 0 to 100 onto 10 to 90; BrushMove uses the same formula for its weight, and the
  // two must stay alike.
  MakeBrushTip(kBrushTip, GetControlValue(kBrushSize), h * 80 / 100 + 10);
  gWorkerParams[8] = 0;  // the distance a stroke carries between segments
  // The press only marks the start in full-size pixels; nothing is painted until a move reaches
  // another point.
  gNvDrag.strokeLast.x = x * Zoom(), gNvDrag.strokeLast.y = y * Zoom();
  return 0;
}

void BrushMove(int32_t x, int32_t y) {
  const NvPoint p{x * Zoom(), y * Zoom()};
  if (!LeftHeld() || (p.x == gNvDrag.strokeLast.x && p.y == gNvDrag.strokeLast.y)) return;
  const int32_t weight = GetControlValue(kHardness) * 80 / 100 + 10, tool = GetControlValue(kBrushTool);
  gWorkerParams[0] = kStroke, gWorkerParams[1] = kBrushTip;
  gWorkerParams[2] = gNvDrag.strokeLast.x, gWorkerParams[3] = gNvDrag.strokeLast.y;
  gWorkerParams[4] = p.x, gWorkerParams[5] = p.y;
  // Softer tips are spread wider: weight 50 makes a size of 100 into 150. Slot 8 is not written
  // here, because it carries the distance from one segment to the next.
  gWorkerParams[6] = int32_t(((100 - weight) / 100.0 + 1) * GetControlValue(kBrushSize));
  gWorkerParams[7] = weight;
  // Invert swaps the roles of tools 1 and 2.
  gWorkerParams[9] = GetControlValue(kInvert) ? tool == 1 : tool == 2;
  RunBrushRoutine(PaintBrushStrokeRows);
  // Advanced before the message pump runs, so a move handled inside it continues from this
  // segment's end.
  gNvDrag.strokeLast.x = p.x, gNvDrag.strokeLast.y = p.y;
  PumpMessages();
  Render();
}

bool BrushSettingsShown() {
  return gCurrentTool == 3 && GetControlValue(kNvMainTab) == 5 && GetControlValue(kNvMaskPages) == 0;
}

int32_t PreviewEvent(int32_t eventCode) {
  const int32_t x = GetMousePosition(kCtlPreview, 0), y = GetMousePosition(kCtlPreview, 1);
  const bool outside = x < 0 || y < 0;
  switch (eventCode) {
    case EventMouseEnter:
      if (GetControlValue(kNvHelpUpdates)) {
        const char* hint = NoirvaneLongText(401);
        SetControlText(kNvHelpBox, *hint ? hint : NoirvaneLongText(kNvNoHelpMessage));
        gNvHelpSource = kNvHelpPreviewHint;
      }
      return 1;
    case EventMouseLeave:
      if (BrushSettingsShown()) SetControlBackColor(kKeyColour, COLORREF(GetControlValue(kKeyColour)));
      return 0;
    case EventLeftDown:
      // Only the split line may be grabbed from a negative position; the other tools need a real
      // pixel under the press.
      if (outside && gCurrentTool != 4) return 0;
      switch (gCurrentTool) {
        case 1: return EyedropperDown(x, y);
        case 2: return CrossDown(x, y);
        case 3: return BrushDown(x, y);
        case 4:
          if (GetControlValue(39) > 1) {
            gDragPreview = 1;
            // A move is sent at once, so the line jumps to the press without waiting for the
            // mouse.
            FireEvent(kCtlPreview, EventMouseMove, 0);
          }
          return 0;
        default: return 0;
      }
    case EventLeftUp:
      // Each segment was rendered as it was painted, so the release just ends the stroke and
      // leaves it waiting to be committed.
      if (gStrokeInProgress) {
        gStrokeInProgress = 0;
        return 0;
      }
      if (gNvDrag.cross || gNvDrag.eyedropper || gDragPreview) {
        if (gNvDrag.eyedropper) SetPreviewCursor(105);
        gNvDrag.cross = gNvDrag.eyedropper = 0;
        gDragPreview = 0;
        if (!GetControlValue(kInstantPreview)) Render();
        return 1;
      }
      return 0;
    case EventMouseMove:
      if (gStrokeInProgress) {
        // Brush and cross ignore negative positions, while the eyedropper drag goes on there
        // because it needs only the distance from its start.
        if (outside) return 0;
        BrushMove(x, y);
      } else if (gDragPreview) {
        SplitMove(x, y);
      } else if (gNvDrag.eyedropper) {
        EyedropperMove(x, y);
      } else if (gNvDrag.cross) {
        if (outside) return 0;
        CrossMove(x, y);
      }
      // While the mouse hovers, the swatch shows the colour beneath it without storing it; leaving
      // the preview paints the stored key colour again.
      if (BrushSettingsShown() && !gStrokeInProgress && !outside)
        SetControlBackColor(kKeyColour, COLORREF(SampleAverageColor(x, y, 1)));
      if (GetControlValue(kNvSideTab) == 3) UpdateColorReadout(317, 318, 319, 336);
      return 1;
    default:
      return -1;
  }
}

// Moves one entry of the hue ranges by d with the wrap of period 255.
int32_t Wrap(int32_t v) {
  // One correction is enough for shifts shorter than a period: -3 becomes 252 and 258 becomes 3,
  // while 255 stays.
  if (v < 0) v += 255;
  if (v >= 256) v -= 255;
  return v;
}

int32_t HueBarMove() {
  const int32_t width = std::max(GetControlPixelRect(kHueBar, 2), 1), x = GetMousePosition(kHueBar, 0);
  if (x < 0) return 1;
  const int32_t p = x * 256 / width;
  if (Held(GetPhysicalKeyState(VK_LBUTTON)) || Held(GetPhysicalKeyState(VK_RBUTTON))) {
    const int32_t d = p - gNvDrag.hueGrab, s = std::clamp(GetControlValue(kNvColourSlot), 0, 8);
    int32_t moved[4];
    // All four limits are shifted as a trial, and only those chosen below are written back.
    for (int32_t k = 0; k < 4; ++k) moved[k] = Wrap(GetArrayValue(kNvHueRangeArray, s, k, 0) + d);
    int32_t first = 0, last = 3;
    // Near a limit, only that side moves: with shifted limits 40, 60, 80, 100 and the mouse at 62,
    // entries 0 and 1 are written. Further than 5 from both inner limits, the whole range moves.
    if (std::abs(p - moved[1]) <= 5) last = 1;
    else if (std::abs(p - moved[2]) <= 5) first = 2;
    for (int32_t k = first; k <= last; ++k) SetArrayValue(kNvHueRangeArray, s, k, 0, moved[k]);
    gNvDrag.hueGrab = p;
    FireEvent(kHueBar, EventDraw, 0);
    if (GetControlValue(kInstantPreview)) Render();
  } else {
    // Following the mouse with no button down makes the first drag step start from the latest
    // position.
    gNvDrag.hueGrab = p;
  }
  return 1;
}

bool Dropped(int32_t combo) {
  HWND w = gParams->controls[combo].window;
  return w && SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0);
}

}  // namespace

void NoirvanePickCurvePoint(int32_t curve, int32_t x, int32_t* target, int32_t* startValue) {
  int32_t& count = gCurvePointCount[curve];
  count = std::clamp(count, 2, kNvCurvePoints);
  for (int32_t p = 0; p < count; ++p) {
    // A point within 11 units is reused and moved sideways to the exact input value, keeping its
    // output; the first match wins.
    if (std::abs(GetArrayValue(kNvCurveArray, p, 0, curve) - x) <= 11) {
      SetArrayValue(kNvCurveArray, p, 0, curve, x);
      *target = p;
      *startValue = GetArrayValue(kNvCurveArray, p, 1, curve);
      return;
    }
  }
  // A full curve takes no further point: the click picks nothing to drag.
  if (count >= kNvCurvePoints) {
    *target = -1;
    return;
  }
  // A new point starts on the diagonal, with output equal to input.
  SetArrayValue(kNvCurveArray, count, 0, curve, x);
  SetArrayValue(kNvCurveArray, count, 1, curve, x);
  ++count;
  // Sorting may move the new point, so its index is looked up again by x. No other point can
  // match, since none lay within 11 units.
  SortCurvePoints(kNvCurveArray, curve, count);
  *target = -1;
  for (int32_t p = 0; p < count; ++p)
    if (GetArrayValue(kNvCurveArray, p, 0, curve) == x) {
      *target = p;
      break;
    }
  *startValue = x;
}

void NoirvaneCommitStroke() {
  if (!GetArrayPointer(kBrushMask) || !GetArrayPointer(kStroke)) return;
  const int32_t amount = GetControlValue(kAmount);
  // The full image area is requested only when an amount is set; the pixel access is then set
  // again from the host once the pool has finished.
  if (amount != 0) requestRect(0, 0, nv::FullWidth(gContext) - 1, nv::FullHeight(gContext) - 1, 1);
  gWorkerParams[0] = kBrushMask, gWorkerParams[1] = kStroke;
  gWorkerParams[2] = GetControlValue(kOpacity), gWorkerParams[3] = gStrokeMode;
  gWorkerParams[4] = GetControlValue(kKeyColour), gWorkerParams[5] = amount;
  gWorkerParams[6] = GetControlValue(kTolerance);
  RunBrushRoutine(CombineMaskRows);
  if (amount != 0) SetPixelAccessFromHost();
}

// Returns -1 for events it does not handle.
int32_t NoirvaneMouseEvent(int32_t control, int32_t eventCode) {
  if (control == kCtlPreview) return PreviewEvent(eventCode);
  if (control == kHueBar && eventCode == EventMouseMove) return HueBarMove();
  if (control == kNvCurveEditor && eventCode == EventDraw) {
    // The curves exist once the start-up has run.
    if (!GetArrayPointer(kNvCurveArray)) return 1;
    const int32_t c = std::clamp(gCurrentCurve, 0, kNvCurveCount - 1);
    static const int32_t kWork[4] = {72, 74, 75, 76};
    int32_t tone[6];
    // Curves from 6 upwards have no tone group and get zeros.
    for (int32_t i = 0; i < 6; ++i) tone[i] = c < 6 ? GetControlValue(nv::kToneGroupControls[c][i]) : 0;
    DrawCurveEditor(kNvCurveEditor, kNvCurveArray, c, gCurvePointCount, &gSelectedCurvePoint, kNvCurveMax, kWork,
                    tone, GetControlValue(372), c == 0 ? GetControlValue(38) : 0);
    return 1;
  }
  if (control == kNvCurveEditor &&
      (eventCode == EventMouseEnter || eventCode == EventMouseLeave || eventCode == EventMouseMove ||
       eventCode == EventChange)) {
    // An open list can lie over the editor, so mouse events are swallowed while either combo is
    // dropped down.
    if (Dropped(303) || Dropped(kNvModeCombo)) return 1;
    return HandleCurveEditorMouse(kNvCurveEditor, eventCode, kNvCurveArray, std::clamp(gCurrentCurve, 0, 6),
                                  gCurvePointCount, &gSelectedCurvePoint, kNvCurveMax, GetControlValue(kInstantPreview),
                                  169);
  }
  if (control == 337 && eventCode == EventDraw) {
    DrawNavigator(337, 39);
    return 0;
  }
  if (control == 337 && eventCode == EventMouseMove) return TrackNavigatorMouse(337, 39);
  if (control == 337 && eventCode == EventChange) return NavigatorScrollTo(337, 39, 0);
  return -1;
}
