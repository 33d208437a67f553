// Histograms of the rendered output, the input's tallest bars for the zoomed
// view, the luminance histogram of the whole source and the histogram-match
// table that reshapes an image's tones towards a target distribution.
#pragma once

#include <cstdint>

// The histogram array: 262 x 15 four-byte integers, element (column, row).
constexpr int32_t kHistogramColumns = 262;
constexpr int32_t kHistogramRows = 15;
// Rows.
enum : int32_t {
  kHistIntensity = 0, kHistLuminance, kHistRed, kHistGreen, kHistBlue, kHistHue, kHistSaturation,
  kHistLightness, kHistCyan, kHistMagenta, kHistYellow, kHistBlack, kHistWhite, kHistMaskInside, kHistMaskOutside
};
// Columns after the 256 bins.
enum : int32_t {
  kHistColLargest = 256, kHistColPeak = 257, kHistColMean = 258, kHistColShadows = 259, kHistColMidtones = 260,
  kHistColHighlights = 261
};

// Counts the thirteen histograms of the output in the render area into `slot`.
// zoom: refresh the input maxima first; noGaps: pass each pixel through YCbCr
// and back so that stretched levels show no empty bins. 1; 0 in the standalone
// build while no image is loaded (the array is left as it was).
int32_t ComputeHistograms(int32_t slot, int32_t zoom, int32_t noGaps);
// The input's largest count per row (at least 1), recomputed only when the
// zoom or the render area changed: 1 computed, 0 when the cached ones fit.
// `slot` is scratch, freed again.
int32_t ComputeInputHistogramMaxima(int32_t slot);
// The cached maximum of one row (1 before any computation or for a bad row).
int32_t GetInputHistogramMaximum(int32_t row);
// Forgets the cached input maxima (a new image).
void ResetInputHistogramMaxima();
// Rows 13 and 14 split the intensity by numbered array 0 (below 128 / the rest).
void SetHistogramMaskRows(int32_t on);

// The luminance of every pixel of the whole source: 32769 bins in 16-bit mode,
// else 256. With multi, counted on the render's threads (the same counts).
void ComputeLuminanceHistogram(int32_t slot, int32_t multi = 1);

// Target shapes of the match table.
enum : int32_t { kMatchNone = 0, kMatchFalling = 1, kMatchFlat = 2, kMatchValley = 3, kMatchHill = 4, kMatchRising = 5 };
// The mapping (M + 1 entries, 2-byte in 16-bit mode, else 1-byte, into
// outSlot) that moves the source's luminance distribution towards the target
// shape. A call that finds both slots empty first counts the source's
// luminance into histSlot and keeps its running sum; kMatchNone only does that.
// A source without counts gives the identity. 1. The count runs on the
// render's threads unless multi is 0 (ComputeLuminanceHistogram).
int32_t BuildHistogramMatchTable(int32_t histSlot, int32_t shape, int32_t outSlot, int32_t multi = 1);
// The same towards a table of 256 byte weights (null: no target).
int32_t BuildHistogramMatchTable(int32_t histSlot, const uint8_t* weights, int32_t outSlot, int32_t multi = 1);

// Views (modes) and styles of DrawHistogram.
enum : int32_t {
  kViewRgb = 0, kViewIntensity, kViewLuminosity, kViewRed, kViewGreen, kViewBlue, kViewHue, kViewSaturation,
  kViewLightness, kViewColors, kViewCyan, kViewMagenta, kViewYellow, kViewBlack, kViewWhite
};
enum : int32_t { kStyleFilled = 0, kStyleGradient = 1, kStyleLine = 2, kStyleDot = 3 };

// Draws one view of the histogram array on an owner-drawn control; with text
// controls (-1 none) writes the range percentages and the peak and mean with
// the format rows of the text array. 1 drawn; 0 when the array is empty or the
// view has no counts (the control keeps its last drawing).
int32_t DrawHistogram(int32_t slot, int32_t control, int32_t mode, int32_t style, int32_t meanControl,
                      int32_t percentControl, int32_t flag, int32_t textSlot, int32_t percentRow, int32_t meanRow,
                      int32_t zoom);
