// Navigator, colour readout and eyedropper.
#include "framework/widgets/Navigator.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/Hsl.h"
#include "framework/ParameterBlock.h"
#include "framework/PixelAccess.h"
#include "framework/canvas/Canvas.h"
#include "framework/services/HostGlobals.h"
#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#endif

#include <algorithm>

namespace {
// Mouse position and button state carried from one TrackNavigatorMouse call to the next, shared by
// all navigator controls.
int32_t sLastX = -1, sLastY = -1;
bool sTracking = false;

bool HasImage() {
#if VM_PLUGIN_BUILD
  return true;
#else
  return IsImageLoaded() != 0;
#endif
}

COLORREF OwnerBackground(int32_t control) {
  const int32_t tab = GetControlTab(control, 0);
  COLORREF c = tab >= 0 ? GetControlBackColor(tab) : COLORREF(-1);
  if (c == COLORREF(-1)) c = GetDialogColor();
  return c;
}

// The range test must come first, since the slot indexes gArrayData.
bool HasThumbnail(int32_t slot) { return slot >= 0 && slot < kArraySlotCount && gArrayData[slot]; }

int32_t FullWidth() {
  const FilterContext& k = gContext;
  // Until the image size is known (zero or less), the filter rectangle's width stands in;
  // FullHeight does the same.
  return k.imageWidth > 0 ? k.imageWidth : k.filterRect.right - k.filterRect.left;
}
int32_t FullHeight() {
  const FilterContext& k = gContext;
  return k.imageHeight > 0 ? k.imageHeight : k.filterRect.bottom - k.filterRect.top;
}
// Never below 1, as it is used as a divisor.
int32_t Zoom() { return std::max(gContext.zoom, 1); }

// The render area anew from the host geometry, as the pass derives it.
void DeriveRenderArea() {
  FilterContext& k = gContext;
  k.filterRect = GetFilterRect();
  VRect scaled = k.filterRect;
  ScaleRect(scaled, 1, Zoom());
  k.inputRect = GetInRect();
  // The render area is the input rectangle's offset within the zoomed filter rectangle, so its
  // coordinates are in preview pixels, not full-size ones. The results go into the shared
  // gContext, where other code sees them too.
  k.renderLeft = k.inputRect.left - scaled.left;
  k.renderTop = k.inputRect.top - scaled.top;
  k.renderRight = k.renderLeft + k.outputColumns;
  k.renderBottom = k.renderTop + k.outputRows;
}

// Without a parameter block nothing counts as panning.
bool Busy() { return gParams && (gParams->flags & FlagPanning); }
}  // namespace

// Paints the thumbnail centred in the control, with a red frame around the part the preview shows.
// Without a thumbnail the control is just cleared; the result is 1 either way.
int32_t DrawNavigator(int32_t control, int32_t slot) {
  const COLORREF bg = OwnerBackground(control);
  if (!HasThumbnail(slot)) {
    if (BeginCanvasOnControl(control)) {
      ClearCanvas(bg);
      EndCanvas(control);
    }
    return 1;
  }
  DeriveRenderArea();
  const FilterContext& k = gContext;
  const int32_t cw = DluToPixelsX(GetControlPosition(control, 2)), ch = DluToPixelsY(GetControlPosition(control, 3));
  const int32_t tw = GetArrayDim(slot, 0), th = GetArrayDim(slot, 1);
  // Negative when the thumbnail is larger than the control; its edges are then cut off evenly.
  const int32_t ox = (cw - tw) / 2, oy = (ch - th) / 2;
  if (!BeginCanvasOnControl(control)) return 1;
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x) {
      const int32_t tx = x - ox, ty = y - oy;
      // Guards the array reads; the margin gets the background, so the loop covers the whole
      // control and no clearing is needed.
      const bool inside = tx >= 0 && tx < tw && ty >= 0 && ty < th;
      SetCanvasPixel(x, y,
                     inside ? PackRgb(GetArrayValue(slot, tx, ty, 0), GetArrayValue(slot, tx, ty, 1),
                                      GetArrayValue(slot, tx, ty, 2))
                            : bg);
    }
  const int64_t fw = std::max(FullWidth(), 1), fh = std::max(FullHeight(), 1), z = Zoom();
  // Zoom brings the render area back to full size before it is scaled to the thumbnail. With an
  // image 2000 wide, a thumbnail of 100, zoom 4 and a left edge of 125, the frame starts 4 * 100 *
  // 125 / 2000 = 25 pixels in. z is 64-bit, which keeps the product from overflowing.
  const int32_t L = ox + int32_t(z * tw * k.renderLeft / fw), R = ox + int32_t(z * tw * k.renderRight / fw);
  const int32_t T = oy + int32_t(z * th * k.renderTop / fh), B = oy + int32_t(z * th * k.renderBottom / fh);
  for (int32_t y = T; y < B; ++y) {
    SetCanvasPixel(L, y, 0x0000FF);
    SetCanvasPixel(R, y, 0x0000FF);
  }
  for (int32_t x = L; x < R; ++x) {
    SetCanvasPixel(x, T, 0x0000FF);
    SetCanvasPixel(x, B, 0x0000FF);
  }
  EndCanvas(control);
  return 1;
}

int32_t NavigatorScrollTo(int32_t control, int32_t slot, int32_t flag) {
  if (!HasThumbnail(slot)) return 1;
  const int32_t mx = GetMousePosition(control, 0), my = GetMousePosition(control, 1);
  const int32_t cw = DluToPixelsX(GetControlPosition(control, 2)), ch = DluToPixelsY(GetControlPosition(control, 3));
  const int32_t tw = std::max(GetArrayDim(slot, 0), 1), th = std::max(GetArrayDim(slot, 1), 1);
  // The reverse of the frame's mapping in DrawNavigator: 25 pixels into a thumbnail of 100, for an
  // image 2000 wide at zoom 4, gives 500 * 25 / 100 = 125. A mouse position beside the thumbnail
  // gives a value outside the image, passed on as it is.
  const int64_t px = int64_t(FullWidth() / Zoom()) * (mx - (cw - tw) / 2) / tw;
  const int64_t py = int64_t(FullHeight() / Zoom()) * (my - (ch - th) / 2) / th;
  ScrollPreview(1, int32_t(px), int32_t(py), 0);
  // Redrawn after the scroll, because DrawNavigator derives the render area anew and the frame
  // thus follows. Messages are handled before the action is started.
  DrawNavigator(control, slot);
  PumpMessages();
  if (flag != kNavigatorNoRender) DoControlAction(3);
  return 1;
}

// While the button is down the preview scrolls with kNavigatorNoRender; the action is held back
// until release, so a drag triggers it once and not at each move.
int32_t TrackNavigatorMouse(int32_t control, int32_t slot) {
  const int32_t mx = GetMousePosition(control, 0), my = GetMousePosition(control, 1);
  // A negative state means that the button is held.
  if (GetDialogKeyState(1) < 0) {
    // Repeated calls with an unmoved mouse do not scroll again.
    if (mx != sLastX || my != sLastY) NavigatorScrollTo(control, slot, kNavigatorNoRender);
    sLastX = mx, sLastY = my;
    sTracking = true;
  } else if (sTracking) {
    // Cleared before the action, so that a nested call does not start it a second time.
    sTracking = false;
    DoControlAction(3);
  }
  return 1;
}

// Returns 0 only without an image. During panning the controls keep their last contents.
int32_t UpdateColorReadout(int32_t swatch, int32_t text1, int32_t text2, int32_t positionText) {
  if (!HasImage()) return 0;
  if (Busy()) return 1;
  const FilterContext& k = gContext;
  const int32_t mx = GetPreviewMouseX(), my = GetPreviewMouseY();
  if (mx <= k.renderLeft || my <= k.renderTop || mx >= k.renderRight || my >= k.renderBottom) {
    // Off the render area the readout shows neutral grey, with both texts and the swatch agreeing
    // on 128.
    SetControlTextF(text1, "R: %03d, G: %03d, B: %03d", 128, 128, 128);
    SetControlTextF(text2, "H: %03d, S: %03d, L: %03d", 0, 0, 128);
    SetControlBackColor(swatch, 0x808080);
  } else {
    const bool sixteen = k.imageMode > 9;
    // The context's own reader goes first; the fallback must match the image's depth, as the
    // scaling below depends on it.
    PixelGetFn get = k.accessors.getOutput ? k.accessors.getOutput : (sixteen ? GetOutputPixel16 : GetOutputPixel8);
    int32_t v[4];
    // All four components are read whatever the mode; each case uses those it needs.
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t raw = get(mx, my, c);
      // 16-bit values run to 32768, and 32768 / 128.5 truncates to 255.
      v[c] = sixteen ? std::clamp(int32_t(raw / 128.5), 0, 255) : std::clamp(raw, 0, 255);
    }
    // Each case pairs an 8-bit mode with its 16-bit counterpart, since v is on the 0..255 scale by
    // now. Other modes update only the position.
    switch (k.imageMode) {
      case 1: case 10:
        SetControlBackColor(swatch, PackRgb(v[0], v[0], v[0]));
        SetControlTextF(text1, "G: %03d", v[0]);
        SetControlText(text2, "");
        break;
      case 3: case 11: {
        SetControlBackColor(swatch, PackRgb(v[0], v[1], v[2]));
        SetControlTextF(text1, "R: %03d, G: %03d, B: %03d", v[0], v[1], v[2]);
        const int32_t depth = GetDepthMode();
        // v is already on the 8-bit scale, so the HSL conversion must run in that depth even for
        // 16-bit images; the previous mode is restored afterwards.
        SetDepthMode(8);
        const int32_t h = RgbToHslComponent(v[0], v[1], v[2], 0), s = RgbToHslComponent(v[0], v[1], v[2], 1),
                      l = RgbToHslComponent(v[0], v[1], v[2], 2);
        SetDepthMode(depth);
        SetControlTextF(text2, "H: %03d, S: %03d, L: %03d", h, s, l);
        break;
      }
      case 9: case 12:
      case 4: case 13: {
        // The swatch shows what the host makes of the colour in RGB; a refused
        // conversion leaves the bytes as they are.
        const bool lab = k.imageMode == 9 || k.imageMode == 12;
        // A copy, because the conversion works in place and the first text still needs the
        // original components in v.
        uint8_t rgb[4] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
        ConvertColorViaHost(lab ? kHostSpaceLab : kHostSpaceCmyk, kHostSpaceRgb, rgb);
        SetControlBackColor(swatch, PackRgb(rgb[0], rgb[1], rgb[2]));
        if (lab) SetControlTextF(text1, "L: %03d, A: %03d, B: %03d", v[0], v[1], v[2]);
        else SetControlTextF(text1, "C: %03d, M: %03d, Y: %03d, K: %03d", v[0], v[1], v[2], v[3]);
        SetControlTextF(text2, "R: %03d, G: %03d, B: %03d", rgb[0], rgb[1], rgb[2]);
        break;
      }
      default:
        break;
    }
  }
  // Given in full-size pixels: column 125 at zoom 4 reads 500. It is updated outside the render
  // area too.
  SetControlTextF(positionText, "x: %d\ny: %d", Zoom() * mx, Zoom() * my);
  return 1;
}

// Mean colour of a square of 2 * radius + 1 pixels a side around the point, read from the input
// and packed with red in the low byte. A result of 0 can mean black or that there was nothing to
// sample.
uint32_t SampleAverageColor(int32_t x, int32_t y, int32_t radius) {
  if (!HasImage() || radius < 0) return 0;
  const FilterContext& k = gContext;
  // An empty area has no pixel to read, and its limits would be the wrong way round for the clamps
  // below.
  if (k.renderRight <= k.renderLeft || k.renderBottom <= k.renderTop) return 0;
  // Bounds the work: even the capped radius covers 2001 * 2001 pixels.
  radius = std::min(radius, 1000);
  const bool sixteen = k.imageMode > 9;
  PixelGetFn get = k.accessors.getInput ? k.accessors.getInput : (sixteen ? GetInputPixel16 : GetInputPixel8);
  int64_t sum[3] = {0, 0, 0};
  for (int32_t dy = -radius; dy <= radius; ++dy)
    for (int32_t dx = -radius; dx <= radius; ++dx) {
      // Positions beyond the edge repeat the edge pixel, so the divisor stays the full square. At
      // the left edge with radius 1, the first column counts twice.
      const int32_t sx = std::clamp(x + dx, k.renderLeft, k.renderRight - 1);
      const int32_t sy = std::clamp(y + dy, k.renderTop, k.renderBottom - 1);
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t v = get(sx, sy, c);
        // 32768 / 128 is 256, hence the limit of 255.
        sum[c] += sixteen ? std::min(v / 128, 255) : v;
      }
    }
  const int64_t n = int64_t(2 * radius + 1) * (2 * radius + 1);
  return uint32_t(sum[0] / n) | uint32_t(sum[1] / n) << 8 | uint32_t(sum[2] / n) << 16;
}
