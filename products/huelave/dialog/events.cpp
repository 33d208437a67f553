// HuelaveHandleEvent: the tools on the preview and the sample areas, the Auto
// buttons, the colour boxes and colour models, the preset and reset menus, the
// keyboard, the hover help, the window buttons and the product commands that
// the render driver, the start-up and the handler fire (event 25). Non-zero:
// consumed; zero: the control's action follows (the preview updates).
#include "products/huelave/dialog/HuelaveDialog.h"
#include "products/huelave/engine/HuelaveColour.h"
#include "products/huelave/render/HuelaveCorrection.h"
#include "products/keenforge/shared/KeenforgeShared.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Histograms.h"
#include "framework/widgets/Navigator.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"
#endif

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Turns dialog events into changes of control values and context state, after which the preview is
// rendered again. HuelaveHandleEvent takes commands, timers, keys and window events first, then
// offers preview events to PreviewEvent and passes the rest to Change, DoubleClick, HoverHelp or
// SlidersMoved. Mouse work is a state machine: the press sets kHlDragState, moves act on it, the
// release clears it, and the stored cursor helps decide which drag starts. A sample must first be
// stored in kHlMeasuredColour; command 6 then copies it into the boxes and sliders. While
// gHlStarting is non-zero, control events end early.
int32_t gHlStarting = 0;

namespace {

constexpr int32_t kCursorHand = 103, kCursorMoveArea = 104, kCursorEyedropper = 105, kCursorApplySplit = 106,
                  kCursorSplitLr = 107, kCursorSplitUd = 108, kCursorGrid = 109, kCursorFocus = 110,
                  kCursorArea = 113;
// One drag runs at a time. The idle value has to stay 0, because HuelaveResetState writes a plain
// 0 and HoverHelp compares with 0.
constexpr int32_t kDragNone = 0, kDragApplySplit = 89, kDragMoveArea = 99, kDragArea1 = 100, kDragSplit = 101,
                  kDragArea2 = 102, kDragPick = 103;
constexpr uint32_t kSelectedFrame = WS_EX_DLGMODALFRAME;
// The preset menu uses ids 1, 2 and 4 for its fixed entries, so the preset files start above them:
// item 8 is row 2 of the path array.
constexpr int32_t kPresetFirstId = 6;

int32_t V(int32_t ctl) { return GetControlValue(ctl); }
// Tests the sign bit, which Win32 key states set while a key is down; the toggle bit in the low
// end does not count.
bool Held(int32_t key) { return GetDialogKeyState(key) < 0; }
bool CtrlHeld() { return Held(VK_CONTROL); }
bool ShiftHeld() { return Held(VK_SHIFT); }
void UpdatePreview() { DoControlAction(ActionPreview); }
// Arms timer 0 in place of rendering at once. Timer stops it again and then updates the preview,
// so the mouse moves of a drag do not render directly.
void UpdateSoon() { SetControlTimer(0, 10, 1); }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
COLORREF Grey(int32_t g) {
  g = Clamp(g, 0, 255);
  return RGB(g, g, g);
}
// The weights add up to 999 and each product is cut to an integer, so the result sits slightly
// low: white gives 182 + 54 + 18 = 254, and grey 128 gives 91 + 27 + 9 = 127.
int32_t Luminance(COLORREF k) { return 715 * GetGValue(k) / 1000 + 212 * GetRValue(k) / 1000 + 72 * GetBValue(k) / 1000; }
// The clamps matter because RGB keeps the low byte of each part: an unclamped 256 would turn into
// 0.
COLORREF Hsl(int32_t h, int32_t s, int32_t l) {
  return RGB(Clamp(HslToRgbComponent(h, s, l, 0), 0, 255), Clamp(HslToRgbComponent(h, s, l, 1), 0, 255),
             Clamp(HslToRgbComponent(h, s, l, 2), 0, 255));
}
int32_t HslOf(COLORREF k, int32_t which) { return RgbToHslComponent(GetRValue(k), GetGValue(k), GetBValue(k), which); }

// Preview coordinates to full-image pixels.
int32_t ZoomFactor(FilterContext* c) { return c->zoom >= 1 ? c->zoom : std::max(gPreview.zoom, 1); }
int32_t MouseX() { return GetMousePosition(kHlPreviewArea, 0); }
int32_t MouseY() { return GetMousePosition(kHlPreviewArea, 1); }
// A negative coordinate is taken as the mouse being off the preview.
bool MouseOverPreview() { return MouseX() >= 0 && MouseY() >= 0; }

// The cursor is remembered as well as shown: a left press reads it to tell applying a stripe,
// dragging the split and moving an area apart, and KeyUp reads it to know what to undo.
void SetCursorState(FilterContext* c, int32_t cursor) {
  HlInt(c, kHlCursorState) = cursor;
  SetPreviewCursor(cursor);
}

// Multi overrides the view, since the mouse then places a focus point. Otherwise the cursor
// follows the axis that counts: views 8, 9, 11 and 12 are read by row in ApplyClickedSplit, 13 and
// 14 by row and column.
int32_t SplitCursor(int32_t split) {
  if (V(kHlMulti)) return kCursorFocus;
  switch (split) {
    case 4: case 5: case 8: case 9: case 11: case 12: return kCursorSplitUd;
    case 13: case 14: return kCursorGrid;
    default: return kCursorSplitLr;
  }
}

int32_t ToolCursorId() {
  switch (gHuelave.tool) {
    case 0: return kCursorHand;
    case 1: return kCursorArea;
    case 2: return kCursorEyedropper;
    default: return SplitCursor(V(kHlSplitView));
  }
}

// Views 11 to 14 are the ones that offer source colours to click. They are closed once a colour is
// set some other way.
void SplitStripesOff() {
  const int32_t s = V(kHlSplitView);
  if (s >= 11 && s <= 14) SetControlValue(kHlSplitView, 0);
}

// Replaces 0 alone, so a cast type already chosen, such as 5, survives a new sample.
void CastOffToAutodetect() {
  if (V(kHlCastType) == 0) SetControlValue(kHlCastType, 2);
}

void FrameBox(int32_t selected) {
  for (int32_t box : {kHlSourceBox, kHlTargetBox}) {
    if (box == selected) SetControlExStyle(box, kSelectedFrame);
    else ClearControlExStyle(box, kSelectedFrame);
    RedrawControl(box, 1);
  }
}

// ---- measurements ---------------------------------------------------------------------

struct Rgb3 {
  int32_t r, g, b;
};

// Expects x and y inside the render area; the callers clamp or loop within it. Sixteen-bit values
// are divided by 128, so 16384 becomes 128 and 32768 becomes 256, which the clamp brings to 255.
// With fewer than three planes, plane 0 is read three times and the result is grey.
Rgb3 Pixel(FilterContext* c, int32_t x, int32_t y, bool output) {
  const bool sixteen = c->imageMode >= 10;
  int32_t v[3];
  for (int32_t p = 0; p < 3; ++p) {
    const int32_t plane = c->planes >= 3 ? p : 0;
    const int32_t raw = output ? c->accessors.getOutput(x, y, plane) : c->accessors.getInput(x, y, plane);
    v[p] = Clamp(sixteen ? raw / 128 : raw, 0, 255);
  }
  return {v[0], v[1], v[2]};
}

// Mean 8-bit colour of a rectangle in full-image pixels (any corner order),
// clamped to the render area; the clamped rectangle holds at least one pixel.
COLORREF AreaMean(FilterContext* c, double ax0, double ax1, double ay0, double ay1, bool output) {
  if (c->renderRight <= c->renderLeft || c->renderBottom <= c->renderTop || !c->accessors.getInput) return Grey(128);
  const int32_t z = ZoomFactor(c);
  // Areas are stored in full-image pixels while the accessors work at the preview's zoom, hence
  // the division: at factor 4 a corner at 403 reads column 100.
  int32_t x0 = int32_t(ax0) / z, x1 = int32_t(ax1) / z, y0 = int32_t(ay0) / z, y1 = int32_t(ay1) / z;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // The render limits are exclusive and the loops below inclusive, so the upper clamp is one less:
  // with limits 0 and 100, corners at -5 and 130 become 0 and 99.
  x0 = Clamp(x0, c->renderLeft, c->renderRight - 1), x1 = Clamp(x1, c->renderLeft, c->renderRight - 1);
  y0 = Clamp(y0, c->renderTop, c->renderBottom - 1), y1 = Clamp(y1, c->renderTop, c->renderBottom - 1);
  // A 32-bit sum of 8-bit values could overflow after about 8.4 million pixels, so the sums are
  // 64-bit.
  int64_t sum[3] = {0, 0, 0}, n = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x, ++n) {
      const Rgb3 p = Pixel(c, x, y, output);
      sum[0] += p.r, sum[1] += p.g, sum[2] += p.b;
    }
  if (n == 0) return Grey(128);
  return RGB(int32_t(sum[0] / n), int32_t(sum[1] / n), int32_t(sum[2] / n));
}

// Running sum for one class of pixels. A class that caught no pixel reports mid grey, which avoids
// a division by zero; a caller that must tell the two apart has to look at n.
struct Mean {
  int64_t sum[3] = {0, 0, 0};
  int64_t n = 0;
  void Add(const Rgb3& p) { sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, ++n; }
  COLORREF Colour() const { return n ? RGB(int32_t(sum[0] / n), int32_t(sum[1] / n), int32_t(sum[2] / n)) : Grey(128); }
};

// A pixel counts as neutral when no channel is below a third of another. 40, 100, 130 fails
// because 130 / 3 is 43; 44, 100, 130 passes. Very dark pixels pass easily, as 2 / 3 is 0.
bool Neutral(const Rgb3& p) {
  const int32_t v[3] = {p.r, p.g, p.b};
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j)
      if (v[i] < v[j] / 3) return false;
  return true;
}
int32_t PixelLuminance(const Rgb3& p) { return 212 * p.r / 1000 + 72 * p.b / 1000 + 715 * p.g / 1000; }

// Averages two of three values: the pair whose difference is strictly the smallest.
int32_t ClosestPair(int32_t a1, int32_t a2, int32_t a3) {
  // For 10, 50, 56 the differences are 40, 46 and 6, so the result is (50 + 56) / 2 = 53. A tie
  // for the smallest drops to the last pair: 10, 20, 30 gives 25.
  const int32_t d21 = std::abs(a2 - a1), d13 = std::abs(a1 - a3), d23 = std::abs(a2 - a3);
  if (d21 < d13 && d21 < d23) return (a2 + a1) / 2;
  if (d13 < d21 && d13 < d23) return (a1 + a3) / 2;
  return (a2 + a3) / 2;
}

COLORREF AutoMeasurement(FilterContext* c, bool output) {
  if (c->renderRight <= c->renderLeft || c->renderBottom <= c->renderTop || !c->accessors.getInput) return Grey(128);
  const int32_t mode = V(kHlSampleMode);
  if (mode != kHlAuto1 && mode != kHlAuto2 && mode != kHlAuto3 && mode != kHlAuto5 && mode != kHlAuto4) return Grey(128);
  // One pass fills four pixel classes, and the sample mode then picks which mean to report. The
  // loops need the non-empty render area checked above.
  Mean full, mid, high, weighted;
  int32_t level = 128;
  for (int32_t y = c->renderTop; y < c->renderBottom; ++y)
    for (int32_t x = c->renderLeft; x < c->renderRight; ++x) {
      const Rgb3 p = Pixel(c, x, y, output);
      const bool neutral = Neutral(p);
      const int32_t l = PixelLuminance(p);
      if (neutral) full.Add(p);
      if (l >= 97 && l <= 159) mid.Add(p);
      // The threshold climbs as the scan goes: a pixel is taken if its average is at least that of
      // the last one taken and below 235. Averages 130, 150, 140, 150, 240 in scan order take 130,
      // 150 and 150. The result therefore depends on the order of the loops.
      const int32_t a = (p.r + p.g + p.b) / 3;
      if (level <= a && a < 235) {
        high.Add(p);
        level = a;
      }
      if (l >= 65 && l <= 195 && !neutral) weighted.Add(p);
    }
  switch (mode) {
    case kHlAuto1: return full.Colour();
    case kHlAuto2: return mid.Colour();
    case kHlAuto3: return high.Colour();
    case kHlAuto5: return weighted.Colour();
    default: break;
  }
  // The remaining mode, kHlAuto4, merges three of the means. An empty class would join in as grey
  // 128 and could win the pairing, so it ends the merge here.
  if (!full.n || !mid.n || !high.n) return Grey(128);
  const COLORREF k1 = full.Colour(), k2 = mid.Colour(), k3 = high.Colour();
  int32_t hsl[3];
  // Hue, saturation and lightness choose their closest pair separately, so the final colour can
  // mix different classes.
  for (int32_t w = 0; w < 3; ++w) hsl[w] = ClosestPair(HslOf(k1, w), HslOf(k2, w), HslOf(k3, w));
  return Hsl(hsl[0], hsl[1], hsl[2]);
}

// Measures the input image, not the output: parameters 0 and 2 of command 5 are areas 1 and 2
// without the output bit. Two areas weigh the same whatever their sizes, so reds of 100 and 200
// give 150. Command 6 has to follow for the boxes to change.
void MeasureAreas(FilterContext* c) {
  COLORREF m = COLORREF(HlCommand(5, 0));
  if (int32_t(HlReal(c, kHlAreaCount)) == 2) {
    const COLORREF b = COLORREF(HlCommand(5, 2));
    m = RGB((GetRValue(m) + GetRValue(b)) / 2, (GetGValue(m) + GetGValue(b)) / 2, (GetBValue(m) + GetBValue(b)) / 2);
  }
  HlInt(c, kHlMeasuredColour) = int32_t(m);
}

// ---- colour boxes and sliders ---------------------------------------------------------

void SetSliderLabels(int32_t firstText) {
  for (int32_t i = 0; i < 3; ++i) SetControlText(kHlSlider1 + i, HuelaveLongText(firstText + i));
}

void SetSliderSetup(int32_t model) {
  struct Setup {
    int32_t text, lo, hi, d1, d2, d3;
  };
  // Indexed by colour model: the first of three label texts, the range of slider 1 and three
  // defaults. Row 4 belongs to the list entry that ColourModel steps over and repeats row 0. Row
  // 5, the temperature, is the one whose first slider leaves 0 to 255.
  static const Setup kSetups[6] = {{140, 0, 255, 128, 128, 128}, {143, 0, 255, 0, 0, 128}, {146, 0, 255, 195, 128, 128},
                                   {149, 0, 255, 128, 128, 128}, {140, 0, 255, 128, 128, 128}, {152, 1000, 9000, 5000, 128, 128}};
  const Setup& s = kSetups[Clamp(model, 0, 5)];
  SetSliderLabels(s.text);
  // Callers run this setup before they set slider values, so a temperature such as 5000 lands on a
  // slider that already spans 1000 to 9000.
  SetControlRange(kHlSlider1, s.lo, s.hi);
  SetControlRange(kHlSlider2, 0, 255);
  SetControlRange(kHlSlider3, 0, 255);
  SetControlPageSize(kHlSlider1, model == kHlModelTemperature ? 100 : 10);
  SetControlDefault(kHlSlider1, s.d1);
  SetControlDefault(kHlSlider2, s.d2);
  SetControlDefault(kHlSlider3, s.d3);
}

// Colour with the other box's hue and saturation at the lightness of `from`.
COLORREF BalancedColour(COLORREF other, COLORREF from) {
  // Precise takes the weighted luminance, otherwise green stands in for lightness. For 200, 100,
  // 50 that is 71 + 42 + 3 = 116 against 100.
  const int32_t l = V(kHlPrecise) ? Luminance(from) : GetGValue(from);
  return Hsl(HslOf(other, 0), HslOf(other, 1), l);
}

// Carries the lightness of the selected box over to the other one, which keeps its own hue and
// saturation. Both colours come from the context state, so the selected box must be stored first.
// With no box selected, nothing happens.
void BalanceOtherBox(FilterContext* c) {
  const int32_t box = HlInt(c, kHlSelectedBox);
  if (box != 1 && box != 2) return;
  const int32_t other = box == 1 ? kHlTargetBox : kHlSourceBox;
  const COLORREF from = COLORREF(HlInt(c, box == 1 ? kHlSourceColour : kHlTargetColour));
  const COLORREF mine = COLORREF(HlInt(c, other == kHlSourceBox ? kHlSourceColour : kHlTargetColour));
  HuelavePutBoxColour(c, other, BalancedColour(mine, from));
}

void PickAt(FilterContext* c, int32_t x, int32_t y) {
  if (!c->accessors.getInput || c->renderRight <= c->renderLeft || c->renderBottom <= c->renderTop) return;
  // Clamping lets an eyedropper drag run past the image: it goes on reading the nearest edge
  // pixel.
  x = Clamp(x, c->renderLeft, c->renderRight - 1), y = Clamp(y, c->renderTop, c->renderBottom - 1);
  const Rgb3 p = Pixel(c, x, y, false);
  const COLORREF k = RGB(p.r, p.g, p.b);
  HlInt(c, kHlMeasuredColour) = int32_t(k);
  if (HlInt(c, kHlSelectedBox) != 2) HlInt(c, kHlSelectedBox) = 1;
  HuelavePutBoxColour(c, HlInt(c, kHlSelectedBox) == 2 ? kHlTargetBox : kHlSourceBox, k);
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  HuelaveShowColourInSliders(k);
  // The balance command is a toggle. Clearing the value first makes the fired event switch it on
  // again, and that branch runs BalanceOtherBox. The net effect is a fresh balance for the picked
  // colour, with the option still on.
  if (V(kHlBalance)) {
    SetControlValue(kHlBalance, 0);
    FireEvent(kHlBalanceCommand, EventChange, 0);
  }
}

int32_t ColourModel(FilterContext* c, int32_t previous) {
  int32_t model = V(kHlColourModel);
  // Entry 4 is no model. Arriving from 5 goes on to 3, and from elsewhere to 5, and the list is
  // corrected to match.
  if (model == 4) {
    model = previous == 5 ? 3 : 5;
    SetControlValue(kHlColourModel, model);
  }
  SetSliderSetup(model);
  const COLORREF k = HuelaveSelectedColour(c);
  // A temperature cannot express an arbitrary colour, so the nearest estimate goes into slider 1
  // with the other two at their middle. The fired event runs SlidersMoved, which changes the
  // selected box to the temperature's colour. The other models merely show the existing colour in
  // new units.
  if (model == kHlModelTemperature) {
    SetControlValue(kHlSlider1, HuelaveEstimateTemperature(GetRValue(k), GetGValue(k), GetBValue(k)));
    SetControlValue(kHlSlider2, 128);
    SetControlValue(kHlSlider3, 128);
    FireEvent(kHlSlider1, EventValueChanged, 0);
  } else {
    HuelaveShowColourInSliders(k);
  }
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  if (model != kHlModelTemperature) SetControlText(kHlColourName, "-----");
  return 0;
}

// The sliders write to the selected box, with the source box as fallback. Its colour must be
// stored before BalanceOtherBox, which reads it from the state.
int32_t SlidersMoved(FilterContext* c) {
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  const COLORREF k = HuelaveColourFromSliders();
  if (HlInt(c, kHlSelectedBox) != 2) HlInt(c, kHlSelectedBox) = 1;
  HuelavePutBoxColour(c, HlInt(c, kHlSelectedBox) == 2 ? kHlTargetBox : kHlSourceBox, k);
  if (V(kHlBalance)) BalanceOtherBox(c);
  SplitStripesOff();
  return 0;
}

// The first click on a box selects it and returns 1, so the preview stays as it is. A click on the
// box already selected opens the colour picker and returns 0 on success, so the preview follows;
// cancelling returns 1 and changes nothing.
int32_t ColourBox(FilterContext* c, int32_t box, bool keepCastType = false) {
  const int32_t index = box == kHlSourceBox ? 1 : 2;
  const bool selected = HlInt(c, kHlSelectedBox) == index;
  if (selected) {
    const COLORREF old = GetControlBackColor(box);
    const COLORREF picked = PickColor(old, "%s", HuelaveLongText(box == kHlSourceBox ? 172 : 173));
    if (picked == COLORREF(-1)) return 1;
    HuelavePutBoxColour(c, box, picked);
    // The temperature sliders cannot show a freely picked colour, so that model gives way to RGB.
    // The new colour is stored beforehand, because the model change reloads the sliders from the
    // selected box.
    HuelaveColourModelToRgb(false);
  }
  HlInt(c, kHlSelectedBox) = index;
  HuelaveShowColourInSliders(COLORREF(HlInt(c, index == 1 ? kHlSourceColour : kHlTargetColour)));
  FrameBox(box);
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  if (!keepCastType) CastOffToAutodetect();
  return selected ? 0 : 1;
}

// ---- the clicked split view -----------------------------------------------------------

int32_t StripeOf(int64_t offset, int64_t span, int32_t parts, int32_t last) {
  // Offset 250 in a span of 700 with 7 parts is stripe 2. Offsets left of the start give 0, and an
  // empty span gives 0 without dividing. Where last equals parts, that extra index is reached from
  // the far edge on, which a shifted split makes possible.
  return span > 0 ? Clamp(int32_t(offset * parts / span), 0, last) : 0;
}

void ApplyClickedSplit(FilterContext* c, int32_t x, int32_t y) {
  const int32_t s = V(kHlSplitView);
  const int32_t z = ZoomFactor(c);
  const bool multi = V(kHlMulti) != 0;
  // With Multi on, the split position holds a focus point and not a shift, so it must not move the
  // stripes. Otherwise it is scaled from full-image pixels to preview pixels.
  const int32_t dx = multi ? 0 : int32_t(HlReal(c, kHlSplitX)) / z, dy = multi ? 0 : int32_t(HlReal(c, kHlSplitY)) / z;
  const int32_t x0 = c->renderLeft, x1 = c->renderRight, y0 = c->renderTop, y1 = c->renderBottom;
  if (s == 7 || s == 8) {
    const int32_t j = s == 7 ? StripeOf(x - x0 - dx, x1 - x0, 7, 6) : StripeOf(y - y0 - dy, y1 - y0, 7, 6);
    // Seven stripes map to cast types 3, 4, 5 and 7 to 10. The jump leaves out 6, which the list
    // treats as a separator: stripe 2 gives 5 and stripe 3 gives 7.
    SetControlValue(kHlCastType, j < 3 ? j + 3 : j + 4);
  } else if (s == 9) {
    // Row 0 gives -100, row 3 gives 0, row 5 gives 66 and row 6 gives 100.
    SetControlValue(kHlAdjustCast, StripeOf(y - dy - y0, y1 - y0, 6, 6) * 200 / 6 - 100);
  } else if (s == kHlExposureStripes) {
    // Six columns in steps of 50, with column 2 as zero: column 0 gives -100 and column 5 gives
    // 150.
    SetControlValue(kHlExposure, (StripeOf(x - x0 - dx, x1 - x0, 6, 5) - 2) * 50);
  } else if (s >= 11 && s <= 14) {
    const int32_t row = StripeOf(y - dy - y0, y1 - y0, 6, 6), col = StripeOf(x - dx - x0, x1 - x0, 6, 6);
    // Saturation falls to 0 at column 2 and grows to both sides: columns 0 to 5 give 85, 43, 0,
    // 42, 85 and 128. Views 13 and 14 use it; 11 and 12 keep 64.
    const int32_t gridSat = std::abs((128 - 256 * col) / 6 + 64);
    COLORREF k;
    int32_t s1, s2;
    if (s == 11 || s == 13) {
      s1 = row * 255 / 6, s2 = s == 11 ? 64 : gridSat;
      k = Hsl(s1, s2, 128);
    } else {
      const int32_t t = (row + 1) * 1000;
      const int32_t r = HuelaveTemperatureRed(t), g = HuelaveTemperatureGreen(t), b = HuelaveTemperatureBlue(t);
      // Mixes 64 parts of the temperature colour with 191 parts of its mean, 255 in total. If the
      // curves gave 255, 180 and 105, the mean is 180 and the result 198, 180 and 161.
      // HuelaveColourFromSliders uses the same formula, so 64 is also the value for slider 2.
      const int32_t a = ((r + g + b) / 3) * 191;
      int32_t v[3] = {(64 * r + a) / 255, (64 * g + a) / 255, (64 * b + a) / 255};
      if (s == 14) {
        // The grid view weakens the colour a second time, by the column's saturation; at column 2
        // the weight is 0 and plain grey is left.
        const int32_t a2 = ((v[0] + v[1] + v[2]) / 3) * (255 - gridSat);
        for (int32_t& e : v) e = (gridSat * e + a2) / 255;
      }
      k = RGB(Clamp(v[0], 0, 255), Clamp(v[1], 0, 255), Clamp(v[2], 0, 255));
      s1 = t, s2 = 64;
    }
    HuelavePutBoxColour(c, kHlSourceBox, k);
    HlInt(c, kHlSelectedBox) = 1;
    FrameBox(kHlSourceBox);
    SetControlValue(kHlSampleMode, kHlManualBoxes);
    const int32_t model = (s == 11 || s == 13) ? kHlModelHsl : kHlModelTemperature;
    SetControlValue(kHlColourModel, model);
    // The model's ranges go in before the values, as a row's temperature can reach 7000. The
    // model's change event is not fired, because ColourModel would replace these values with its
    // own.
    SetSliderSetup(model);
    SetControlValue(kHlSlider1, s1);
    SetControlValue(kHlSlider2, s2);
    SetControlValue(kHlSlider3, 128);
    // The target becomes a neutral grey at the green level of the chosen source.
    HuelavePutBoxColour(c, kHlTargetBox, Grey(GetGValue(k)));
  }
  SetControlValue(kHlSplitView, 0);
}

// ---- the preview ------------------------------------------------------------------------

void AreaCorner(FilterContext* c, bool second, bool first, int32_t fx, int32_t fy) {
  const HuelaveStateReal sx0 = second ? kHlArea2X0 : kHlArea1X0, sx1 = second ? kHlArea2X1 : kHlArea1X1;
  const HuelaveStateReal sy0 = second ? kHlArea2Y0 : kHlArea1Y0, sy1 = second ? kHlArea2Y1 : kHlArea1Y1;
  if (first) HlReal(c, sx0) = fx, HlReal(c, sy0) = fy;
  HlReal(c, sx1) = fx, HlReal(c, sy1) = fy;
}

void FocusToMouse(FilterContext* c, int32_t x, int32_t y) {
  const int32_t z = ZoomFactor(c);
  // The inner max keeps the upper limit from falling below the lower one when the render area is
  // empty.
  HlReal(c, kHlSplitX) = double(Clamp(x, c->renderLeft, std::max(c->renderLeft, c->renderRight - 1))) * z;
  HlReal(c, kHlSplitY) = double(Clamp(y, c->renderTop, std::max(c->renderTop, c->renderBottom - 1))) * z;
}

void FocusToCentre(FilterContext* c) {
  const int32_t z = ZoomFactor(c);
  HlReal(c, kHlSplitX) = double((c->renderLeft + c->renderRight) / 2) * z;
  HlReal(c, kHlSplitY) = double((c->renderTop + c->renderBottom) / 2) * z;
}

// The edges count as outside, so an area of no size, such as one still at its zero start values,
// contains no point.
bool StrictlyInside(FilterContext* c, bool second, int32_t fx, int32_t fy) {
  double ax0 = HlReal(c, second ? kHlArea2X0 : kHlArea1X0), ax1 = HlReal(c, second ? kHlArea2X1 : kHlArea1X1);
  double ay0 = HlReal(c, second ? kHlArea2Y0 : kHlArea1Y0), ay1 = HlReal(c, second ? kHlArea2Y1 : kHlArea1Y1);
  if (ax0 > ax1) std::swap(ax0, ax1);
  if (ay0 > ay1) std::swap(ay0, ay1);
  return fx > ax0 && fx < ax1 && fy > ay0 && fy < ay1;
}

int32_t PreviewEvent(FilterContext* c, int32_t eventCode) {
  const int32_t x = MouseX(), y = MouseY(), z = ZoomFactor(c);
  const int32_t fx = x * z, fy = y * z;
  // A reference into the context, so assigning to it changes the stored drag. The cursor below is
  // a copy from before the event.
  int32_t& drag = HlInt(c, kHlDragState);
  const int32_t cursor = HlInt(c, kHlCursorState);
  switch (eventCode) {
    case EventLeftDown:
      // An open split view gets the mouse ahead of the tools, provided the cursor shows that it is
      // meant.
      if (V(kHlSplitView) > 0) {
        if (cursor == kCursorApplySplit) {
          drag = kDragApplySplit;
          return 1;
        }
        // This test relies on the split cursors and the focus cursor being numbered without a gap,
        // 107 to 110.
        if (cursor >= kCursorSplitLr && cursor <= kCursorFocus) {
          drag = kDragSplit;
          gHuelave.anchorX = fx, gHuelave.anchorY = fy;
          gHuelave.anchorSplitX = int32_t(HlReal(c, kHlSplitX)), gHuelave.anchorSplitY = int32_t(HlReal(c, kHlSplitY));
          return 1;
        }
      }
      if (gHuelave.tool == 1) {
        // The cursor was set by KeyDown when Ctrl went down over an area, and kHlMoveArea was
        // written at the same moment, so the drag knows which area to move.
        if (cursor == kCursorMoveArea && V(kHlSampleMode) == kHlSampleArea) {
          drag = kDragMoveArea;
          gHuelave.anchorX = fx, gHuelave.anchorY = fy;
          return 1;
        }
        if (ShiftHeld()) {
          drag = kDragArea2;
          AreaCorner(c, true, true, fx, fy);
          HlReal(c, kHlAreaCount) = 2;
        } else {
          drag = kDragArea1;
          AreaCorner(c, false, true, fx, fy);
          // Redrawing area 1 leaves a count of 2 alone, so an existing second area stays in the
          // mean.
          if (HlReal(c, kHlAreaCount) == 0) HlReal(c, kHlAreaCount) = 1;
        }
        // Must come before the sample mode is set: leaving the temperature model runs ColourModel,
        // which sets the mode to manual boxes.
        HuelaveColourModelToRgb(false);
        SplitStripesOff();
        SetControlValue(kHlSampleMode, kHlSampleArea);
        return 1;
      }
      if (gHuelave.tool == 2) {
        drag = kDragPick;
        if (V(kHlInstantPreview)) PickAt(c, x, y);
        return 1;
      }
      return 0;
    case EventMouseMove:
      switch (drag) {
        case kDragSplit:
          if (V(kHlMulti)) {
            FocusToMouse(c, x, y);
          } else {
            // The split is worked out afresh from the anchors at each move, so nothing adds up:
            // split at 40, press at 100, mouse at 130 gives 70.
            HlReal(c, kHlSplitX) = gHuelave.anchorSplitX + (fx - gHuelave.anchorX);
            HlReal(c, kHlSplitY) = gHuelave.anchorSplitY + (fy - gHuelave.anchorY);
          }
          UpdateSoon();
          return 1;
        case kDragMoveArea: {
          const bool second = HlReal(c, kHlMoveArea) == 2;
          const double mx = fx - gHuelave.anchorX, my = fy - gHuelave.anchorY;
          HlReal(c, second ? kHlArea2X0 : kHlArea1X0) += mx, HlReal(c, second ? kHlArea2X1 : kHlArea1X1) += mx;
          HlReal(c, second ? kHlArea2Y0 : kHlArea1Y0) += my, HlReal(c, second ? kHlArea2Y1 : kHlArea1Y1) += my;
          // Area moves add up step by step, so the anchor has to follow the mouse. From an anchor
          // of 100, moves to 110 and 125 add 10 and 15; with a fixed anchor they would add 10 and
          // 25.
          gHuelave.anchorX = fx, gHuelave.anchorY = fy;
          UpdateSoon();
          return 1;
        }
        case kDragArea1: case kDragArea2:
          AreaCorner(c, drag == kDragArea2, false, fx, fy);
          UpdateSoon();
          return 1;
        case kDragPick:
          PickAt(c, x, y);
          UpdateSoon();
          return 1;
        default:
          if (V(kHlInfoTab) == kHlInfoSheet && x >= 0 && y >= 0) {
            UpdateColorReadout(kHlReadoutSwatch, kHlReadout1, kHlReadout2, kHlReadoutPosition);
            return 1;
          }
          return 0;
      }
    case EventLeftUp:
      switch (drag) {
        case kDragSplit:
          if (V(kHlMulti)) FocusToMouse(c, x, y);
          drag = kDragNone;
          UpdatePreview();
          return 1;
        case kDragMoveArea:
          drag = kDragNone;
          // A key can change the tool in the middle of a drag. The area then stays where it was
          // dragged, but no new colour is measured.
          if (gHuelave.tool != 1) return 1;
          SplitStripesOff();
          MeasureAreas(c);
          HlCommand(6, 0);
          SetCursorState(c, kCursorArea);
          UpdatePreview();
          return 1;
        case kDragArea1: case kDragArea2:
          if (gHuelave.tool == 1) {
            AreaCorner(c, drag == kDragArea2, false, fx, fy);
            if (drag == kDragArea2) HlReal(c, kHlAreaCount) = 2;
          }
          drag = kDragNone;
          // The fine adjustment belonged to the previous sample, so a new one starts again from
          // zero.
          SetControlValue(kHlAdjustCast, 0);
          MeasureAreas(c);
          HlCommand(6, 0);
          CastOffToAutodetect();
          UpdatePreview();
          return 1;
        case kDragPick:
          drag = kDragNone;
          PickAt(c, x, y);
          UpdatePreview();
          return 1;
        case kDragApplySplit:
          drag = kDragNone;
          // The stripe is applied on release and only if its cursor is still up. Letting go of
          // Shift first brings the tool's cursor back through KeyUp, and the click then has no
          // effect.
          if (cursor == kCursorApplySplit) ApplyClickedSplit(c, x, y);
          UpdatePreview();
          return 1;
        default:
          return 0;
      }
    case EventMouseEnter: {
      if (!GetArrayPointer(kHlLongTextArray) || drag != kDragNone || !V(kHlHelpOn) ||
          (GetControlState(kHlPicture) & 1) || gHuelave.dropDownOpen)
        return 0;
      const int32_t s = V(kHlSplitView);
      const bool multi = V(kHlMulti) != 0;
      // The help text depends on the split view: 220 without one, 221 or 222 for views up to 5,
      // 223 or 224 above, the even number of each pair being for Multi.
      const int32_t id = s == 0 ? 220 : (s <= 5 ? (multi ? 222 : 221) : (multi ? 224 : 223));
      SetControlTextColor(kHlHelpText, IsSkinActive() && gParams->skinPaletteIndex > 0 ? COLORREF(GetSkinTextColor())
                                                                                    : RGB(0, 0, 0));
      SetControlText(kHlHelpText, HuelaveLongText(id));
      return 1;
    }
    case EventPan:
      if (V(kHlMulti)) FocusToCentre(c);
      return 0;
    default:
      // Minus one means not handled here, so HuelaveHandleEvent goes on to its general handling; 0
      // would end the event there.
      return -1;
  }
}

// ---- tools ------------------------------------------------------------------------------

int32_t ChooseTool(FilterContext* c, int32_t button) {
  static const char* const kImages[4][2] = {{"hand_off.bmp", "hand_on.bmp"},
                                            {"marqee_off.bmp", "marqee_on.bmp"},
                                            {"eyedropper_off.bmp", "eyedropper_on.bmp"},
                                            {"splitdrag_off.bmp", "splitdrag_on.bmp"}};
  // The tool number is the button's distance from the hand button, so the four tool buttons must
  // keep consecutive ids in this order.
  const int32_t tool = button - kHlHandTool;
  gHuelave.tool = tool;
  for (int32_t i = 0; i < 4; ++i) SetControlImage(kHlHandTool + i, kImages[i][i == tool ? 1 : 0], 66);
  SetPreviewMouseMode(tool == 0 ? 0 : 1);
  int32_t consumed = 1;
  // The split tool needs a split to drag, so without one it opens view 2 and returns 0 to have the
  // preview drawn. The cursor is chosen afterwards, since it depends on the view.
  if (tool == 3 && V(kHlSplitView) <= 1) {
    SetControlValue(kHlSplitView, 2);
    consumed = 0;
  }
  SetCursorState(c, ToolCursorId());
  return consumed;
}

// ---- picture, manual, skin, zoom, window -------------------------------------------------

bool InstallFolderFile(char* out, size_t size, const char* file) {
  char install[MAX_PATH] = {};
  SetRegistryRoot(HKEY_LOCAL_MACHINE);
  SetRegistryPath("%s", HuelaveRegistryKey());
  const bool found = ReadRegistryString(install, sizeof install, "InstallPath") && install[0];
  // The registry root is shared state, so it goes back to the current user before either return.
  // Leaving it at the local machine would redirect later registry calls that rely on it.
  SetRegistryRoot(HKEY_CURRENT_USER);
  if (!found) return false;
  const size_t n = std::strlen(install);
  // A backslash is added only where the folder lacks one. The index n - 1 is valid because an
  // empty path has already returned.
  std::snprintf(out, size, "%s%s%s", install, install[n - 1] == '\\' ? "" : "\\", file);
  return true;
}

void ProgramFolderFile(char* out, size_t size, const char* file) {
  std::string folder = GetModuleFolder();
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  std::snprintf(out, size, "%s\\%s", folder.c_str(), file);
}

bool PictureShown() { return (GetControlState(kHlPicture) & 1) != 0; }
HBITMAP gInstalledPicture = nullptr;  // the InstallPath folder's copy, loaded here

// Covers the whole client area with a picture and takes three controls away meanwhile. The program
// folder is tried first, then the install folder; HidePicture undoes both cases.
void ShowPicture() {
  if (PictureShown()) return;
  char path[MAX_PATH * 2];
  ProgramFolderFile(path, sizeof path, "imagedata.dll");
  for (int32_t ctl : {int32_t(kHlManualButton), 255, 254}) SetControlState(ctl, 0);
  if (FileExists(path)) {
    SetControlImage(kHlPicture, "imagedata.dll", 0);
  } else if (InstallFolderFile(path, sizeof path, "imagedata.dll")) {
    // The framework loads pictures of the module's own folder only.
    gInstalledPicture = HBITMAP(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (HWND w = gParams->controls[kHlPicture].window; w && gInstalledPicture) {
      // A static control takes a bitmap from STM_SETIMAGE only with the SS_BITMAP type, so the
      // type bits are replaced and the other style bits kept.
      SetWindowLongPtrA(w, GWL_STYLE, (GetWindowLongPtrA(w, GWL_STYLE) & ~LONG_PTR(SS_TYPEMASK)) | SS_BITMAP);
      SendMessageA(w, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(gInstalledPicture));
    }
  }
  SetControlPositionPixels(kHlPicture, 0, 0, GetDialogClientWidth(), GetDialogClientHeight());
  SetControlState(kHlPicture, 3);
}

void HidePicture() {
  if (!PictureShown()) return;
  SetControlState(kHlPicture, 0);
  SetControlImage(kHlPicture, "", 0);
  if (gInstalledPicture) {
    // The control lets go of the bitmap before it is deleted, otherwise it could draw a dead
    // handle. This module loaded the bitmap and so has to free it.
    if (HWND w = gParams->controls[kHlPicture].window) SendMessageA(w, STM_SETIMAGE, IMAGE_BITMAP, 0);
    DeleteObject(gInstalledPicture);
    gInstalledPicture = nullptr;
  }
  for (int32_t ctl : {int32_t(kHlManualButton), 255, 254}) SetControlState(ctl, 3);
}

int32_t OpenManual() {
  char path[MAX_PATH * 2];
  ProgramFolderFile(path, sizeof path, "Manual.htm");
  // If neither folder has the manual, the path still names the program folder. Opening it then
  // fails, which ShellExecute reports with a value of 32 or less, and the error box appears.
  if (!FileExists(path)) InstallFolderFile(path, sizeof path, "Manual.htm");
  if (ShellExecuteFile("open", path, nullptr, GetModuleFolder()) <= 32) ShowErrorBox("%s", HuelaveLongText(175));
  return 1;
}

int32_t Skin(int32_t previous) {
  const int32_t skin = V(kHlSkinCombo);
  if (skin == previous) return 0;
  const char* restart = "Please exit and restart to see the standard controls.";
  // Going back to the standard controls, or to skin 1 once a skin has been drawn, is not done
  // live; the user is asked to restart.
  if (skin == 0 || (skin == 1 && gHuelave.skinDrawn)) {
    ShowInfoBox("%s", restart);
    return 1;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  LockDialogUpdate(1);
  ApplySkin(skin);
  LockDialogUpdate(0);
  if (skin > 1) {
    SetControlLink(kHlProgress, kHlTimingText);
    SetControlState(kHlTimingText, 0);
    SetControlBackColor(kHlHistogram, GetControlBackColor(kHlCastTab));
    // Firing the current tool's button sets its four images and the cursor again after the skin
    // change. The tool itself stays the same.
    FireEvent(kHlHandTool + gHuelave.tool, EventChange, -1);
  }
  gHuelave.skinDrawn = 1;
  SetCursor(old);
  return 1;
}

// Fires the change event by hand and passes the old entry along, because the zoom handler needs
// it. Nothing is fired if the entry was already chosen.
void SetZoomEntry(int32_t entry) {
  const int32_t old = SetControlValue(kHlZoom, entry);
  if (old != entry) FireEvent(kHlZoom, EventChange, old);
}

int32_t Maximise(FilterContext* c) {
  const bool themes = AreThemesActive() != 0;
  // A stored size of 0 by 0 means not maximised. The client size is saved before the window grows,
  // and restoring clears it so that the next click maximises again.
  if (HlReal(c, kHlRestoreWidth) == 0 && HlReal(c, kHlRestoreHeight) == 0) {
    HlReal(c, kHlRestoreWidth) = GetDialogClientWidth(), HlReal(c, kHlRestoreHeight) = GetDialogClientHeight();
    KeenforgeMaximizeWindow();
    SetControlImage(kHlMaximise, themes ? "min2.bmp" : "min.bmp", 66);
  } else {
    SetDialogPosition(0, -1, -1, int32_t(HlReal(c, kHlRestoreWidth)), int32_t(HlReal(c, kHlRestoreHeight)));
    HlReal(c, kHlRestoreWidth) = HlReal(c, kHlRestoreHeight) = 0;
    SetControlImage(kHlMaximise, themes ? "max2.bmp" : "max.bmp", 66);
  }
  DoControlAction(ActionRelayout);
  return 1;
}

// ---- menus ------------------------------------------------------------------------------

int32_t LoadPresetAt(FilterContext* c, const char* path) {
  // Command 3 takes no path parameter, so the path travels in a context text of 512 bytes; a
  // longer one is cut.
  std::snprintf(HlText(c, kHlTextCommandPath), 512, "%s", path);
  return HlCommand(3, 0);
}

int32_t PresetMenu(FilterContext* c) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  AppendMenuA(menu, MF_STRING, 1, HuelaveLongText(178));
  AppendMenuA(menu, MF_STRING, 2, HuelaveLongText(176));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 4, "Undo");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  KeenforgeBuildPresetMenu(kHlPresetPathArray, menu, kPresetFirstId, "*.hvp", kHlProductFolder, kHlStandaloneKey);
  const int32_t item = ShowPopupMenu(menu, 0, PixelsToDluX(GetDialogClientWidth()) - 172, 18, 0);
  DestroyMenu(menu);
  // The chosen item must be handled before the array is freed, since preset rows are looked up in
  // it. An item of 0 means the menu was left without a choice.
  const int32_t updated = item > 0 ? HuelavePresetMenuItem(c, item) : 0;
  FreeArray(kHlPresetPathArray);
  if (updated) UpdatePreview();
  return 1;
}

void ResetTitle() { SetDialogTitleF("%s", kHuelaveTitle); }

int32_t LoadOwnDefaults(FilterContext* c) {
  const std::string path = HlText(c, kHlTextOwnDefaults);
  std::snprintf(HlText(c, kHlTextCommandPath), 512, "%s", path.c_str());
  // The mode tells the preset reader what it is loading and must be back at 0 afterwards, or the
  // next ordinary preset would be read as own defaults.
  HlInt(c, kHlPresetLoadMode) = kHlLoadingOwnDefaults;
  const int32_t ok = HlCommand(3, 0);
  HlInt(c, kHlPresetLoadMode) = 0;
  if (!ok) ShowInfoBox("%s\n\n%s", HuelaveLongText(171), path.c_str());
  return ok;
}

int32_t LoadLoggedSettings(FilterContext* c) {
  char path[kSettingsPathSize];
  if (!HuelaveLogPath(path, false)) return 0;
  return LoadPresetAt(c, path);
}

void RestoreSampleArea(FilterContext* c) {
  SetControlValue(kHlSampleMode, kHlSampleArea);
  MeasureAreas(c);
  HlCommand(6, 0);
}

int32_t ResetMenu(FilterContext* c) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  const int32_t mode = V(kHlResetMenu);
  // Ids 1 to 5 are the reset mode plus 1, and 7 to 10 are the parameter of command 8 plus 5.
  // HuelaveResetMenuItem undoes both offsets, so they have to change together.
  for (int32_t i = 0; i < 5; ++i)
    AppendMenuA(menu, MF_STRING | (i == mode ? MF_CHECKED : 0), UINT_PTR(i + 1), HuelaveLongText(160 + i));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (int32_t i = 0; i < 4; ++i) AppendMenuA(menu, MF_STRING, UINT_PTR(7 + i), HuelaveLongText(165 + i));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 12, HuelaveLongText(169));
  AppendMenuA(menu, MF_STRING, 13, HuelaveLongText(170));
  const int32_t x = GetControlPosition(kHlResetMenu, 0), y = GetControlPosition(kHlResetMenu, 1) + GetControlPosition(kHlResetMenu, 3);
  const int32_t item = ShowPopupMenu(menu, 0, x, y, 0);
  DestroyMenu(menu);
  if (item > 0 && HuelaveResetMenuItem(c, item)) UpdatePreview();
  return 1;
}

int32_t Reset(FilterContext* c) {
  ResetTitle();
  SetControlValue(kHlPreview, 1);
  // Ctrl repeats the area measurement and resets nothing, and it does so only when there is an
  // image to read.
  if (CtrlHeld()) {
    if (GetArrayPointer(kArrayFullSource) || c->accessors.getInput) RestoreSampleArea(c);
    return 0;
  }
  const int32_t mode = V(kHlResetMenu);
  if (ShiftHeld()) {
    // Shift gives the counterpart of the chosen mode: mode 0 runs reset 1, and the other modes run
    // reset 0.
    HlCommand(8, mode != 0 ? 0 : 1);
    return 0;
  }
  switch (mode) {
    case 0: HlCommand(8, 0); break;
    case 1: HlCommand(8, 1); break;
    case 2: HuelaveReadSettingsFile(c, kHlLoadingSettings); break;
    case 3: LoadOwnDefaults(c); break;
    case 4: LoadLoggedSettings(c); break;
    default: break;
  }
  return 0;
}

int32_t AutoButton(FilterContext* c, int32_t button) {
  // Indexed by button id minus 74. The fourth and fifth buttons stand for kHlAuto4 and kHlAuto5,
  // in this order.
  static const int32_t kModes[5] = {kHlAuto1, kHlAuto2, kHlAuto3, kHlAuto4, kHlAuto5};
  SetControlValue(kHlAdjustCast, 0);
  HuelaveColourModelToRgb(false);
  SplitStripesOff();
  SetControlValue(kHlSampleMode, kModes[button - 74]);
  // The sample mode has to be set first, because AutoMeasurement reads it to choose its mean. The
  // mode in turn is set after the switch to RGB, which would overwrite it.
  HlInt(c, kHlMeasuredColour) = HlCommand(4, 0);
  HlCommand(6, 0);
  CastOffToAutodetect();
  return 0;
}

// ---- resets (command 8) -------------------------------------------------------------------

int32_t Resets(FilterContext* c, int32_t p) {
  if (p == 0) {
    SetControlValue(kHlCastType, 2), SetControlValue(kHlAutoContrast, 3), SetControlValue(kHlExposureFix, 8);
    SetControlValue(kHlContrast, 20), SetControlValue(kHlBalance, 1);
  } else if (p == 1) {
    SetControlValue(kHlCastType, 0), SetControlValue(kHlAutoContrast, 0), SetControlValue(kHlExposureFix, 0);
    SetControlValue(kHlContrast, 0), SetControlValue(kHlSplitView, 0), SetControlValue(kHlBalance, 1);
  }
  if (p <= 2)
    for (int32_t ctl : {kHlAdjustCast, kHlCastHighlights, kHlCastShadows}) SetControlValue(ctl, 0);
  if (p == 2) SetControlValue(kHlCastType, 2);
  if (p <= 1 || p == 3) {
    SetControlValue(kHlSampleMode, kHlManualBoxes);
    HlReal(c, kHlAreaCount) = 1;
    int32_t model = V(kHlColourModel);
    // The table below has no temperature row, so that model is changed to RGB first; the clamp
    // would otherwise pick row 3.
    if (model == kHlModelTemperature) {
      SetControlValue(kHlColourModel, kHlModelRgb);
      SetSliderSetup(kHlModelRgb);
      model = kHlModelRgb;
    }
    static const int32_t kDefaults[4][3] = {{128, 128, 128}, {0, 0, 128}, {195, 128, 128}, {127, 128, 128}};
    const int32_t* d = kDefaults[Clamp(model, 0, 3)];
    for (int32_t i = 0; i < 3; ++i) SetControlValue(kHlSlider1 + i, d[i]);
    HuelavePutBoxColour(c, kHlSourceBox, Grey(128));
    HuelavePutBoxColour(c, kHlTargetBox, Grey(128));
  }
  if (p <= 1 || p == 4) {
    for (int32_t ctl : {kHlExposure, kHlSensitivity, kHlBoost, kHlHistoFix, kHlSatFix}) SetControlValue(ctl, 0);
    if (p == 4) SetControlValue(kHlAutoContrast, 3), SetControlValue(kHlExposureFix, 2), SetControlValue(kHlContrast, 20);
  }
  if (p <= 1 || p == 5)
    for (int32_t ctl : {41, 43, 51, 52, 54, 55}) SetControlValue(ctl, 0);
  if (p <= 1) {
    for (int32_t ctl : {kHlNeutral, kHlBlackWhite, kHlShowBlown}) SetControlValue(ctl, 0);
    if (V(kHlInfoTab) == kHlInfoSheet) SetControlText(kHlShowBlown, HuelaveLongText(183));
  }
  // The source box is selected as a click would, but Original Image keeps its cast type Off.
  HlInt(c, kHlSelectedBox) = 0;
  // With the selection at 0 this takes ColourBox's first-click path. Were it still 1, the colour
  // picker would open in the middle of a reset.
  ColourBox(c, kHlSourceBox, true);
  return 1;
}

// ---- separators ---------------------------------------------------------------------------

int32_t StepOverSeparator(int32_t ctl, int32_t previous, std::initializer_list<int32_t> separators) {
  int32_t v = V(ctl);
  for (int32_t guard = 0; guard < 4; ++guard) {
    if (std::find(separators.begin(), separators.end(), v) == separators.end()) break;
    // Keeps going in the direction the user came from. With separators 1 and 6, stepping from 7
    // down to 6 ends at 5, and from 5 up to 6 at 7. A jump from further away moves on upwards.
    v = previous == v + 1 ? v - 1 : v + 1;
  }
  if (v != V(ctl)) SetControlValue(ctl, v);
  return v;
}

// Item 3 sets the slider to 20 on a scale of 0 to 1500. Item 8 changes the slider to -100 to 100
// and starts it at 0, and the separator 7 changes nothing.
void ContrastFromList() {
  const int32_t v = V(kHlAutoContrast);
  if (v < 7) {
    // Off, (separator), Mild, Normal, Strong, Intense, Extreme.
    static const int32_t kByItem[7] = {0, 0, 1, 20, 100, 500, 1000};
    SetControlRange(kHlContrast, 0, 1500);
    SetSliderDivisor(kHlContrast, 100);
    SetControlValue(kHlContrast, kByItem[Clamp(v, 0, 6)]);
  } else if (v == 8) {
    SetControlRange(kHlContrast, -100, 100);
    SetSliderDivisor(kHlContrast, 1);
    SetControlValue(kHlContrast, 0);
  }
}

void ListFromContrast() {
  if (V(kHlAutoContrast) == 8) return;
  const int32_t v = V(kHlContrast);
  // The limits lie between the values ContrastFromList sets, so 1, 20, 100, 500 and 1000 return to
  // their own items, and 300 shows item 5. No change event is fired: it would run ContrastFromList
  // and snap 300 to 500.
  const int32_t item = v == 0 ? 0 : v == 1 ? 2 : v < 60 ? 3 : v < 250 ? 4 : v > 749 ? 6 : 5;
  SetControlValue(kHlAutoContrast, item);
}

bool IsPrefsControl(int32_t ctl) {
  switch (ctl) {
    case 27: case 38: case 56: case 79: case 80: case 83: case 111: case 119: return true;
    default: return false;
  }
}

// A return of 0 lets the control's own action update the preview; 1 leaves it alone. The previous
// value is needed to step over separators and to undo or compare a choice.
int32_t Change(FilterContext* c, int32_t control, int32_t previous) {
  if (IsPrefsControl(control) && V(kHlInfoTab) == 3) gHuelave.prefsChanged = 1;
  switch (control) {
    case kHlExposureFix: StepOverSeparator(control, previous, {1, 6}); return 0;
    case kHlAutoContrast:
      StepOverSeparator(control, previous, {1, 7});
      ContrastFromList();
      return 0;
    case kHlSatMethod: StepOverSeparator(control, previous, {1, 5}); return 0;
    case kHlCastType: {
      StepOverSeparator(control, previous, {1, 6});
      const int32_t s = V(kHlSplitView);
      // Views 7 and 8 are the stripes for choosing a cast type, so they close once a type is
      // chosen from the list.
      if (s == 7 || s == 8) SetControlValue(kHlSplitView, 0);
      return 0;
    }
    case kHlMulti:
      // The two split reals change meaning with Multi, from a shift to a focus point. They are set
      // anew on each switch, because one would be nonsense as the other.
      if (V(kHlMulti)) FocusToCentre(c);
      else HlReal(c, kHlSplitX) = HlReal(c, kHlSplitY) = 0;
      if (gHuelave.tool == 3 && V(kHlSplitView) > 1) SetCursorState(c, SplitCursor(V(kHlSplitView)));
      return 0;
    case kHlBalanceCommand:
      if (V(kHlBalance)) {
        SetControlValue(kHlBalance, 0);
      } else {
        SetControlValue(kHlBalance, 1);
        BalanceOtherBox(c);
      }
      return 0;
    case kHlSplitView: {
      const int32_t s = StepOverSeparator(control, previous, {1, 6, 10, 15});
      if (gHuelave.tool == 3) SetCursorState(c, SplitCursor(s));
      if (s >= 11 && s <= 14) CastOffToAutodetect();
      return 0;
    }
    case kHlInstantPreview:
      for (int32_t n = 0; n < 256; ++n) {
        if (V(kHlInstantPreview)) SetControlProperties(n, 1);
        else ClearControlProperties(n, 1);
      }
      return 1;
    case kHlMode: HlCommand(7, previous); return 0;
    case kHlSourceBox: case kHlTargetBox: return ColourBox(c, control);
    case kHlHContrast: case kHlSContrast:
      // Returns 1, and so skips the preview, as long as highlights or shadows is 0.
      return (V(kHlHighlights) == 0 || V(kHlShadows) == 0) ? 1 : 0;
    case kHlHelpOn: return 1;
    case kHlColourModel: return ColourModel(c, previous);
    case kHlPresetMenu: return PresetMenu(c);
    case kHlReset: return Reset(c);
    case 74: case 75: case 76: case 77: case 78: return AutoButton(c, control);
    case kHlLanguageCombo: HlCommand(15, 0); return 1;
    case kHlResetMenu: return ResetMenu(c);
    case kHlSkinCombo: return Skin(previous);
    case kHlZoom:
      if (V(kHlMulti)) FocusToCentre(c);
      ZoomFromCombo(kHlZoom, kHlZoomIn, kHlZoomOut, previous);
      return 1;
    case kHlZoomIn: case kHlZoomOut:
      if (V(kHlMulti)) FocusToCentre(c);
      ZoomFromButtons(control, kHlZoom, kHlZoomIn, kHlZoomOut);
      return 1;
    case kHlFit: SetZoomEntry(kHlZoomFitEntry); return 1;
    case kHlHundred: SetZoomEntry(kHlZoom100Entry); return 1;
    case kHlManualButton: return OpenManual();
    case kHlPicture: HidePicture(); return 1;
    case kHlInfoTab:
      // The histograms are computed when their sheet is opened and not marked current. The marker
      // set afterwards saves the work the next time.
      if (V(kHlInfoTab) == kHlHistoSheet && HlInt(c, kHlHistogramMarker) != kHlHistogramsCurrent) {
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        HlCommand(1, 0);
        SetCursor(old);
        HlInt(c, kHlHistogramMarker) = kHlHistogramsCurrent;
      } else if (V(kHlInfoTab) == kHlInfoSheet) {
        ShowImageInfo(kHlImageInfo);
      }
      return 0;
    case kHlHistoStyle: case kHlHistoChannel: HlCommand(0, 0); return 1;
    case kHlHandTool: case kHlSampleTool: case kHlEyedropperTool: case kHlSplitTool: return ChooseTool(c, control);
    case kHlMinimise: KeenforgeShowMainWindow(SW_MINIMIZE); return 1;
    case kHlMaximise: return Maximise(c);
    case kHlClose:
      HuelaveCloseDialog(c, kHlCancel);
      DoControlAction(ActionCancel);
      return 1;
    case kHlCancel: case kHlOk: return HuelaveCloseDialog(c, control);
    default: return 0;
  }
}

int32_t DoubleClick(FilterContext* c, int32_t control) {
  switch (control) {
    case 26:
      SetControlValue(kHlAutoContrast, 3);
      // The list value alone would leave the slider behind; the event runs ContrastFromList, which
      // sets it to 20.
      FireEvent(kHlAutoContrast, EventChange, -1);
      break;
    case 45: SetControlValue(kHlExposureFix, 8); break;
    case 53: SetControlValue(kHlSatMethod, 0); break;
    case 61: SetControlValue(kHlCastType, 2); break;
    case kHlSlider1: case kHlSlider2: case kHlSlider3:
      SlidersMoved(c);
      return 0;
    case kHlHandTool:
      SetZoomEntry(kHlZoomFitEntry);
      return 1;
    case kHlSplitTool:
      FireEvent(kHlHandTool, EventChange, -1);
      SetControlValue(kHlSplitView, 0);
      break;
    default:
      return 0;
  }
  UpdatePreview();
  return 1;
}

int32_t KeyDown(FilterContext* c, int32_t key) {
  const bool ctrl = CtrlHeld(), shift = ShiftHeld();
  if (ctrl) {
    if (key == '0' || key == VK_NUMPAD0) return FireEvent(kHlFit, EventChange, 0), 1;
    if (key == '1' || key == VK_NUMPAD1) return FireEvent(kHlHundred, EventChange, 0), 1;
    if (key == VK_ADD) return FireEvent(kHlZoomIn, EventChange, 0), 1;
    if (key == VK_SUBTRACT) return FireEvent(kHlZoomOut, EventChange, 0), 1;
  }
  if (!ctrl) switch (key) {
      case 'H': FireEvent(kHlHandTool, EventChange, -1); return 1;
      case 'I': FireEvent(kHlEyedropperTool, EventChange, -1); return 1;
      case 'M': FireEvent(kHlSampleTool, EventChange, -1); return 1;
      // The result of a fired event is dropped here, so no control action follows it. S and R
      // therefore update the preview themselves.
      case 'S':
        FireEvent(kHlSplitTool, EventChange, -1);
        UpdatePreview();
        return 1;
      case 'R':
        FireEvent(kHlReset, EventChange, 0);
        UpdatePreview();
        return 1;
      case 'B': ShowPicture(); return 1;
      case VK_SPACE:
        if (!MouseOverPreview()) return 0;
        FireEvent(kHlHandTool, EventChange, -1);
        return 1;
      default: break;
    }
  if (!MouseOverPreview()) return 0;
  // Views from 7 up can be applied with a click. Shift arms this by showing the cursor that the
  // left press looks for.
  if (key == VK_SHIFT && shift && V(kHlSplitView) >= 7) {
    SetCursorState(c, kCursorApplySplit);
    return 1;
  }
  if (key == VK_CONTROL && V(kHlSampleMode) == kHlSampleArea && gHuelave.tool == 1) {
    const int32_t z = ZoomFactor(c), fx = MouseX() * z, fy = MouseY() * z;
    // Where the areas overlap, area 1 wins. The area number is stored for the drag that may
    // follow.
    if (StrictlyInside(c, false, fx, fy)) HlReal(c, kHlMoveArea) = 1, SetCursorState(c, kCursorMoveArea);
    else if (StrictlyInside(c, true, fx, fy)) HlReal(c, kHlMoveArea) = 2, SetCursorState(c, kCursorMoveArea);
    else SetCursorState(c, kCursorArea);
    return 1;
  }
  SetCursorState(c, ToolCursorId());
  return 0;
}

int32_t KeyUp(FilterContext* c, int32_t key) {
  const int32_t cursor = HlInt(c, kHlCursorState);
  if ((key == VK_SHIFT && cursor == kCursorApplySplit) || (key == VK_CONTROL && cursor == kCursorMoveArea)) {
    // Choosing the current tool again restores its cursor, which also calls off a stripe click
    // that has not been released yet.
    FireEvent(kHlHandTool + gHuelave.tool, EventChange, -1);
    return 1;
  }
  return 0;
}

int32_t Timer(FilterContext* c, int32_t timer) {
  (void)c;
  if (timer == 0) {
    // The timer is stopped before the update, so one request gives one rendering.
    SetControlTimer(0, 0, 0);
    UpdatePreview();
    return 1;
  }
  if (timer == 5) {
    SetControlTimer(5, 0, 0);
    // The previous value -1 matches no list entry, so Skin does not take the choice as unchanged
    // and applies it.
    FireEvent(kHlSkinCombo, EventChange, -1);
#if VM_PLUGIN_BUILD
    const char* welcome = HuelaveLongText(244);
#else
    const char* welcome = HuelaveLongText(gShellEdition == ShellEditionLR ? 244 : 249);
#endif
    if (ShowQuestionBox("%s\n\n%s", welcome, HuelaveLongText(250)) == IDYES) {
      const int32_t old = SetControlValue(kHlMode, 0);
      // The layout command expects the previous mode. If that was 0 as well, 1 is passed, so the
      // parameter never equals the mode just set.
      HlCommand(7, old == 0 ? 1 : old);
    }
    // The skin and the question leave the keyboard where the start put it: on OK.
    SetControlFocus(kHlOk);
    return 1;
  }
  return 0;
}

int32_t HoverHelp(FilterContext* c, int32_t control) {
  if (!GetArrayPointer(kHlLongTextArray) || HlInt(c, kHlDragState) != 0 || !V(kHlHelpOn) || PictureShown() ||
      gHuelave.dropDownOpen)
    return 0;
#if !VM_PLUGIN_BUILD
  if (ShowShellHelpText(control, kHlHelpText)) {
    RedrawControl(kHlHelpOn, 0);
    return 1;
  }
#endif
  // Help texts share the number of their control. Boost is the exception, with text 33 in mode 0
  // and 133 otherwise; a control with an empty text gets text 256.
  const int32_t id = control == kHlBoost ? (V(kHlMode) == 0 ? 33 : 133) : control;
  const char* text = HuelaveLongText(id);
  SetControlTextColor(kHlHelpText,
                      IsSkinActive() && gParams->skinPaletteIndex > 0 ? COLORREF(GetSkinTextColor()) : RGB(0, 0, 0));
  SetControlText(kHlHelpText, text[0] ? text : HuelaveLongText(256));
  RedrawControl(kHlHelpOn, 0);
  return 1;
}

}  // namespace

// ---- shared with the files and the start-up ------------------------------------------------

void HuelavePutBoxColour(FilterContext* c, int32_t box, COLORREF colour) {
  HlInt(c, box == kHlSourceBox ? kHlSourceColour : kHlTargetColour) = int32_t(colour);
  SetControlValue(box, int32_t(colour));
  SetControlBackColor(box, colour);
  RedrawControl(box, 1);
}

COLORREF HuelaveSelectedColour(FilterContext* c) {
  return COLORREF(HlInt(c, HlInt(c, kHlSelectedBox) == 2 ? kHlTargetColour : kHlSourceColour));
}

void HuelaveShowColourInSliders(COLORREF k) {
  const int32_t r = GetRValue(k), g = GetGValue(k), b = GetBValue(k);
  int32_t v[3];
  switch (V(kHlColourModel)) {
    case kHlModelHsl:
      for (int32_t i = 0; i < 3; ++i) v[i] = RgbToHslComponent(r, g, b, i);
      break;
    case kHlModelLab:
      for (int32_t i = 0; i < 3; ++i) v[i] = Clamp(HuelaveRgbToLab(r, g, b, i), 0, 255);
      break;
    case kHlModelYcc:
      for (int32_t i = 0; i < 3; ++i) v[i] = Clamp(HuelaveRgbToYcc(r, g, b, i), 0, 255);
      break;
    case kHlModelTemperature:
      // The sliders stay as they are, since a colour has no exact temperature. ColourModel
      // estimates one when that model is chosen.
      return;
    default:
      v[0] = r, v[1] = g, v[2] = b;
      break;
  }
  for (int32_t i = 0; i < 3; ++i) SetControlValue(kHlSlider1 + i, v[i]);
}

COLORREF HuelaveColourFromSliders() {
  const int32_t a = V(kHlSlider1), b = V(kHlSlider2), c3 = V(kHlSlider3);
  switch (V(kHlColourModel)) {
    case kHlModelHsl: return Hsl(a, b, c3);
    case kHlModelLab:
      return RGB(Clamp(HuelaveLabToRgb(a, b, c3, 0), 0, 255), Clamp(HuelaveLabToRgb(a, b, c3, 1), 0, 255),
                 Clamp(HuelaveLabToRgb(a, b, c3, 2), 0, 255));
    case kHlModelYcc:
      return RGB(Clamp(HuelaveYccToRgb(a, b, c3, 0), 0, 255), Clamp(HuelaveYccToRgb(a, b, c3, 1), 0, 255),
                 Clamp(HuelaveYccToRgb(a, b, c3, 2), 0, 255));
    case kHlModelTemperature: {
      const int32_t t[3] = {HuelaveTemperatureRed(a), HuelaveTemperatureGreen(a), HuelaveTemperatureBlue(a)};
      // Slider 2 weighs the temperature colour against its mean, and slider 3 shifts the
      // brightness around 128. Curve values 255, 180 and 105 with sliders at 128 and 138 give a
      // red of (32640 + 22860) / 255 + 10 = 227. A weight of 0 leaves grey.
      const int32_t w = b, k = c3 - 128, mean = (t[0] + t[1] + t[2]) / 3;
      int32_t o[3];
      for (int32_t i = 0; i < 3; ++i) o[i] = Clamp(k + (t[i] * w + (255 - w) * mean) / 255, 0, 255);
      return RGB(o[0], o[1], o[2]);
    }
    default: return RGB(Clamp(a, 0, 255), Clamp(b, 0, 255), Clamp(c3, 0, 255));
  }
}

// Without force only the temperature model is left, as the others can show any colour. The fired
// event reloads the sliders but also sets the sample mode to manual boxes, so callers choose their
// own mode afterwards.
void HuelaveColourModelToRgb(bool force) {
  const int32_t model = V(kHlColourModel);
  if (model == kHlModelRgb || (!force && model != kHlModelTemperature)) return;
  SetControlValue(kHlColourModel, kHlModelRgb);
  FireEvent(kHlColourModel, EventChange, model);
}

int32_t HuelaveEstimateTemperature(int32_t r, int32_t g, int32_t b) {
  const int32_t h = RgbToHslComponent(r, g, b, 0), l = RgbToHslComponent(r, g, b, 2);
  // The colour is raised to full saturation at its own hue and lightness first, so that a pale
  // tint is matched by its hue. The original channels serve as weights below.
  const int32_t R = Clamp(HslToRgbComponent(h, 255, l, 0), 0, 255), G = Clamp(HslToRgbComponent(h, 255, l, 1), 0, 255),
                B = Clamp(HslToRgbComponent(h, 255, l, 2), 0, 255);
  // A black colour has no weights: the middle of the scale.
  auto weighted = [](int64_t a, int64_t wa, int64_t b2, int64_t wb) {
    return wa + wb > 0 ? int32_t((a * wa + b2 * wb) / (wa + wb)) : 5000;
  };
  // The warm end: with a saturated 255, 128, 0 and original r and g of 200 and 128, blue suggests
  // 1000 and green 2104, and the weighted mean is 1430.
  if (R == 255 && B < 110) return weighted(B * 2200 / 109 + 1000, r, G * 2200 / 255 + 1000, g);
  if (((R == 255 && B >= 110) || (R > 196 && R < 255)) && B < 255)
    return weighted((197 - R) * 1800 / 58 + 5000, r, (B - 109) * 1800 / 146 + 3200, b);
  // The pieces meet at their ends: a red of 197 gives 5000 and 150 gives 6250, where the piece
  // below takes over and rises to 9000 at 102.
  if (R >= 150 && B == 255) return (150 - R) * 1250 / 47 + 6250;
  // A red below 102 lies past the cold end, so the slider's top value is returned.
  if (R < 102) return 9000;
  if (B == 255) return weighted((102 - R) * 2750 / 48 + 9000, r, (202 - G) * 2750 / 53 + 9000, g);
  return 5000;
}

int32_t HuelaveToolCursor() { return ToolCursorId(); }

int32_t HuelavePresetMenuItem(FilterContext* c, int32_t item) {
  char folder[kSettingsPathSize] = {};
  GetPresetFolder(folder, kHlProductFolder, HuelaveRegistryKey());
  // A file dialog filter is a list of NUL-terminated pairs closed by an empty string, so it has to
  // stay a character array; text handling that stops at the first NUL would lose the pattern.
  static const char kFilter[] = "Huelave Presets (*.hvp)\0*.hvp\0\0";
  char file[kSettingsPathSize] = {};
  switch (item) {
    case 1:
      // The file dialogs answer 0 when a file was chosen.
      if (ShowOpenFileDialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, file, sizeof file, nullptr, nullptr, nullptr, 0,
                             kFilter, nullptr, 0, nullptr, folder, HuelaveLongText(178), "hvp", nullptr) != 0 ||
          !file[0])
        return 0;
      std::snprintf(HlText(c, kHlTextScratch), 512, "%s", file);
      if (!LoadPresetAt(c, file)) ShowErrorBox("%s", HuelaveLongText(179));
      return 1;
    case 2:
      if (ShowSaveFileDialog(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, file, sizeof file, nullptr, nullptr, nullptr, 0,
                             kFilter, nullptr, 0, nullptr, folder, HuelaveLongText(176), "hvp", nullptr) != 0 ||
          !file[0])
        return 0;
      std::snprintf(HlText(c, kHlTextCommandPath), 512, "%s", file);
      if (!HlCommand(2, 0)) ShowErrorBox("%s", HuelaveLongText(177));
      return 1;
    case 4: {
      // Undo puts back the values of controls 0 to 127 except the mode. The two boxes go through
      // HuelavePutBoxColour, as a bare value would leave the stored colour and background behind.
      // Without saved values nothing changes.
      if (!GetArrayPointer(kHlUndoArray)) return 1;
      for (int32_t n = 0; n < 128; ++n) {
        if (n == kHlMode) continue;
        const int32_t v = GetArrayValue(kHlUndoArray, n, 0, 0);
        if (n == kHlSourceBox || n == kHlTargetBox) HuelavePutBoxColour(c, n, COLORREF(v));
        else SetControlValue(n, v);
      }
      return 1;
    }
    default: {
      const int32_t row = item - kPresetFirstId;
      // Item 6 is row 0. The test turns away the unused ids below it, an absent path array and
      // rows past its end.
      if (row < 0 || !GetArrayPointer(kHlPresetPathArray) || row >= GetArrayDim(kHlPresetPathArray, 0)) return 0;
      const std::string path = GetArrayString(kHlPresetPathArray, row);
      if (path.empty()) return 0;
      if (!LoadPresetAt(c, path.c_str())) ShowErrorBox("%s", HuelaveLongText(179));
      return 1;
    }
  }
}

int32_t HuelaveResetMenuItem(FilterContext* c, int32_t item) {
  if (item >= 1 && item <= 5) {
    const int32_t previous = V(kHlResetMenu);
    // The chosen entry stays as the mode that the Reset button uses from now on.
    SetControlValue(kHlResetMenu, item - 1);
    ResetTitle();
    switch (item) {
      case 1: HlCommand(8, 0); break;
      case 2: HlCommand(8, 1); break;
      case 3: HuelaveReadSettingsFile(c, kHlLoadingSettings); break;
      case 4:
        // Without a stored file, the entry asks for one and keeps its path; with one, it loads it.
        // Cancelling the dialog puts the former mode back.
        if (!HlText(c, kHlTextOwnDefaults)[0]) {
          char folder[kSettingsPathSize] = {}, file[kSettingsPathSize] = {};
          GetPresetFolder(folder, kHlProductFolder, HuelaveRegistryKey());
          static const char kFilter[] = "Huelave Presets (*.hvp)\0*.hvp\0\0";
          if (ShowOpenFileDialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, file, sizeof file, nullptr, nullptr, nullptr, 0,
                                 kFilter, nullptr, 0, nullptr, folder, HuelaveLongText(174), "hvp", nullptr) == 0 &&
              file[0])
            std::snprintf(HlText(c, kHlTextOwnDefaults), 512, "%s", file);
          else
            SetControlValue(kHlResetMenu, previous);
        } else {
          LoadOwnDefaults(c);
        }
        break;
      case 5: LoadLoggedSettings(c); break;
      default: break;
    }
    return 1;
  }
  if (item >= 7 && item <= 10) {
    HlCommand(8, item - 5);
    return 1;
  }
  if (item == 12 || item == 13) {
    // Item 13 measures area 1 alone by lowering the count, whereas item 12 keeps a second area in
    // the mean.
    if (item == 13) HlReal(c, kHlAreaCount) = 1;
    RestoreSampleArea(c);
    return 1;
  }
  return 0;
}

int32_t HuelaveProductCommand(FilterContext* c, int32_t command, int32_t parameter) {
  switch (command) {
    case 0:
      DrawHistogram(kHlHistoSheetArray, kHlHistogram, V(kHlHistoChannel), V(kHlHistoStyle), kHlPeakText, kHlThirdsText,
                    0, kHlLongTextArray, 181, 182, V(kHlHistoZoom));
      return 1;
    case 1: ComputeHistograms(kHlHistoSheetArray, 0, 0); return 1;
    case 2: return HuelaveWritePreset(c);
    case 3: return HuelaveReadPreset(c);
    case 4: return int32_t(AutoMeasurement(c, parameter == 1));
    case 5: {
      // The parameter holds two choices: 2 and up means area 2, and the low bit means the output
      // image. So 0 is area 1 before the correction and 3 is area 2 after it.
      const bool second = parameter >= 2;
      return int32_t(AreaMean(c, HlReal(c, second ? kHlArea2X0 : kHlArea1X0), HlReal(c, second ? kHlArea2X1 : kHlArea1X1),
                              HlReal(c, second ? kHlArea2Y0 : kHlArea1Y0), HlReal(c, second ? kHlArea2Y1 : kHlArea1Y1),
                              (parameter & 1) != 0));
    }
    case 6: {
      const COLORREF m = COLORREF(HlInt(c, kHlMeasuredColour));
      HuelavePutBoxColour(c, kHlSourceBox, m);
      HlInt(c, kHlSelectedBox) = 1;
      // The target is the grey the sample should turn into: its luminance with Balance on,
      // otherwise its green value.
      HuelavePutBoxColour(c, kHlTargetBox, Grey(V(kHlBalance) ? Luminance(m) : GetGValue(m)));
      HuelaveShowColourInSliders(m);
      return 1;
    }
    case 7: return HuelaveLayoutByMode(parameter);
    case 8: return Resets(c, parameter);
    case 9: return HuelaveLogSettings(c);
    case 15: return HuelaveApplyLanguage();
    default: return 0;
  }
}

int32_t HuelaveHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous) {
  // A null context falls back to the global one, so the handlers below can use it without a test.
  FilterContext* c = context ? context : &gContext;
  switch (eventCode) {
    // For this event the arguments carry other things: control is the command number and previous
    // its parameter. It comes before the start-up test, so commands also work while gHlStarting is
    // set.
    case EventRefresh: return HuelaveProductCommand(c, control, previous);
    case EventTimer: return Timer(c, control);
    case EventKeyDown: return KeyDown(c, control);
    case EventKeyUp: return KeyUp(c, control);
    case EventDropDown: gHuelave.dropDownOpen = 1; return 0;
    case EventCloseUp: gHuelave.dropDownOpen = 0; return 0;
    // The picture was sized to the client area when it opened, so a resize closes it.
    case EventSize: HidePicture(); return 0;
    case EventLayoutDone:
      if (V(kHlZoom) == kHlZoomFitEntry && c->dialogShown) {
        RedrawDialog();
        ZoomPreview(kZoomFit, 1);
        FireEvent(kHlPreviewArea, EventZoom, 0);
      }
      return 0;
    case EventDraw:
      if (control == kHlHistogram) {
        if (HlInt(c, kHlHistogramState) == kHlHistogramOpen) HlCommand(0, 0);
        return 1;
      }
      return 0;
    case EventShown:
#if !VM_PLUGIN_BUILD
      if (GetArrayPointer(kArrayFullSource)) {
        PumpMessages();
        RecomputePreview();
      }
#endif
      if (GetDialogShowState() != SW_SHOWMAXIMIZED) FireEvent(0, EventTimer, 0);
      return 0;
    case EventTabReset:
      if (control == kHlCastTab && ShiftHeld() && V(kHlCastTab) == 1) HlCommand(8, 3);
      return 0;
    default: break;
  }
  if (control == kHlPreviewArea) {
    const int32_t r = PreviewEvent(c, eventCode);
    // Zero and above is a final answer; -1 lets the preview's event go on like that of another
    // control.
    if (r >= 0) return r;
  }
  if (gHlStarting) return 0;
  switch (eventCode) {
    case EventMouseEnter: return HoverHelp(c, control);
    case EventDoubleClick: return DoubleClick(c, control);
    case EventValueChanged:
      if (control == kHlSlider1 || control == kHlSlider2 || control == kHlSlider3) return SlidersMoved(c);
      if (control == kHlContrast) ListFromContrast();
      // The stripes show a range of exposures to choose from, so moving the slider by hand closes
      // them. View 9 and the cast adjustment work the same way.
      if (control == kHlExposure && V(kHlSplitView) == kHlExposureStripes) SetControlValue(kHlSplitView, 0);
      if (control == kHlAdjustCast && V(kHlSplitView) == 9) SetControlValue(kHlSplitView, 0);
      return 0;
    case EventChange: return Change(c, control, previous);
    default: return 0;
  }
}
