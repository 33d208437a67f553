// The histogram widget: one of fifteen views of the histogram array drawn on
// an owner-drawn control in one of four styles, with the tone-range marks and
// the optional percentage and mean texts.
#include "framework/widgets/Histograms.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/FilterContext.h"
#include "framework/Language.h"
#include "framework/Hsl.h"
#include "framework/Skins.h"
#include "framework/canvas/Canvas.h"

#include <algorithm>
#include <array>

namespace {
// A negative row is a marker that never reaches the array: the two modes that carry one read rows
// 2 to 4 themselves.
struct View {
  int32_t row;  // -1: the RGB sum; -2: the three colour rows overlaid
  COLORREF bar;
};
// The mode is the index, so the order matters. Mode 3, for example, reads row 2 and draws in
// 0x0000FF, which is red because a COLORREF keeps red in its low byte.
constexpr View kViews[15] = {
    {-1, 0x000000}, {0, 0x000000}, {1, 0x000000},  {2, 0x0000FF},  {3, 0x00A000},
    {4, 0xFF0000},  {5, 0x000000}, {6, 0x0000FF},  {7, 0x000000},  {-2, 0x000000},
    {8, 0xC0C000},  {9, 0xFF00FF}, {10, 0x00FFFF}, {11, 0x000000}, {12, 0x000000}};
constexpr COLORREF kChannelColours[3] = {0x0000FF, 0x00A000, 0xFF0000};

// Columns 0 to 255 of a row are its bins; the kHistCol columns hold the figures ComputeHistograms
// derived from them.
int32_t H(int32_t slot, int32_t column, int32_t row) { return GetArrayValue(slot, column, row, 0); }

// Colour of one bar pixel: b is the bin and sets the strength, while y, the canvas row, matters
// only for unfilled hue bars.
COLORREF GradientColour(int32_t mode, int32_t b, int32_t y, bool filled) {
  switch (mode) {
    case kViewRed: return PackRgb(b, 0, 0);
    case kViewGreen: return PackRgb(0, b, 0);
    case kViewBlue: return PackRgb(0, 0, b);
    case kViewHue: {
      // Unfilled hue bars darken downwards: row 0 gives lightness 255, row 64 gives 127, and from
      // row 128 on it is 0.
      const int32_t l = filled ? 128 : std::clamp(255 - 2 * y, 0, 255);
      const int32_t depth = GetDepthMode();
      // The HSL helpers follow the global depth mode, and the values here are on the 0..255 scale.
      // The caller's mode must be put back before returning.
      if (depth != 8) SetDepthMode(8);
      const COLORREF c = PackRgb(HslToRgbComponent(b, 255, l, 0), HslToRgbComponent(b, 255, l, 1),
                                 HslToRgbComponent(b, 255, l, 2));
      if (depth != 8) SetDepthMode(depth);
      return c;
    }
    // Runs from grey to red: bin 0 gives (128, 128, 128), bin 255 gives (255, 1, 1).
    case kViewSaturation: return PackRgb(128 + b / 2, 128 - b / 2, 128 - b / 2);
    case kViewCyan: return PackRgb(0, b, b);
    case kViewMagenta: return PackRgb(b, 0, b);
    case kViewYellow: return PackRgb(b, b, 0);
    default: return PackRgb(b, b, b);
  }
}
}  // namespace

// Returns 0 without drawing or touching the texts when the slot, mode, control size or counts give
// nothing to show, and 1 once the bars are drawn. The slot must already hold the rows written by
// ComputeHistograms.
int32_t DrawHistogram(int32_t slot, int32_t control, int32_t mode, int32_t style, int32_t meanControl,
                      int32_t percentControl, int32_t, int32_t textSlot, int32_t percentRow, int32_t meanRow,
                      int32_t zoom) {
  if (slot < 0 || slot >= kArraySlotCount || !gArrayData[slot]) return 0;
  if (mode < 0 || mode > 14) return 0;
  const int32_t W = DluToPixelsX(GetControlPosition(control, 2));
  // Hb is the canvas row of the baseline. The 3 pixels held back leave room for the two axis lines
  // at Hb and Hb + 1.
  const int32_t Hb = DluToPixelsY(GetControlPosition(control, 3)) - 3;
  if (W <= 0 || Hb <= 0) return 0;
  // Bins per pixel column: a width of 512 gives 0.5, so each bin fills two columns; a width of 128
  // gives 2, so only every second bin is shown.
  const double f = 256.0 / W;
  const View view = kViews[mode];
  const FilterContext& k = gContext;
  const int64_t area = std::max<int64_t>(0, int64_t(k.renderRight) - k.renderLeft) *
                       std::max<int64_t>(0, int64_t(k.renderBottom) - k.renderTop);

  // The view's counts per bin and its largest count.
  std::array<int64_t, 256> sums{};
  int64_t largest = 0, peak = 0, mean = 0, ranges[3] = {0, 0, 0};
  // The array has no row for the RGB sum, so its peak, mean and tone ranges are worked out here,
  // with the same limits (84 and 170) as the stored rows.
  if (mode == kViewRgb) {
    int64_t weighted = 0;
    for (int32_t b = 0; b < 256; ++b) {
      sums[size_t(b)] = int64_t(H(slot, b, 2)) + H(slot, b, 3) + H(slot, b, 4);
      if (sums[size_t(b)] > largest) largest = sums[size_t(b)], peak = b;
      weighted += b * sums[size_t(b)];
      ranges[b <= 84 ? 0 : b <= 170 ? 1 : 2] += sums[size_t(b)];
    }
    // Each pixel adds three counts to the sum, one per channel, hence three times the area.
    mean = area > 0 ? weighted / (3 * area) : 0;
  } else if (mode == kViewColors) {
    largest = std::max({H(slot, kHistColLargest, 2), H(slot, kHistColLargest, 3), H(slot, kHistColLargest, 4)});
  } else {
    largest = H(slot, kHistColLargest, view.row);
  }
  if (largest <= 0) return 0;

  int64_t scale = largest, scaleRows[3] = {largest, largest, largest};
  // Zoomed bars are measured against the input's maxima, so output counts may exceed the scale.
  // For the RGB sum the three maxima are added, though they may lie in different bins.
  if (zoom) {
    const int64_t r = GetInputHistogramMaximum(2), g = GetInputHistogramMaximum(3), b = GetInputHistogramMaximum(4);
    if (mode == kViewRgb) scale = r + g + b;
    else if (mode == kViewColors) scale = std::max({r, g, b});
    else scale = GetInputHistogramMaximum(view.row);
  }
  for (int64_t& s : scaleRows) s = scale;
  // The scale is a divisor below.
  scale = std::max<int64_t>(scale, 1);

  if (!BeginCanvasOnControl(control)) return 0;
  const int32_t tab = GetControlTab(control, 0);
  // COLORREF(-1) means that the tab sets no colour of its own; the dialog's is used then.
  COLORREF background = tab >= 0 ? GetControlBackColor(tab) : COLORREF(-1);
  if (background == COLORREF(-1)) background = GetDialogColor();
  FillCanvasRect(0, 0, GetControlPixelRect(control, 2), GetControlPixelRect(control, 3), background);

  int32_t previous[3] = {0, 0, 0};
  const bool themes = AreThemesActive() != 0;
  for (int32_t x = 0; x < W; ++x) {
    const int32_t b = std::min(int32_t(x * f), 255);
    // The axis goes first, so that bars, which start at row Hb, paint over its upper line.
    SetCanvasPixel(x, Hb, 0x888888);
    SetCanvasPixel(x, Hb + 1, 0xFFFFFF);
    int32_t heights[3] = {0, 0, 0};
    const int32_t channels = mode == kViewColors ? 3 : 1;
    for (int32_t c = 0; c < channels; ++c) {
      const int64_t count = mode == kViewRgb ? sums[size_t(b)] : H(slot, b, mode == kViewColors ? 2 + c : view.row);
      // With Hb = 100 and a scale of 1000, a count of 500 gives 50 pixels. The cap of four canvas
      // heights bounds the pixel loops when a zoomed count far exceeds the scale.
      heights[c] = int32_t(std::min<int64_t>(count * Hb / (mode == kViewColors ? std::max<int64_t>(scaleRows[c], 1) : scale),
                                             int64_t(Hb) * 4));
    }
    auto colourOf = [&](int32_t c) { return mode == kViewColors ? kChannelColours[c] : view.bar; };
    switch (style) {
      case kStyleDot:
        for (int32_t c = 0; c < channels; ++c) SetCanvasPixel(x, Hb - heights[c], colourOf(c));
        break;
      case kStyleLine:
        for (int32_t c = 0; c < channels; ++c) {
          // Each column joins the last height to the new one. Falling from 10 to 4 paints Hb - 10
          // to Hb - 4; rising from 4 to 10 stops at Hb - 9, and the next column starts at Hb - 10.
          const int32_t p = previous[c], h = heights[c];
          if (p >= h) {
            for (int32_t y = Hb - p; y <= Hb - h; ++y) SetCanvasPixel(x, y, colourOf(c));
          } else {
            for (int32_t y = Hb - p; y >= Hb - h + 1; --y) SetCanvasPixel(x, y, colourOf(c));
          }
          previous[c] = h;
        }
        break;
      case kStyleGradient:
      case kStyleFilled:
      // An unknown style is drawn as filled.
      default: {
        const bool filled = style != kStyleGradient;
        if (mode == kViewColors) {
          const int32_t top = std::max({heights[0], heights[1], heights[2]});
          // Overlapping channels mix as light. Filled heights of 30, 20 and 10 give ten white rows
          // at the bottom, then ten yellow, then ten red.
          for (int32_t y = Hb; y >= Hb - top + 1; --y) {
            int32_t r = 0, g = 0, bl = 0;
            const int32_t level = filled ? 255 : b;
            if (Hb - y < heights[0]) r = level;
            if (Hb - y < heights[1]) g = level;
            if (Hb - y < heights[2]) bl = level;
            COLORREF c = PackRgb(r, g, bl);
            if (filled && c == 0xFFFFFF && themes) c = 0xD2D2D2;
            SetCanvasPixel(x, y, c);
          }
        } else {
          for (int32_t y = Hb; y >= Hb - heights[0] + 1; --y) {
            // Hue has no single bar colour, so even its filled style takes the colour from the
            // bin.
            const COLORREF c = (!filled || mode == kViewHue) ? GradientColour(mode, b, y, filled) : view.bar;
            SetCanvasPixel(x, y, c);
          }
        }
        break;
      }
    }
  }
  // The marks stand at bins 85 and 170, the ends of the midtones, dashed two pixels white and two
  // black. Hue has no tone ranges and gets none.
  if (mode != kViewHue) {
    for (const int32_t x : {int32_t(85 * W / 256), int32_t(170 * W / 256)})
      for (int32_t y = Hb; y >= 1; --y) SetCanvasPixel(x, y, (y & 3) >= 2 ? 0xFFFFFF : 0x000000);
  }
  EndCanvas(control);

  if (meanControl == -1 && percentControl == -1) return 1;
  // The formats come from the language table: used only when their conversions fit.
  const char* percentFormat =
      GetCheckedFormat(textSlot, percentRow, "ddd", "Shadows: %d%%   Midtones: %d%%   Highlights: %d%%");
  const char* meanFormat = GetCheckedFormat(textSlot, meanRow, "dd", "Peak: %d   Mean: %d");
  if (mode == kViewColors) {
    int32_t bestRow = 2;
    for (int32_t row = 2; row <= 4; ++row) {
      for (int32_t i = 0; i < 3; ++i) ranges[i] += H(slot, kHistColShadows + i, row);
      mean += H(slot, kHistColMean, row);
      // On a tie the later row wins, so blue goes before green and green before red; the peak
      // shown is that row's.
      if (H(slot, kHistColLargest, row) >= H(slot, kHistColLargest, bestRow)) bestRow = row;
    }
    for (int64_t& r : ranges) r /= 3;
    mean /= 3;
    peak = H(slot, kHistColPeak, bestRow);
  } else if (mode != kViewRgb) {
    peak = H(slot, kHistColPeak, view.row);
    mean = H(slot, kHistColMean, view.row);
    // Relies on the shadows, midtones and highlights columns being adjacent in this order.
    for (int32_t i = 0; i < 3; ++i) ranges[i] = H(slot, kHistColShadows + i, view.row);
  }
  if (percentControl >= 0) {
    // The shares are truncated and may not add up to 100: three equal ranges show 33 each. With a
    // total of zero the text stays as it was.
    const int64_t total = ranges[0] + ranges[1] + ranges[2];
    if (mode == kViewHue) SetControlText(percentControl, "");
    else if (total > 0 && percentFormat)
      SetControlTextF(percentControl, percentFormat, int32_t(ranges[0] * 100 / total), int32_t(ranges[1] * 100 / total),
                      int32_t(ranges[2] * 100 / total));
  }
  if (meanControl >= 0 && meanFormat) SetControlTextF(meanControl, meanFormat, int32_t(peak), int32_t(mean));
  return 1;
}
