// Auto Sample: the noise of a uniform patch (drawn with the sample tool or
// found by a search of 64 x 64 cells) sets the Luminance and Color Denoise
// controls. The analysis runs the product's own passes on the patch with
// rising settings and keeps, per control, the last setting that still
// lowered the remaining noise markedly.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/engine/HushgrainEngine.h"
#include "framework/Arrays.h"
#include "framework/canvas/Canvas.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/Language.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Two stages meet in gHushgrain.sampleArea. The scans split the image or the preview into cells,
// store noise, brightness and spread per cell in kHgCellStats, and let HushgrainFindSampleRect
// turn the quietest usable cells into an area. HushgrainAutoSample then reads that area with a
// border, measures it, runs the luminance and colour searches and shows a verdict.
// HushgrainNextSample works on the statistics a scan left behind, so it needs kHgCellStats still
// allocated and gLastThreshold from the search before it. The work arrays are shared by number, so
// these functions must not overlap.
constexpr int32_t kCell = 64;
constexpr int32_t kDarkLimit = 64, kBrightLimit = 191;
constexpr double kSpreadFactor = 1.1, kMaxCellNoise = 512.0, kNoiseBand = 1.3;
constexpr int32_t kBorder = 40, kLargestArea = 256;
constexpr COLORREF kRed = 255, kBlack = 0;

// Set by the scans and by HushgrainNextSample: the noise level T of the latest rectangle search,
// from which the next one climbs.
double gLastThreshold = 0.0;
// Stays -1, like the brightness below, until an analysis has read its sample; a call that returns
// earlier leaves the previous values in place.
double gLastNoise = -1.0;
int32_t gLastBrightness = -1;

int32_t V(int32_t ctl) { return gContext.valueCache[ctl]; }
// A zoom below 1 counts as 1, because the result is used as a multiplier for coordinates.
int32_t Reduction() { return std::max(1, gContext.zoom); }

// Divisor brings a sample to the 8-bit scale, on which all noise and brightness limits here are
// written. Offset is neutral chroma on the sample's own scale: 16384 / 128 = 128, so both depths
// share the same centre after division.
struct Facts {
  int32_t bytes, divisor, offset;
  bool grey;
};
Facts ImageFacts() {
  const int32_t mode = gContext.imageMode;
  const bool sixteen = mode > 9;
  return {sixteen ? 2 : 1, sixteen ? 128 : 1, sixteen ? 16384 : 128, mode == 1 || mode == 10};
}

// The weights sum to 1000, so equal channels keep their value: 100, 100, 100 gives 100. In the two
// chroma formulas the weights cancel to 0, so a neutral pixel gives exactly the offset.
int32_t GreyOf(int32_t r, int32_t g, int32_t b) { return (299 * r + 587 * g + 114 * b) / 1000; }
int32_t CbOf(int32_t r, int32_t g, int32_t b, int32_t offset) { return (500 * b - 331 * g - 169 * r) / 1000 + offset; }
int32_t CrOf(int32_t r, int32_t g, int32_t b, int32_t offset) { return (500 * r - 419 * g - 81 * b) / 1000 + offset; }

// Where the pixels of a rectangle come from: the preview's input as it is, or
// a fetch. Sample (i, j) is the image pixel (left + i x rate, top + j x rate).
struct Source {
  int32_t left = 0, top = 0, rate = 1;
  bool fromPreview = false;  // left, top in pass pixels of the preview
  bool fetched = false;
};

int32_t Read(const Source& s, int32_t i, int32_t j, int32_t plane) {
  if (s.fromPreview) return HushgrainGetInputSample(s.left + i, s.top + j, plane);
#if VM_PLUGIN_BUILD
  // A fetched rectangle is addressed from its own corner and already reduced by the host, so
  // neither the position nor the rate is applied again.
  return HushgrainGetInputSample(i, j, plane);
#else
  // The program's fetch is the whole image at full size.
  return HushgrainGetInputSample(s.left + i * s.rate, s.top + j * s.rate, plane);
#endif
}

// Fetches host rectangle [l, r) x [t, b) at the rate; false when the host cannot.
bool Fetch(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rate, Source* s) {
  *s = Source{l, t, rate, false, false};
#if VM_PLUGIN_BUILD
  if (!requestRect(l, t, r, b, rate)) return false;
#else
  // The rate is not passed on here; Read multiplies the index by s.rate instead, so a reduced scan
  // picks every second pixel of the full-size image at rate 2.
  if (!requestRect(l, t, r, b, 1)) return false;
#endif
  s->fetched = true;
  return true;
}

void Release(const Source& s) {
  // A preview source never replaced the pixel access, so there is nothing to put back for it.
  if (s.fetched) SetPixelAccessFromHost();
}

// The three planes a sample pixel gives: grey, Cb, Cr.
void PixelValues(const Source& s, const Facts& f, int32_t i, int32_t j, int32_t out[3]) {
  if (f.grey) {
    // A grey image has one plane to read; its chroma is filled with the neutral value so that
    // callers can index all three outputs.
    out[0] = Read(s, i, j, 0), out[1] = out[2] = f.offset;
    return;
  }
  const int32_t r = Read(s, i, j, 0), g = Read(s, i, j, 1), b = Read(s, i, j, 2);
  out[0] = GreyOf(r, g, b), out[1] = CbOf(r, g, b, f.offset), out[2] = CrOf(r, g, b, f.offset);
}

struct CellStats {
  double noise, spread;
  int32_t brightness;
};

// One cell of array `array` at (cx, cy) of kCell x kCell samples; neighbours clamp into the array.
CellStats MeasureCell(int32_t array, int32_t cx, int32_t cy, int32_t d) {
  // Static keeps 32 KB off the stack, but makes the function unfit for concurrent calls.
  static double n[kCell * kCell];
  double total = 0.0;
  int64_t sum = 0;
  for (int32_t y = 0; y < kCell; ++y)
    for (int32_t x = 0; x < kCell; ++x) {
      const int32_t p = HushgrainGetArrayInt(array, cx + x, cy + y, 0) / d;
      int32_t s = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if (!dx && !dy) continue;
          const int32_t q = HushgrainGetArrayInt(array, cx + x + dx, cy + y + dy, 0) / d;
          s += (p - q) * (p - q);
        }
      // The mean squared difference from the eight neighbours. A pixel that differs from each of
      // them by 4 gives 8 x 16 x 0.125 = 16.
      n[y * kCell + x] = s * 0.125;
      total += n[y * kCell + x];
      sum += p;
    }
  CellStats c;
  c.noise = total / (kCell * kCell);
  c.brightness = int32_t(sum / (kCell * kCell));
  double v = 0.0;
  for (double e : n) v += (c.noise - e) * (c.noise - e);
  // The standard deviation of the per-pixel values, which tells even noise from detail. If one
  // pixel in 100 gives 1000 and the rest 0, the noise is 10 but the spread about 99, far over the
  // limit of 1.1 x 10.
  c.spread = std::sqrt(v / (kCell * kCell));
  return c;
}

// Decides which cells may set the lowest noise of a scan. Brightness must be 65 to 190, and noise
// must exceed 1.0, so clipped or perfectly flat areas do not become the reference level.
bool Usable(const CellStats& c) {
  return c.brightness > kDarkLimit && c.brightness < kBrightLimit && c.noise > 1.0 && c.noise < kMaxCellNoise &&
         c.spread < kSpreadFactor * c.noise;
}

// The plane order is noise, brightness, spread. CellAt reads it back by the same numbers, although
// its struct lists spread before brightness, so both must change together.
void StoreCell(int32_t col, int32_t row, const CellStats& c) {
  HushgrainSetArrayFloat(kHgCellStats, col, row, 0, c.noise);
  HushgrainSetArrayFloat(kHgCellStats, col, row, 1, double(c.brightness));
  HushgrainSetArrayFloat(kHgCellStats, col, row, 2, c.spread);
}

HCURSOR WaitCursor() {
  HCURSOR saved = GetCursor();
  SetCursorIfForeground(LoadCursorA(nullptr, IDC_WAIT));
  return saved;
}

// The band the seeds and the rectangles of one search take from the cell statistics.
struct Cell {
  double noise, spread;
  int32_t brightness;
};
Cell CellAt(int32_t array, int32_t x, int32_t y) {
  return {HushgrainGetArrayFloat(array, x, y, 0), HushgrainGetArrayFloat(array, x, y, 2),
          int32_t(HushgrainGetArrayFloat(array, x, y, 1))};
}
// The brightness and evenness part of Usable without its noise limits; callers add the noise range
// they need.
bool Even(const Cell& c) {
  return c.brightness > kDarkLimit && c.brightness < kBrightLimit && c.spread < kSpreadFactor * c.noise;
}

// ---- the analysis --------------------------------------------------------------------

struct Sample {
  int32_t x0, y0, x1, y1, w, h;  // host image pixels, x1 and y1 exclusive
};

// Arrays a (and b) of (w + 80) x (h + 80) with the planes of the sample and its border.
bool ReadSample(const Sample& s, const Facts& f, int32_t planeA, int32_t arrayA, int32_t planeB, int32_t arrayB) {
  const int32_t W = s.w + 2 * kBorder, H = s.h + 2 * kBorder;
  if (!AllocArray(arrayA, W, H, 1, f.bytes)) return false;
  if (arrayB >= 0 && !AllocArray(arrayB, W, H, 1, f.bytes)) return false;
  const VRect filter = GetFilterRect();
  const FilterContext& c = gContext;
  // Filter-relative: the preview's pass pixels at reduction 1.
  const int32_t rx0 = s.x0 - filter.left, ry0 = s.y0 - filter.top, rx1 = s.x1 - filter.left, ry1 = s.y1 - filter.top;
  Source src;
  // At reduction 1 preview pixels equal image pixels, so a sample lying wholly inside the rendered
  // part is read without a host fetch. At other reductions the preview's noise would be that of a
  // reduced image.
  if (Reduction() == 1 && rx0 >= c.renderLeft && ry0 >= c.renderTop && rx1 <= c.renderRight && ry1 <= c.renderBottom) {
    src = Source{rx0 - kBorder, ry0 - kBorder, 1, true, false};
  } else {
    // The fetch stays inside the filter rectangle; the border repeats the edge pixels.
    const int32_t l = std::max(filter.left, s.x0 - kBorder), t = std::max(filter.top, s.y0 - kBorder);
    const int32_t r = std::min(filter.right, s.x1 + kBorder), b = std::min(filter.bottom, s.y1 + kBorder);
    if (!Fetch(l, t, r, b, 1, &src)) return false;
#if !VM_PLUGIN_BUILD
    src.left -= filter.left, src.top -= filter.top;
#endif
    // The offset from array index to fetched index, negative where the border was cut. With x0 =
    // 10 and the filter starting at 0, l is 0 and dx is -30: indices 0 to 30 repeat column 0, and
    // index 40 lands on column 10, the sample's first.
    const int32_t dx = (s.x0 - kBorder) - l, dy = (s.y0 - kBorder) - t;
    const int32_t maxI = r - l - 1, maxJ = b - t - 1;
    int32_t v[3];
    for (int32_t j = 0; j < H; ++j)
      for (int32_t i = 0; i < W; ++i) {
        PixelValues(src, f, std::clamp(i + dx, 0, maxI), std::clamp(j + dy, 0, maxJ), v);
        SetArrayValue(arrayA, i, j, 0, v[planeA]);
        if (arrayB >= 0) SetArrayValue(arrayB, i, j, 0, v[planeB]);
      }
    Release(src);
    return true;
  }
  int32_t v[3];
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) {
      PixelValues(src, f, i, j, v);
      SetArrayValue(arrayA, i, j, 0, v[planeA]);
      if (arrayB >= 0) SetArrayValue(arrayB, i, j, 0, v[planeB]);
    }
  return true;
}

void ShowVerdict(const char* verdict, COLORREF colour, double noise, int32_t brightness) {
  char text[2048];
  const char* format = HushgrainShortText(45);
  // The format comes from the language texts, so its placeholders are checked against string,
  // double and integer before use. Otherwise, or in another mode, the plain verdict is shown.
  if (V(kHgMode) == 1 && FormatFitsArguments(format, "sfd"))
    std::snprintf(text, sizeof text, format, verdict, noise, brightness);
  else
    std::snprintf(text, sizeof text, "%s", verdict);
  if (V(kHgInfoTab) != 0) {
    const int32_t old = SetControlValue(kHgInfoTab, 0);
    FireEvent(kHgInfoTab, EventChange, old);
  }
  SetControlTextColor(kHgHelpText, colour);
  SetControlText(kHgHelpText, text);
  RedrawControl(kHgHelpUpdates, 0);
}

// Runs one denoise trial. It copies the unfiltered plane afresh each time, so trials do not build
// on each other, and measures with the border as margin, which leaves exactly the w x h sample.
struct LumSearch {
  int32_t w, h, bytes;
  int32_t progress = 0;
  double Run(int32_t strength, int32_t search, int32_t patch) {
    CopyArray(kHgSampleGrey, kHgSampleFiltered);
    HushgrainNlMeansThreads(GetArrayPointer(kHgSampleFiltered), w, h, bytes, strength, search, patch, nullptr, kBorder, 0, 0);
    return HushgrainMeasureNoise(kHgSampleFiltered, kBorder);
  }
};

// Tunes one control at a time: strength, search size, patch size, then strength again with the two
// sizes found. Each later phase reads earlier results through V, so it relies on SetControlValue
// having updated the value cache.
void LuminanceSearch(const Sample& s, const Facts& f, int32_t* progress) {
  LumSearch L{s.w, s.h, f.bytes};
  bool stopped[5] = {false, false, false, false, false};
  for (int32_t phase = 1; phase <= 4; ++phase) {
    double previous = 0.0;
    for (int32_t k = 1; k <= 8; ++k) {
      int32_t hs = 0, R = 0, r = 0;
      switch (phase) {
        case 1: hs = 5 * k, R = 2, r = 1; break;
        case 2: hs = V(1), R = k + 1, r = 1; break;
        case 3: hs = V(1), R = V(2), r = k; break;
        default: hs = 5 * k, R = V(2), r = V(3); break;
      }
      const double n = L.Run(hs, R, r);
      // A step must bring the noise to 90% of the previous step or less to count. With 20, 15, 14
      // in phase 1, 15 passes (limit 18) but 14 does not (limit 13.5), so the strength goes back
      // from 15 to 10. The first step has nothing to compare with.
      if (k >= 2 && n > previous * 90 / 100) {
        stopped[phase] = true;
        if (phase == 1 || phase == 4) SetControlValue(1, hs - 5);
        if (phase == 2) SetControlValue(2, R - 1);
        if (phase == 3) SetControlValue(3, r - 1);
        break;
      }
      *progress = 8 * (phase - 1) + k;
      UpdateProgress(*progress, 40);
      previous = n;
    }
  }
  // A phase that never stopped was still improving at its last step, so its control gets the top
  // value tried: 9 = 8 + 1 for the search, 8 for the patch. Strength gets 40 only if neither of
  // its two phases stopped; otherwise the value stored last stands.
  if (!stopped[2]) SetControlValue(2, 9);
  if (!stopped[3]) SetControlValue(3, 8);
  if (!stopped[1] && !stopped[4]) SetControlValue(1, 40);
  // An intensity of 0 would hide the settings just found; any other value is the user's and is
  // kept.
  if (V(0) == 0) SetControlValue(0, 50);
  SetControlValue(kHgLumOn, 1);
}

// The colour noise after a trial pass. On 2-byte samples the integer division
// by 128 rounds a well filtered chroma plane to one value, which would read as
// "no colour noise" whatever the sample: there the quotient is kept exact.
double ChromaNoise(int32_t array, const Facts& f) {
  if (f.bytes == 1) return HushgrainMeasureNoise(array, kBorder);
  const int32_t width = GetArrayDim(array, 0), height = GetArrayDim(array, 1);
  if (width <= 2 * kBorder || height <= 2 * kBorder) return 0.0;
  double total = 0.0;
  for (int32_t y = kBorder; y < height - kBorder; ++y)
    for (int32_t x = kBorder; x < width - kBorder; ++x) {
      const double c = HushgrainGetArrayInt(array, x, y, 0) / 128.0;
      double s = 0.0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if (!dx && !dy) continue;
          const double q = HushgrainGetArrayInt(array, x + dx, y + dy, 0) / 128.0;
          s += (c - q) * (c - q);
        }
      total += s * 0.125;
    }
  return total / (double(height - 2 * kBorder) * double(width - 2 * kBorder));
}

// False when the sample is too small for the colour measure.
bool ColourSearch(const Sample& s, const Facts& f, int32_t* progress) {
  // The outputs have the size of the sample without border, unlike the sources, which carry 40
  // pixels on each side for the filter to read.
  if (!AllocArray(kHgSampleFiltered, s.w, s.h, 1, f.bytes) || !AllocArray(kHgSampleCrFiltered, s.w, s.h, 1, f.bytes))
    return false;
  // Control 12 carries the threshold from phase 1 to phase 2, so its old value is kept for the
  // failure path.
  const int32_t kept12 = V(12);
  bool failed = false, stopped[3] = {false, false, false};
  for (int32_t phase = 1; phase <= 2; ++phase) {
    double prevCb = 0.0, prevCr = 0.0;
    const double ratio = phase == 1 ? 0.90 : 0.85;
    for (int32_t k = 1; k <= 4; ++k) {
      // Phase 1 tries thresholds 5 to 20 at radius 8; phase 2 tries radii 4 to 16 at the threshold
      // now in control 12.
      const int32_t threshold = phase == 1 ? 5 * k : V(12), radius = phase == 1 ? 8 : 4 * k;
      HushgrainSigmaMeanThreads(GetArrayPointer(kHgSampleGrey), GetArrayPointer(kHgSampleFiltered), s.w, s.h, f.bytes,
                                radius, threshold, kBorder);
      HushgrainSigmaMeanThreads(GetArrayPointer(kHgSampleCr), GetArrayPointer(kHgSampleCrFiltered), s.w, s.h, f.bytes,
                                radius, threshold, kBorder);
      // The measure leaves out another 40 pixels on each side of an output that has no border, so
      // a sample of 80 pixels or less in either direction gives 0.0 and ends in failure below.
      const double cb = ChromaNoise(kHgSampleFiltered, f);
      const double cr = ChromaNoise(kHgSampleCrFiltered, f);
      if (cb < 0.0001 || cr < 0.0001) {
        failed = true;
        break;
      }
      // One channel that stops improving ends the phase, even if the other still gains. Phase 2
      // asks for more, a drop to 85%.
      if (k >= 2 && (cb > ratio * prevCb || cr > ratio * prevCr)) {
        stopped[phase] = true;
        if (phase == 1) SetControlValue(12, threshold - 5);
        else SetControlValue(kHgColRadius, radius - 4);
        break;
      }
      UpdateProgress(++*progress, 40);
      prevCb = cb, prevCr = cr;
    }
  }
  if (failed) {
    SetControlValue(12, kept12);
    return false;
  }
  if (!stopped[1]) SetControlValue(12, 20);
  if (!stopped[2]) SetControlValue(kHgColRadius, 16);
  SetControlValue(kHgColIntensity, 100);
  SetControlValue(kHgColOn, 1);
  return true;
}

}  // namespace

double HushgrainLastSampleNoise() { return gLastNoise; }
int32_t HushgrainLastSampleBrightness() { return gLastBrightness; }

// Returns the mean squared neighbour difference inside the margin, on the 8-bit scale for both
// depths. A null array or one with nothing left inside the margin also gives 0.0, so a caller
// cannot tell that from a noiseless plane.
double HushgrainMeasureNoise(int32_t array, int32_t margin) {
  if (!GetArrayPointer(array)) return 0.0;
  const int32_t width = GetArrayDim(array, 0), height = GetArrayDim(array, 1);
  if (width <= 2 * margin || height <= 2 * margin) return 0.0;
  const int32_t d = GetArrayDim(array, 3) == 2 ? 128 : 1;
  double total = 0.0;
  for (int32_t y = margin; y < height - margin; ++y)
    for (int32_t x = margin; x < width - margin; ++x) {
      const int32_t c = HushgrainGetArrayInt(array, x, y, 0) / d;
      int32_t s = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if (!dx && !dy) continue;
          const int32_t q = HushgrainGetArrayInt(array, x + dx, y + dy, 0) / d;
          s += (c - q) * (c - q);
        }
      total += s * 0.125;
    }
  return total / (double(height - 2 * margin) * double(width - 2 * margin));
}

int32_t HushgrainAutoSample(int32_t previewSearch) {
  const Facts f = ImageFacts();
  const HgRect& a = gHushgrain.sampleArea;
  // Four times -1 is the mark for no area chosen.
  if (a.x0 == -1 && a.y0 == -1 && a.x1 == -1 && a.y1 == -1) return 0;
  const VRect filter = GetFilterRect();
  // The stored area is relative to the filter rectangle; from here on the sample is in host image
  // pixels.
  Sample s{a.x0 + filter.left, a.y0 + filter.top, a.x1 + filter.left, a.y1 + filter.top, 0, 0};
  s.x0 = std::max(s.x0, 0), s.y0 = std::max(s.y0, 0);
  s.x1 = std::min(s.x1, filter.right - 1), s.y1 = std::min(s.y1, filter.bottom - 1);
  s.w = s.x1 - s.x0, s.h = s.y1 - s.y0;
  if (s.w <= 0 || s.h <= 0) return 0;
  HCURSOR saved = WaitCursor();

  if (!ReadSample(s, f, 0, kHgSampleGrey, 0, -1)) {
    FreeArray(kHgSampleGrey);
    SetCursor(saved);
    return 0;
  }
  // The sum is 64-bit because a drawn area has no size limit here: 5000 x 5000 pixels at 255
  // already exceed 32 bits.
  int64_t sum = 0;
  for (int32_t y = 0; y < s.h; ++y)
    for (int32_t x = 0; x < s.w; ++x) sum += HushgrainGetArrayInt(kHgSampleGrey, x + kBorder, y + kBorder, 0) / f.divisor;
  const int32_t brightness = int32_t(sum / (int64_t(s.w) * s.h));
  const double noise = HushgrainMeasureNoise(kHgSampleGrey, kBorder);
  gLastNoise = noise, gLastBrightness = brightness;

  // The texts come in pairs, the second for an area found by the search in the preview; 281, the
  // good result, has one form.
  const int32_t second = previewSearch ? 1 : 0;
  int32_t verdict = 281;
  bool noiseless = false;
  // The first match wins, so noise outranks brightness: a dark patch with noise 200 gets the 273
  // pair, not 277. The searches below run whatever the verdict.
  if (noise > 386.0) verdict = 271 + second;
  else if (noise > 128.0) verdict = 273 + second;
  else if (noise < 2.0) verdict = 275 + second, noiseless = true;
  else if (brightness < 64) verdict = 277 + second;
  else if (brightness > 191) verdict = 279 + second;
  COLORREF colour = verdict == 281 ? kBlack : kRed;

  int32_t progress = 0;
  LuminanceSearch(s, f, &progress);
  if (!f.grey) {
    // This reuses kHgSampleGrey for Cb, so brightness, noise and the luminance search must be
    // finished before it.
    if (!ReadSample(s, f, 1, kHgSampleGrey, 2, kHgSampleCr) || !ColourSearch(s, f, &progress)) {
      // A noiseless sample keeps its own verdict, since missing colour noise is then no separate
      // news.
      if (!noiseless) verdict = 282 + second, colour = kRed;
    }
  }
  ShowVerdict(HushgrainLongText(verdict), colour, noise, brightness);
  SetCursor(saved);
  PumpMessages();
  FreeArray(kHgSampleGrey);
  FreeArray(kHgSampleFiltered);
  UpdateProgress(0, 0);
  return 1;
}

// Returns 0 when nothing was found or a step failed, 1 when the sample area was set, and 2 when
// the user cancelled. Rates other than 1 and 2 are clamped.
int32_t HushgrainScanImageCells(int32_t rate) {
  const int32_t s = std::clamp(rate, 1, 2);
  const Facts f = ImageFacts();
  const VRect filter = GetFilterRect();
  const int32_t fw = (filter.right - filter.left) / s, fh = (filter.bottom - filter.top) / s;
  // The rows are counted on a height shortened by 40: a reduced height of 660 gives 9 rows, not
  // 10. A remainder narrower than a cell is left out on both axes.
  const int32_t cols = fw / kCell, rows = (fh - kBorder) / kCell;
  if (cols < 1 || rows < 1) return 0;
  HCURSOR saved = WaitCursor();
  // One strip of 64 rows is held at a time, so memory grows with the width and not with the whole
  // image. The statistics are 8-byte floats, three per cell.
  if (!AllocArray(kHgSampleGrey, fw, kCell, 1, f.bytes) || !AllocArray(kHgCellStats, cols, rows, 3, 8)) {
    FreeArray(kHgSampleGrey), FreeArray(kHgCellStats);
    SetCursor(saved);
    return 0;
  }
  double lowest = -1.0;
  bool fetchFailed = false;
  for (int32_t k = 0; k < rows; ++k) {
    // A non-zero result means cancel; everything acquired so far must be released here, including
    // the pixel access and the cursor.
    if (UpdateProgress(k, rows) != 0) {
      UpdateProgress(0, 0);
      RedrawControl(kHgTimingText, 0);
      FreeArray(kHgSampleGrey), FreeArray(kHgCellStats);
      SetPixelAccessFromHost();
      SetCursor(saved);
      return 2;
    }
    Source src;
    const int32_t top = filter.top + kCell * k * s;
    if (!Fetch(filter.left, top, filter.right, top + kCell * s, s, &src)) {
      fetchFailed = true;
      break;
    }
#if !VM_PLUGIN_BUILD
    src.left -= filter.left, src.top -= filter.top;
#endif
    int32_t v[3];
    for (int32_t j = 0; j < kCell; ++j)
      for (int32_t i = 0; i < fw; ++i) {
        PixelValues(src, Facts{f.bytes, f.divisor, f.offset, f.grey}, i, j, v);
        SetArrayValue(kHgSampleGrey, i, j, 0, v[0]);
      }
#if !VM_PLUGIN_BUILD
    // The program's fetch keeps the state it replaced: each one is given back before the next.
    Release(src);
#endif
    for (int32_t col = 0; col < cols; ++col) {
      // The strip is the whole array, so neighbours above its first and below its last row clamp
      // to that row instead of reaching the adjacent strip.
      const CellStats c = MeasureCell(kHgSampleGrey, col * kCell, 0, f.divisor);
      StoreCell(col, k, c);
      if (Usable(c) && (lowest < 0 || c.noise < lowest)) lowest = c.noise;
    }
  }
  FreeArray(kHgSampleGrey);
  UpdateProgress(0, 0);
  SetPixelAccessFromHost();
  SetCursor(saved);
  if (fetchFailed || lowest < 0) {
    FreeArray(kHgCellStats);
    return 0;
  }
  // On this path kHgCellStats is not freed, even if no rectangle is found, because
  // HushgrainNextSample continues from it.
  const int32_t found = HushgrainFindSampleRect(kHgCellStats, cols, rows, lowest, 1, s);
  gLastThreshold = lowest;
  return found;
}

// Works like the image scan, but on pixels the preview already holds, so it needs no fetch and has
// no cancel path. Cells are counted from the corner of the rendered part and measured in the
// reduced image.
int32_t HushgrainScanPreviewCells() {
  const FilterContext& c = gContext;
  const Facts f = ImageFacts();
  const int32_t w = c.renderRight - c.renderLeft, h = c.renderBottom - c.renderTop;
  const int32_t cols = w / kCell, rows = h / kCell;
  if (cols < 1 || rows < 1) return 0;
  if (!AllocArray(kHgSampleGrey, w, h, 1, f.bytes) || !AllocArray(kHgCellStats, cols, rows, 3, 8)) {
    FreeArray(kHgSampleGrey), FreeArray(kHgCellStats);
    return 0;
  }
  const Source src{c.renderLeft, c.renderTop, 1, true, false};
  int32_t v[3];
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      PixelValues(src, f, i, j, v);
      SetArrayValue(kHgSampleGrey, i, j, 0, v[0]);
    }
  double lowest = -1.0;
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t col = 0; col < cols; ++col) {
      const CellStats cs = MeasureCell(kHgSampleGrey, col * kCell, row * kCell, f.divisor);
      StoreCell(col, row, cs);
      if (Usable(cs) && (lowest < 0 || cs.noise < lowest)) lowest = cs.noise;
    }
  FreeArray(kHgSampleGrey);
  if (lowest < 0) {
    FreeArray(kHgCellStats);
    return 0;
  }
  // 0 marks cells relative to the rendered part, and the reduction takes them back to full-size
  // pixels.
  const int32_t found = HushgrainFindSampleRect(kHgCellStats, cols, rows, lowest, 0, Reduction());
  gLastThreshold = lowest;
  return found;
}

// Tries rectangles of cells starting at each seed and writes the best to gHushgrain.sampleArea;
// returns 0 and leaves the area alone if none qualifies. Seeds lie from T up to 1.3 x T, but the
// other cells may be quieter: with T = 10, seeds are 10 to below 13 and members 1 to 13.
int32_t HushgrainFindSampleRect(int32_t array, int32_t cols, int32_t rows, double T, int32_t relative, int32_t scale) {
  if (!GetArrayPointer(array) || cols < 1 || rows < 1) return 0;
  const double top = kNoiseBand * T;
  // A rectangle of cells whose every cell lies in the band; its mean noise.
  auto good = [&](int32_t x, int32_t y, int32_t w, int32_t h, double* mean) {
    // The growing loops run their body once before testing the grid edge, so a size may reach past
    // it; this check keeps CellAt inside the statistics.
    if (x + w > cols || y + h > rows) return false;
    double sum = 0.0;
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i) {
        const Cell c = CellAt(array, i, j);
        if (!(c.noise >= 1.0 && c.noise <= top && Even(c))) return false;
        sum += c.noise;
      }
    *mean = sum / (w * h);
    return true;
  };
  int32_t bestArea = 0, bx = 0, by = 0, bw = 0, bh = 0;
  double bestMean = 255.0;
  auto consider = [&](int32_t x, int32_t y, int32_t w, int32_t h, double mean) {
    const int32_t area = w * h;
    // A larger area always wins; among equal areas the lower mean noise does, and on a full tie
    // the first one found stays.
    if (area > bestArea || (area == bestArea && mean < bestMean)) bestArea = area, bestMean = mean, bx = x, by = y, bw = w, bh = h;
  };
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < cols; ++x) {
      const Cell seed = CellAt(array, x, y);
      if (!(seed.noise >= T && seed.noise < top && Even(seed))) continue;
      double mean = 0.0;
      // Squares.
      int32_t w = 1, h = 1, lastW = 1, lastH = 1;
      bool ok = true;
      do {
        ok = good(x, y, w, h, &mean);
        if (ok) consider(x, y, w, h, mean);
        lastW = w, lastH = h;
        ++w, ++h;
      } while (ok && x + w < cols && y + h < rows);
      // Wider, from the last square.
      const int32_t squareW = lastW, squareH = lastH;
      w = squareW + 1, h = squareH;
      int32_t lastWide = w;
      ok = true;
      do {
        ok = good(x, y, w, h, &mean);
        if (ok) consider(x, y, w, h, mean);
        lastWide = w;
        ++w;
      } while (ok && x + w < cols && y + h < rows);
      // Taller, as wide as the last rectangle of the wider phase.
      w = lastWide, h = squareH;
      ok = true;
      do {
        ok = good(x, y, w, h, &mean);
        if (ok) consider(x, y, w, h, mean);
        ++h;
      } while (ok && x + w < cols && y + h < rows);
    }
  if (bestArea == 0) return 0;
  int32_t x0 = kCell * bx, y0 = kCell * by;
  // The rendered part's corner is in reduced pixels like the cells, so it must be added before
  // scaling.
  if (relative != 1) x0 += gContext.renderLeft, y0 += gContext.renderTop;
  int32_t x1 = x0 + kCell * bw, y1 = y0 + kCell * bh;
  if (scale > 1) x0 *= scale, y0 *= scale, x1 *= scale, y1 *= scale;
  // Cut after scaling, so the limit is in full-size pixels: 5 cells from column 2 at scale 1 span
  // 128 to 448 and become 128 to 384. At scale 2 the limit is reached by 2 cells.
  if (x1 - x0 > kLargestArea) x1 = x0 + kLargestArea;
  if (y1 - y0 > kLargestArea) y1 = y0 + kLargestArea;
  gHushgrain.sampleArea = HgRect{x0, y0, x1, y1};
  return 1;
}

int32_t HushgrainNextSample() {
  if (!GetArrayPointer(kHgCellStats)) return 0;
  // Starts above the band already searched: after T = 10 the bound is 13, so of cells with 12, 14
  // and 20 the next T is 14.
  const double bound = gLastThreshold * (gLastThreshold > 256.0 ? 1.05 : 1.3);
  const int32_t cols = GetArrayDim(kHgCellStats, 0), rows = GetArrayDim(kHgCellStats, 1);
  double T = -1.0;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < cols; ++x) {
      const Cell c = CellAt(kHgCellStats, x, y);
      if (Even(c) && c.noise > 1.0 && c.noise < 255.0 && c.noise > bound && (T < 0 || c.noise < T)) T = c.noise;
    }
  if (T < 0) return 0;
  // Control 218 must still name the kind of scan that filled the statistics: it selects the scale
  // and, for 2, the preview's origin, and a mismatch would place the rectangle wrongly.
  const int32_t how = V(218);
  const int32_t scale = how == 0 ? 1 : how == 1 ? 2 : Reduction();
  const int32_t found = HushgrainFindSampleRect(kHgCellStats, cols, rows, T, how == 2 ? 0 : 1, scale);
  // Stored even when no rectangle was found, so a repeated call moves on to the next noise level.
  gLastThreshold = T;
  return found;
}
