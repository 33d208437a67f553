// The effect workers: they share the rows of the processed region and compose
// each from the source, the filtered planes, the sharpening planes and the
// strength map (HgComposePixel per pixel) into the host's output; in the dialog
// they also read the comparison strips' shifted columns and fill the other half
// of a split view with Multi.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/engine/HushgrainEngine.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/FilterContext.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace {

int32_t V(int32_t ctl) { return GetControlValue(ctl); }

// A 2-byte array of at least cols x rows, or null.
const uint16_t* Plane16(int32_t slot, int32_t cols, int32_t rows) {
  const auto* p = static_cast<const uint16_t*>(GetArrayPointer(slot));
  return p && gArrayXSize[slot] >= cols && gArrayYSize[slot] >= rows ? p : nullptr;
}

const int32_t kToneIntensity[4] = {34, 36, 38, 40};
const int32_t kColourIntensity[7] = {49, 51, 53, 55, 57, 59, 61};
const int32_t kToneThreshold[4] = {35, 37, 39, 41};
const int32_t kColourThreshold[7] = {50, 52, 54, 56, 58, 60, 62};

bool AnyNonZero(const int32_t* controls, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (V(controls[i]) != 0) return true;
  return false;
}

// The unprocessed half of a split view with Multi shows the unfiltered version of
// the part of the image that the processed half shows.
void FillSplitHalf(const FilterContext& c, int32_t split, int64_t index, int32_t step) {
  const int32_t x0 = c.renderLeft, x1 = c.renderRight, y0 = c.renderTop, y1 = c.renderBottom;
  const int32_t w = x1 - x0, h = y1 - y0;
  const int32_t hw = w / 2, hh = h / 2;
  // A half of no columns or rows has nothing to repeat.
  if ((split <= 3 && hw <= 0) || (split >= 4 && hh <= 0)) return;
  const bool grey = c.imageMode == 1 || c.imageMode == 10;
  const int32_t colour = grey ? 1 : 3;
  const bool alpha = c.filterCase == 3 || c.filterCase == 4 || c.filterCase == 5 || c.planes == colour + 1;
  const int32_t planes = colour + (alpha ? 1 : 0);
  for (int32_t y = y0 + int32_t(index); y < y1; y += step)
    for (int32_t x = x0; x < x1; ++x) {
      int32_t sx = x, sy = y;
      switch (split) {
        case 2:
          if (x >= x0 + hw) continue;
          sx = x0 + (x - x0) % hw + hw;
          break;
        case 3:
          if (x < x0 + hw) continue;
          sx = x0 + (x - x0) % hw;
          break;
        case 4:
          if (y >= y0 + hh) continue;
          sy = y0 + (y - y0) % hh + hh;
          break;
        default:
          if (y < y0 + hh) continue;
          sy = y0 + (y - y0) % hh;
          break;
      }
      for (int32_t p = 0; p < planes; ++p) c.accessors.setOutput(x, y, p, c.accessors.getInput(sx, sy, p));
    }
}

std::atomic<int32_t> gEffectNextRow{0};

}  // namespace

void HushgrainDealEffectRows() { gEffectNextRow.store(0); }

int32_t HushgrainEffectWorker(int64_t index) {
  const HushgrainModuleState& m = gHushgrain;
  const FilterContext& c = gContext;
  const bool grey = c.imageMode == 1 || c.imageMode == 10;
  const bool sixteen = c.imageMode > 9;
  const bool dialog = c.dialogShown != 0;
  const int32_t step = std::max(1, m.threadCount);
  const int32_t B = m.border, px0 = m.px0, py0 = m.py0;
  const int32_t w = m.px1 - m.px0, h = m.py1 - m.py0;
  const int32_t pw = w + 2 * B, ph = h + 2 * B;
  const int32_t split = dialog ? V(kHgSplitView) : 0;
  const bool multi = dialog && V(kHgMulti) != 0;

  // Flags and constants of the pass.
  HgComposeSettings s;
  s.grey = grey, s.eightBit = !sixteen, s.dialogShown = dialog;
  s.lumOnlyView = dialog && V(kHgViewL);
  s.colOnlyView = dialog && V(kHgViewC);
  s.intensityView = V(kHgViewI) != 0;
  s.thresholdView = V(kHgViewT) != 0;
  s.showRemovedNoise = V(kHgShowRemovedNoise) != 0;
  s.lumOn = V(kHgLumOn) && V(kHgLumIntensity) > 0 && V(kHgLumThreshold) > 0 && !s.colOnlyView;
  s.lumBlend = V(kHgLumIntensity) < 100 && !s.colOnlyView;
  s.colOn = !grey && V(kHgColOn) && V(kHgColIntensity) > 0 && (V(kHgCbThreshold) > 0 || V(kHgCrThreshold) > 0) &&
            !s.lumOnlyView;
  s.colBlend = V(kHgColIntensity) < 100 && !s.lumOnlyView;
  s.colourTerms = ((!grey && V(kHgViewI)) || s.lumOn) && AnyNonZero(kColourIntensity, 7);
  s.thresholdShown = ((V(kHgViewT) || s.lumOn) && AnyNonZero(kToneThreshold, 4)) ||
                     (((!grey && V(kHgViewT)) || s.lumOn) && AnyNonZero(kColourThreshold, 7));
  s.sharpOn = s.lumOn && V(kHgSharpOn) && V(kHgSharpAmount) != 0;
  s.satOn = !grey && V(kHgSatOn) && V(kHgRecover) != 0;
  s.grainOn = V(kHgGrainOn) && V(kHgGrainAmount) != 0;
  s.fromOriginal = V(kHgFromOriginal) != 0;
  s.intensity = V(kHgLumIntensity);
  s.colourIntensity = V(kHgColIntensity);
  s.sharpAmount = V(kHgSharpAmount), s.sharpRadius = V(kHgSharpRadius), s.surface = V(kHgSurface);
  s.saturation = V(kHgRecover), s.grain = V(kHgGrainAmount);
  for (int32_t i = 0; i < 4; ++i) s.intensityZones.tone[i] = V(kToneIntensity[i]);
  for (int32_t i = 0; i < 7; ++i) s.intensityZones.colour[i] = V(kColourIntensity[i]);
  s.revealShadows = V(kHgRevealShadows) && !s.showRemovedNoise;
  HgComposePrepare(s);

  // The planes the pass left; a plane that is missing (its allocation failed)
  // counts as a pass that did not run.
  const uint16_t* lum = s.lumOn ? Plane16(kHgLumPlane, pw, ph) : nullptr;
  const uint16_t* cbf = s.colOn ? Plane16(kHgCbFiltered, w, h) : nullptr;
  const uint16_t* crf = s.colOn ? Plane16(kHgCrFiltered, w, h) : nullptr;
  const uint16_t* blurred = s.sharpOn ? Plane16(kHgLumBlurred, pw, ph) : nullptr;
  const uint16_t* edges = s.sharpOn && s.surface < 100 ? Plane16(kHgEdges, pw, ph) : nullptr;
  const auto* map = static_cast<const uint8_t*>(GetArrayPointer(kHgStrengthMap));
  if (map && (gArrayXSize[kHgStrengthMap] < w || gArrayYSize[kHgStrengthMap] < h)) map = nullptr;
  if (s.revealShadows) s.revealCurve = Plane16(kHgRevealCurve, 32769, 1);
  s.lumOn = s.lumOn && lum;
  s.colOn = s.colOn && cbf && crf;
  s.sharpOn = s.sharpOn && blurred && (s.surface >= 100 || edges);
  const size_t lumRow = size_t(pw), chromaRow = size_t(w);

  // Read positions: with Multi the strips show the centre strip's columns.
  const int32_t sx0 = m.stripX0, sw = m.stripW;
  const bool shifted = multi && sw > 0 && split >= 7 && split <= 12 && split != 10;
  const bool shiftLum = shifted && (split == 7 || split == 11 || split == 12);
  const bool shiftChroma = shifted && (split == 7 || split == 8 || split == 9);
  // "Lum. Intensity": the fifths of the processed area, the strips' geometry.
  const bool intensityFifths = dialog && split == 7;
  const int32_t fifthW = m.px1 - m.px0;

  const auto& in = c.accessors.getInput;
  const auto& out = c.accessors.setOutput;
  const int32_t top = sixteen ? 32768 : 255;
  // A row's grain drawn at once (its draws in column order, as one at a time).
  std::vector<int32_t> noise(s.grainOn ? size_t(m.px1 - m.px0) : 0);
  // Rows are dealt as the workers ask (a row's bytes do not depend on who
  // composes it): a thread slowed by the machine's other work takes fewer.
  for (int32_t y = m.py0 + gEffectNextRow.fetch_add(1); y < m.py1; y = m.py0 + gEffectNextRow.fetch_add(1)) {
    // Each row draws its grain from its own sequence: the same for any thread count and band split.
    uint32_t grain = HgGrainRowState(y);
    if (s.grainOn) HgGrainSamples(&grain, 128, 50, 255, m.px1 - m.px0, noise.data());
    const size_t ly = size_t(y - py0 + B) * lumRow, cy = size_t(y - py0) * chromaRow;
    for (int32_t x = m.px0; x < m.px1; ++x) {
      const int32_t xp = shifted ? sx0 + (x - sx0) % sw + 2 * sw : x;
      const int32_t xs = xp, xl = shiftLum ? xp : x, xc = shiftChroma ? xp : x;
      HgComposeInputs v;
      v.intensity = s.intensity;
      if (intensityFifths) {
        int32_t k = 0;
        while (k < 4 && x >= m.px0 + int32_t(int64_t(k + 1) * fifthW / 5)) ++k;
        const int32_t I = s.intensity;
        const int32_t levels[5] = {0, I / 2, I, 3 * I / 2, 2 * I};
        v.intensity = levels[k];
      }
      if (grey) {
        const int32_t g = in(xs, y, 0);
        v.r = v.g = v.b = sixteen ? g : HgToWorking8(g);
      } else {
        const int32_t r = in(xs, y, 0), g = in(xs, y, 1), b = in(xs, y, 2);
        v.r = sixteen ? r : HgToWorking8(r), v.g = sixteen ? g : HgToWorking8(g), v.b = sixteen ? b : HgToWorking8(b);
      }
      const size_t la = ly + size_t(xl - px0 + B), ca = cy + size_t(xc - px0);
      if (lum) v.yf = lum[la];
      if (s.colOn) v.cb = cbf[ca], v.cr = crf[ca];
      if (s.sharpOn) {
        v.blurred = blurred[la];
        if (edges) v.edge = edges[la];
      }
      if (map) v.strength = map[size_t(y - py0) * size_t(gArrayXSize[kHgStrengthMap]) + size_t(x - px0)];
      if (s.grainOn) v.noise = noise[size_t(x - m.px0)];
      int32_t o[3];
      HgComposePixel(s, v, o);
      out(x, y, 0, std::clamp(o[0], 0, top));
      if (!grey) {
        out(x, y, 1, std::clamp(o[1], 0, top));
        out(x, y, 2, std::clamp(o[2], 0, top));
      }
    }
  }

  const bool dragging = m.dragging[0] || m.dragging[1] || m.dragging[2] || m.dragging[3];
  if (dialog && !dragging && multi && split >= 2 && split <= 5) FillSplitHalf(c, split, index, step);
  return 1;
}
