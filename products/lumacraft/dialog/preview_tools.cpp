// The four preview tools and what the mouse and the arrow keys do on the
// preview: light spots placed, selected, dragged, moved and deleted in the
// Virtual Studio modes, mask colours picked in the colour modes, correction
// colours picked with the eyedropper and the split view's focus point dragged.
#include "products/lumacraft/dialog/LumacraftEvents.h"
#include "products/lumacraft/dialog/Lumacraft.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Hsl.h"
#include "framework/Preview.h"
#include "framework/Text.h"
#include "framework/widgets/Navigator.h"
#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"
#endif

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Turns mouse and key events on the preview into changes of the spot rows, the colour table, the
// correction sliders or the split view's focus point. LumacraftChooseTool sets tool and cursor;
// LumacraftPreviewEvent passes mouse events to the gestures, which decide by mode, tool and cursor
// what is meant. A press may open a drag, moves update it and the release ends it, with the drag
// state shared through LcInts. Spot positions are kept in full-image pixels, the mouse arrives in
// preview pixels, and LumacraftFactor converts between them. The spot controls mirror the selected
// row.
int32_t gLumacraftFocusBeforePreview = -1;

namespace {

constexpr uint32_t kFrameBit = 1;
constexpr int32_t kHitDistance = 10;  // preview pixels, exclusive

int32_t V(int32_t ctl) { return GetControlValue(ctl); }
int32_t Mode() { return V(kLcMode); }
bool Held(int32_t state) { return state < 0; }
int32_t& Drag() { return LcInts()[kLcDragState]; }
int32_t& Current() { return LcInts()[kLcSelectedSpot]; }
bool SplitAndMulti() { return V(kLcSplitView) && V(kLcMulti); }
bool CrossAvailable(int32_t m) { return LcSpotMode(m) || LcColourMode(m); }
bool EyedropperAvailable(int32_t m) { return m > 4 && m != 8; }

// Where a drag started: the mouse in preview pixels (spots) or in full-image
// pixels (the focus point), and the focus point then.
int32_t gAnchorX = 0, gAnchorY = 0;
int32_t gFocusAnchorX = 0, gFocusAnchorY = 0;

// The id is kept as well because LeftDown reads it to tell a split drag from a spot click.
void Cursor(int32_t id) {
  LcInts()[kLcCursorId] = id;
  SetPreviewCursor(id);
}

int32_t SplitCursor() {
  if (V(kLcMulti)) return kLcCursorCross;
  return V(kLcSplitView) >= 4 ? kLcCursorSplitHorizontal : kLcCursorSplitVertical;
}

const char* CrossPicture(int32_t m) { return CrossAvailable(m) ? "cross_off.bmp" : "cross_grey.bmp"; }
const char* EyedropperPicture(int32_t m) { return EyedropperAvailable(m) ? "eyedropper_off.bmp" : "eyedropper_grey.bmp"; }

// The render area's pixel under the mouse, clamped into it.
void ClampedMouse(int32_t* x, int32_t* y) {
  // Right and bottom lie one past the last pixel. The max keeps the upper bound from falling below
  // the lower one in an empty area, which std::clamp does not allow.
  const FilterContext& c = gContext;
  *x = std::clamp(GetPreviewMouseX(), c.renderLeft, std::max(c.renderLeft, c.renderRight - 1));
  *y = std::clamp(GetPreviewMouseY(), c.renderTop, std::max(c.renderTop, c.renderBottom - 1));
}

int32_t Channel8(bool output, int32_t x, int32_t y, int32_t ch) {
  const FilterContext& c = gContext;
  // An image with fewer than three planes answers from plane 0 for red, green and blue alike,
  // which gives a grey.
  const int32_t plane = c.planes >= 3 ? ch : 0;
  const int32_t v = output ? c.accessors.getOutput(x, y, plane) : c.accessors.getInput(x, y, plane);
  // Modes above 9 have a larger range: 16384 / 128 = 128.
  return c.imageMode > 9 ? v / 128 : v;
}

// ---- spots ----

int32_t SpotValue(int32_t column, int32_t row) { return GetArrayValue(kLcSpots, column, row, 0); }
void SetSpot(int32_t column, int32_t row, int32_t v) { SetArrayValue(kLcSpots, column, row, 0, v); }

void AddSpot(int32_t x, int32_t y) {
  const int32_t n = LumacraftSpotCount();
  // n is still the old count, and with it the index of the new last row. If the resize fails, the
  // selection stays as it is.
  if (!LumacraftResizeSpots(n + 1)) return;
  // Same column order as in LumacraftStoreSpotControls: the position, then controls 60 to 65.
  // Control 65 is hidden in the kLcModeStudio mode, where 100 stands in for it.
  const int32_t values[kLcSpotColumns] = {x, y, V(60), V(61), V(62), V(63), V(64),
                                          Mode() == kLcModeStudio ? 100 : V(65)};
  for (int32_t i = 0; i < kLcSpotColumns; ++i) SetSpot(i, n, values[i]);
  Current() = n;
  SetControlFocus(kLcPreviewControl);
}

// ---- the gestures ----

int32_t LeftDown() {
  const int32_t x = GetPreviewMouseX(), y = GetPreviewMouseY();
  if (x < 0 || y < 0) return 0;
  const int32_t factor = LumacraftFactor();
  const int32_t cursor = LcInts()[kLcCursorId];
  // Comes before the spots, so that a press with one of these cursors moves the focus point. The
  // range test depends on the numeric order of the cursor ids.
  if (V(kLcSplitView) > 0 && cursor >= kLcCursorSplitVertical && cursor <= kLcCursorCross) {
    gAnchorX = x * factor, gAnchorY = y * factor;
    gFocusAnchorX = int32_t(LcReals()[kLcFocusX]), gFocusAnchorY = int32_t(LcReals()[kLcFocusY]);
    Drag() = kLcFocusDrag;
    return 0;
  }
  if (LcSpotMode(Mode()) && gLumacraftTool == 1 && !SplitAndMulti()) {
    const int32_t hit = LumacraftSpotAt(x, y, factor);
    if (hit >= 0) {
      FireEvent(kLcCommandSelectSpot, EventRefresh, hit);
      gAnchorX = x, gAnchorY = y;
      Drag() = kLcSpotDrag;
      return 1;
    }
    AddSpot(x * factor, y * factor);
    return LumacraftRenderNow();
  }
  return 0;
}

int32_t MouseMove() {
  const int32_t x = GetPreviewMouseX(), y = GetPreviewMouseY();
  if (V(kLcInfoTab) == 2 && x >= 0 && y >= 0) UpdateColorReadout(66, 67, 57, 218);
  const int32_t factor = LumacraftFactor();
  const int32_t m = Mode();
  if (Drag() == kLcFocusDrag) {
    if (!V(kLcMulti)) {
      if (x < 0 || y < 0) return 1;
      // Measured from the start of the drag: at factor 4, pressed at x 50 with the focus at 1000,
      // a mouse now at 60 gives 1000 + (240 - 200) = 1040.
      LcReals()[kLcFocusX] = gFocusAnchorX + (x * factor - gAnchorX);
      LcReals()[kLcFocusY] = gFocusAnchorY + (y * factor - gAnchorY);
    } else {
      int32_t cx, cy;
      ClampedMouse(&cx, &cy);
      LcReals()[kLcFocusX] = double(cx) * factor, LcReals()[kLcFocusY] = double(cy) * factor;
    }
    SetControlTimer(0, 10, 1);
    return 1;
  }
  if (!LcSpotMode(m)) return 0;
  if (Drag() == kLcSpotDrag) {
    if (x < 0 || y < 0) return 1;
    const int32_t spot = Current();
    if (spot >= 0 && spot < LumacraftSpotCount()) {
      // Adds the step since the last move, so the anchor must follow each time or steps would
      // count twice. At factor 4, three preview pixels move the spot by 12.
      SetSpot(0, spot, SpotValue(0, spot) + (x - gAnchorX) * factor);
      SetSpot(1, spot, SpotValue(1, spot) + (y - gAnchorY) * factor);
    }
    gAnchorX = x, gAnchorY = y;
    SetControlTimer(0, 10, 1);
    return 1;
  }
  if (!SplitAndMulti() && Drag() == 0 && gLumacraftTool == 1) {
    if (x < 0 || y < 0) return 1;
    const int32_t hit = LumacraftSpotAt(x, y, factor);
    Cursor(hit < 0 ? kLcCursorCross : hit == Current() ? kLcCursorArrow : kLcCursorOtherSpot);
    return 1;
  }
  return 0;
}

int32_t MaskColourPick() {
  const int32_t x = GetPreviewMouseX(), y = GetPreviewMouseY();
  if (x < 0 || y < 0) return 0;
  int32_t hue = y;  // without an image the height stands in
  if (gContext.accessors.getInput) {
    const int32_t r = Channel8(false, x, y, 0), g = Channel8(false, x, y, 1), b = Channel8(false, x, y, 2);
    hue = RgbToHslComponent(r, g, b, 0);
  }
  const int32_t picked = LumacraftHueColour(hue);
  // Must run before 74 changes, or the old colour's values would land in the new colour's row.
  LumacraftStoreColourControls(V(74));
  SetControlValue(74, picked);
  const bool shift = Held(GetDialogKeyState(VK_SHIFT));
  // Shift takes the colour out by setting its column 0 to 0. A plain click gives a colour that
  // stands at 0 the full 255 and leaves any other value as it is.
  if (shift) {
    SetControlValue(73, 0);
    SetArrayValue(kLcColourTable, picked, 0, 0, 0);
  } else if (GetArrayValue(kLcColourTable, picked, 0, 0) == 0) {
    SetControlValue(73, 255);
    SetArrayValue(kLcColourTable, picked, 0, 0, 255);
  } else {
    SetControlValue(73, GetArrayValue(kLcColourTable, picked, 0, 0));
  }
  SetControlValue(70, GetArrayValue(kLcColourTable, picked, 1, 0));
  SetControlValue(71, GetArrayValue(kLcColourTable, picked, 2, 0));
  SetControlValue(76, GetArrayValue(kLcColourTable, picked, 3, 0));
  return LumacraftRenderNow();
}

int32_t CorrectionColourPick() {
  const int32_t x = GetPreviewMouseX(), y = GetPreviewMouseY();
  if (x < 0 || y < 0) return 0;
  const int32_t box = LcInts()[kLcSelectedBox];
  if (box != 1 && box != 2) return LumacraftRenderNow();
  const FilterContext& c = gContext;
  // Sums a square of 7 by 7 output pixels, so the divisor below is 49 and a single noisy pixel
  // hardly counts.
  int32_t sum[3] = {0, 0, 0};
  for (int32_t dy = -3; dy <= 3; ++dy)
    for (int32_t dx = -3; dx <= 3; ++dx) {
      // Samples beyond the render area repeat its edge.
      const int32_t px = std::clamp(x + dx, c.renderLeft, std::max(c.renderLeft, c.renderRight - 1));
      const int32_t py = std::clamp(y + dy, c.renderTop, std::max(c.renderTop, c.renderBottom - 1));
      for (int32_t ch = 0; ch < 3; ++ch) sum[ch] += Channel8(true, px, py, ch);
    }
  const int32_t r = sum[0] / 49, g = sum[1] / 49, b = sum[2] / 49;
  // Weighted brightness: 200, 100, 50 gives (42600 + 71500 + 3600) / 1000 = 117.
  const int32_t l = (213 * r + 715 * g + 72 * b) / 1000;
  const bool first = box == 1;
  const int32_t adjust = first ? 34 : 54, red = first ? 31 : 51, method = first ? 35 : 55;
  const int32_t colourBox = first ? kLcColourBox1 : kLcColourBox2;
  SetControlValue(adjust, 0);
  if (LcColourMode(Mode())) {
    // In the colour modes the sliders take the colour itself, measured from 127: 200 becomes 73.
    SetControlValue(red, r - 127), SetControlValue(red + 1, g - 127), SetControlValue(red + 2, b - 127);
    LumacraftSetColourBox(colourBox, r, g, b);
  } else {
    // Here they take the way from the picked colour to a grey of equal brightness: 200, 100, 50
    // with l = 117 gives -83, 17 and 67.
    SetControlValue(red, l - r), SetControlValue(red + 1, l - g), SetControlValue(red + 2, l - b);
    const bool greenest = r < g && b < g;
    SetControlValue(method, greenest ? 3 : RgbToHslComponent(r, g, b, 0) > 24 ? 2 : 4);
    const int32_t grey = first ? 127 : 128;
    // The differences may be negative, so a middle grey is added to show them: -83 + 127 = 44.
    // LumacraftSetColourBox clamps what still falls outside 0 to 255.
    LumacraftSetColourBox(colourBox, l - r + grey, l - g + grey, l - b + grey);
  }
  if (first) SetControlValue(28, 0);
  return LumacraftRenderNow();
}

int32_t LeftUp() {
  const int32_t m = Mode();
  if (Drag() == kLcFocusDrag) {
    if (V(kLcMulti)) {
      int32_t cx, cy;
      ClampedMouse(&cx, &cy);
      const int32_t factor = LumacraftFactor();
      LcReals()[kLcFocusX] = double(cx) * factor, LcReals()[kLcFocusY] = double(cy) * factor;
    }
    Drag() = 0;
    return LumacraftRenderNow();
  }
  if (gLumacraftTool != 2 && LcSpotMode(m)) {
    if (SplitAndMulti()) return 0;
    const bool dragged = Drag() == kLcSpotDrag;
    // Cleared before the render, since LumacraftArrowKey sets this same state for its quick
    // interim render.
    Drag() = 0;
    return dragged ? LumacraftRenderNow() : 0;
  }
  if (gLumacraftTool != 2 && LcColourMode(m)) return MaskColourPick();
  if (gLumacraftTool == 2) return CorrectionColourPick();
  return 0;
}

}  // namespace

int32_t LumacraftFactor() { return std::max(1, gContext.zoom); }

int32_t LumacraftSpotCount() { return GetArrayPointer(kLcSpots) ? GetArrayDim(kLcSpots, 1) : 0; }

int32_t LumacraftResizeSpots(int32_t rows) {
  if (rows < 1) return 0;
  const int32_t old = LumacraftSpotCount();
  // The rows are copied out first and written back after AllocArray. A smaller count drops rows
  // from the end; added rows start at 0.
  std::vector<int32_t> kept(size_t(old) * kLcSpotColumns);
  for (int32_t y = 0; y < old; ++y)
    for (int32_t x = 0; x < kLcSpotColumns; ++x) kept[size_t(y) * kLcSpotColumns + x] = SpotValue(x, y);
#if VM_PLUGIN_BUILD
  // Outside the host's buffers, so that the rows survive the resize.
  const bool hostBuffers = HostBuffersEnabled();
  if (hostBuffers) EnableHostBuffers(0);
#endif
  const int32_t ok = AllocArray(kLcSpots, kLcSpotColumns, rows, 1, 4);
#if VM_PLUGIN_BUILD
  if (hostBuffers) EnableHostBuffers(1);
#endif
  if (!ok) return 0;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < kLcSpotColumns; ++x)
      SetSpot(x, y, y < old ? kept[size_t(y) * kLcSpotColumns + x] : 0);
  return 1;
}

int32_t LumacraftSpotAt(int32_t x, int32_t y, int32_t factor) {
  factor = std::max(1, factor);
  for (int32_t i = 0, n = LumacraftSpotCount(); i < n; ++i) {
    const int32_t dx = SpotValue(0, i) / factor - x, dy = SpotValue(1, i) / factor - y;
    // The hit zone is a square: at factor 4 a spot at 400 lies at 100, so 109 hits and 110 misses.
    // Where spots overlap, the lowest row wins.
    if (std::abs(dx) < kHitDistance && std::abs(dy) < kHitDistance) return i;
  }
  return -1;
}

void LumacraftStoreSpotControls() {
  const int32_t spot = Current();
  if (spot < 0 || spot >= LumacraftSpotCount()) return;
  for (int32_t i = 0; i < 6; ++i) SetSpot(2 + i, spot, V(60 + i));
  if (Mode() == kLcModeStudio) SetSpot(7, spot, 100);
}

void LumacraftStoreColourControls(int32_t colour) {
  if (colour < 0 || colour > 5 || !GetArrayPointer(kLcColourTable)) return;
  SetArrayValue(kLcColourTable, colour, 0, 0, V(73));
  SetArrayValue(kLcColourTable, colour, 1, 0, V(70));
  // In the kLcModeColors mode column 2 is stored as 0, whatever control 71 holds.
  SetArrayValue(kLcColourTable, colour, 2, 0, Mode() == kLcModeColors ? 0 : V(71));
  SetArrayValue(kLcColourTable, colour, 3, 0, V(76));
}

void LumacraftShowColourControls(int32_t colour) {
  if (colour < 0 || colour > 5 || !GetArrayPointer(kLcColourTable)) return;
  SetControlValue(73, GetArrayValue(kLcColourTable, colour, 0, 0));
  SetControlValue(70, GetArrayValue(kLcColourTable, colour, 1, 0));
  SetControlValue(71, GetArrayValue(kLcColourTable, colour, 2, 0));
  SetControlValue(76, GetArrayValue(kLcColourTable, colour, 3, 0));
}

void LumacraftFrameColourBox(int32_t which) {
  const int32_t boxes[2] = {kLcColourBox1, kLcColourBox2};
  for (int32_t i = 0; i < 2; ++i) {
    if (which == i + 1) SetControlExStyle(boxes[i], kFrameBit);
    else ClearControlExStyle(boxes[i], kFrameBit);
    RedrawControl(boxes[i], 1);
  }
}

void LumacraftSetColourBox(int32_t box, int32_t r, int32_t g, int32_t b) {
  const COLORREF colour = RGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
  SetControlValue(box, int32_t(colour));
  SetControlBackColor(box, colour);
  RedrawControl(box, 1);
}

// Takes a hue and returns a row of the colour table. Red covers both ends of the hue circle, so 10
// and 240 both give 0. The rows do not follow the hue order: 60 gives 5 and 100 gives 1.
int32_t LumacraftHueColour(int32_t hue) {
  if (hue < 22 || hue >= 235) return 0;  // Red
  if (hue <= 64) return 5;               // Yellow
  if (hue <= 107) return 1;              // Green
  if (hue <= 150) return 3;              // Cyan
  if (hue <= 192) return 2;              // Blue
  return 4;                              // Magenta
}

int32_t LumacraftChooseTool(int32_t button) {
  const int32_t m = Mode();
  if (button == kLcCrossTool && !CrossAvailable(m)) return 1;
  if (button == kLcEyedropperTool && !EyedropperAvailable(m)) return 1;
  // Depends on the four buttons being numbered in a row from the hand: the tool is the distance to
  // it. An unavailable tool has already returned 1 with nothing changed.
  const int32_t tool = button - kLcHandTool;
  if (tool < 0 || tool > 3) return 0;
  gLumacraftTool = tool;
  SetControlImage(kLcHandTool, tool == 0 ? "hand_on.bmp" : "hand_off.bmp", 66);
  SetControlImage(kLcCrossTool, tool == 1 ? "cross_on.bmp" : CrossPicture(m), 66);
  SetControlImage(kLcEyedropperTool, tool == 2 ? "eyedropper_on.bmp" : EyedropperPicture(m), 66);
  SetControlImage(kLcSplitTool, tool == 3 ? "splitdrag_on.bmp" : "splitdrag_off.bmp", 66);
  SetPreviewMouseMode(tool == 0 ? 0 : 1);
  if (tool == 2) {
    int32_t& box = LcInts()[kLcSelectedBox];
    // box is a reference, so the default of 1 is stored too and CorrectionColourPick finds a valid
    // box.
    if (box != 1 && box != 2) box = 1;
    LumacraftFrameColourBox(box);
    const int32_t old = SetControlValue(kLcTopTab, box == 1 ? 1 : 3);
    if (old != GetControlValue(kLcTopTab)) FireEvent(kLcTopTab, EventChange, old);
  } else {
    LumacraftFrameColourBox(0);
  }
  switch (tool) {
    case 0: Cursor(kLcCursorHand); break;
    case 1: Cursor(kLcCursorCross); break;
    case 2: Cursor(kLcCursorEyedropper); break;
    default:
      // The split tool needs a split to drag, so view 2 is turned on when the value is below it.
      if (V(kLcSplitView) < 2) {
        SetControlValue(kLcSplitView, 2);
        Cursor(kLcCursorSplitVertical);
      } else {
        Cursor(SplitCursor());
      }
      break;
  }
  return 1;
}

int32_t LumacraftPreviewEvent(int32_t eventCode) {
  switch (eventCode) {
    case EventMouseEnter:
      if (LcSpotMode(Mode())) {
        gLumacraftFocusBeforePreview = GetFocusedControl();
        SetControlFocus(kLcPreviewControl);
      }
      return -1;  // then the preview's help
    case EventMouseLeave:
      if (LcSpotMode(Mode()) && gLumacraftFocusBeforePreview >= 0 &&
          gLumacraftFocusBeforePreview != kLcPreviewControl)
        SetControlFocus(gLumacraftFocusBeforePreview);
      return 0;
    case EventLeftDown: return LeftDown();
    case EventMouseMove: return MouseMove();
    case EventLeftUp: return LeftUp();
    default: return -1;
  }
}

int32_t LumacraftArrowKey(int32_t key) {
  const int32_t spot = Current();
  if (spot < 0 || spot >= LumacraftSpotCount()) return 1;
  const int32_t step = Held(GetShortcutKeyState(VK_CONTROL)) ? 100 : 10;
  switch (key) {
    case VK_UP: SetSpot(1, spot, SpotValue(1, spot) - step); break;
    case VK_DOWN: SetSpot(1, spot, SpotValue(1, spot) + step); break;
    case VK_LEFT: SetSpot(0, spot, SpotValue(0, spot) - step); break;
    default: SetSpot(0, spot, SpotValue(0, spot) + step); break;
  }
  if (V(kLcInstantPreview)) return LumacraftRenderNow();
  // A quick interim render now, the full one 300 ms after the last key.
  SetControlTimer(0, 0, 0);
  // Stands for a drag just during this render; left set, the next mouse move would carry the spot
  // along.
  Drag() = kLcSpotDrag;
  DoControlAction(ActionPreview);
  Drag() = 0;
  SetControlTimer(0, 300, 1);
  return 1;
}

int32_t LumacraftSelectSpot(int32_t index) {
  if (index < 0 || index >= LumacraftSpotCount()) return 1;
  // Stored while Current still names the old spot; after the switch the old values would overwrite
  // the new row.
  LumacraftStoreSpotControls();
  Current() = index;
  SetControlFocus(kLcPreviewControl);
  for (int32_t i = 0; i < 6; ++i) SetControlValue(60 + i, SpotValue(2 + i, index));
  return 1;
}

int32_t LumacraftDeleteSpot() {
  if (SplitAndMulti()) return 1;
  const int32_t n = LumacraftSpotCount();
  if (n <= 1) {
    ShowErrorBox("%s", LumacraftLongText(160));
    return 1;
  }
  int32_t& spot = Current();
  spot = std::clamp(spot, 0, n - 1);
  // For the last spot the selection just steps back by one. Otherwise the rows behind move up
  // first, because the resize cuts from the end: with 4 spots, deleting 1 moves rows 2 and 3 to 1
  // and 2, and the selection, still 1, names the former spot 2.
  if (spot == n - 1) {
    --spot;
  } else {
    for (int32_t y = spot; y < n - 1; ++y)
      for (int32_t x = 0; x < kLcSpotColumns; ++x) SetSpot(x, y, SpotValue(x, y + 1));
  }
  LumacraftResizeSpots(n - 1);
  // Loaded directly and not through LumacraftSelectSpot, which would store the deleted spot's
  // controls in the row now selected.
  for (int32_t i = 0; i < 6; ++i) SetControlValue(60 + i, SpotValue(2 + i, spot));
  return 1;
}
