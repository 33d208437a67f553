// The composition of one output pixel: intensities, sharpening with Surface,
// saturation recovery, grain, the inspection views and Reveal Shadows. Integer
// arithmetic with divisions toward zero; products in 64 bits, since sharpening
// can carry the luminance far outside the scale.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/fields/ArrayFields.h"
#include "products/hushgrain/engine/HushgrainEngine.h"
#include "products/keenforge/shared/threads/KfKernels.h"

namespace {
// Full scale; 16384 is mid grey and also the neutral value of the chroma channels.
constexpr int64_t kW = 32768;

// The lightness-dependent saturation of a colour on the working scale: HSL's
// (the upper half divides by 2W - max - min, so both halves meet at mid grey).
int64_t Saturation(int64_t r, int64_t g, int64_t b) {
  const int64_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  // Greys leave here, which also keeps black from dividing by zero below.
  if (mx == mn) return 0;
  if ((mx + mn) / 2 < 16384) return (mx - mn) * kW / (mx + mn);
  const int64_t d = 2 * kW - mx - mn;
  // For channels within the scale d is positive here, because mn is below mx; the fallback serves
  // values beyond white.
  return d > 0 ? (mx - mn) * kW / d : kW;
}
}  // namespace

// Radius 10 gives 100, 20 gives 133 and 80 gives 400, so a wider radius weakens the sharpening.
// The clamp matters: at 160 the inner denominator would reach zero.
int32_t HgSharpDivisor(int32_t radius) {
  const double r = double(std::clamp(radius, 1, 80));
  return int32_t(100.0 / (100.0 - 25.0 * std::log2(r / 10.0)) * 100.0);
}

// Must run before HgComposePixel, which divides by sharpDivisor and derives its chroma stretch
// from satAmount.
void HgComposePrepare(HgComposeSettings& s) {
  s.sharpDivisor = std::max(HgSharpDivisor(s.sharpRadius), 1);
  const int32_t recover = std::clamp(s.saturation, 0, 50);
  // The cap of 50 gives at most 12800, so the later divisor kW - 2 * satAmount stays at 7168 or
  // more; at 64 it would be zero. In the other mode the integer division turns settings 1 to 3
  // into 0.
  s.satAmount = s.fromOriginal ? recover * 256 : (recover * 30 / 100) * 128;
}

// The caller provides 32769 entries, as both 0 and 32768 are valid indexes.
void HgBuildRevealCurve(uint16_t* curve) {
  for (int32_t i = 0; i < 32768; ++i) {
    int32_t v = i;
    // Lifts the lower half, 4096 to about 10369, and meets the unchanged upper half at 16384.
    if (i < 16384) v = int32_t(std::pow(double(i) / 16384.0, 0.33) * 16384.0 + 0.5);
    curve[i] = uint16_t(std::clamp(v, 0, 32768));
  }
  curve[32768] = 32768;
}

uint32_t HgGrainRowState(int32_t row) { return NoiseRowState(1, row, 0); }

int32_t HgGrainSample(uint32_t* state, int32_t value, int32_t amount, int32_t maximum) {
  return KfNoiseSample(state, value, 1, amount, maximum);
}

// Passes the same fixed 1 as HgGrainSample; change both together or single and batched grain may
// differ.
void HgGrainSamples(uint32_t* state, int32_t value, int32_t amount, int32_t maximum, int32_t n, int32_t* out) {
  KfNoiseSamples(state, value, 1, amount, maximum, n, out);
}

void HgComposePixel(const HgComposeSettings& s, const HgComposeInputs& in, int32_t out[3]) {
  const int64_t R = in.r, G = in.g, B = in.b;
  // The weights add up to 1000, so white stays exactly 32768.
  const int64_t Ys = (299 * R + 587 * G + 114 * B) / 1000;
  const int64_t Yf = s.lumOn ? in.yf : Ys;
  // The three factors cancel out for equal channels, so a grey lands on 16384.
  const int64_t CbS = (500 * B - 331 * G - 169 * R) / 1000 + 16384;
  const int64_t CrS = (500 * R - 419 * G - 81 * B) / 1000 + 16384;
  int64_t Cb = s.colOn ? in.cb : CbS, Cr = s.colOn ? in.cr : CrS;

  // Intensity with the zones' offsets, from the working luminance and chroma.
  int64_t I;
  {
    const int64_t cb = Cb - 16384, cr = Cr - 16384;
    // Dividing by 128 brings 0..32768 to 0..256 for HgWeighting. The blends come later, so the
    // zones are judged on the unblended values.
    const int32_t y8 = int32_t(Yf / 128);
    const int32_t s8 = int32_t((std::llabs(cb) + std::llabs(cr)) / 128);
    const int32_t r8 = int32_t((Yf + 1402 * cr / 1000) / 128);
    const int32_t g8 = int32_t((Yf - (714 * cr + 344 * cb) / 1000) / 128);
    const int32_t b8 = int32_t((Yf + 1772 * cb / 1000) / 128);
    I = HgWeighting(in.intensity, y8, r8, g8, b8, s8, s.grey, s.intensityZones, s.colourTerms);
  }
  if (s.colBlend) {
    const int64_t ic = s.colourIntensity;
    Cb = (CbS * (100 - ic) + ic * Cb) / 100;
    Cr = (CrS * (100 - ic) + ic * Cr) / 100;
  }
  int64_t Y = Yf;
  // At 100 the blend would return Yf itself, so skipping it changes nothing. With Yf 10000, Ys
  // 12000 and I 75, Y is 10500.
  if (I < 100 || s.lumBlend) {
    const int64_t ic = std::clamp<int64_t>(I, 0, 100);
    Y = (Yf * ic + (100 - ic) * Ys) / 100;
  }
  if (s.sharpOn) {
    // The detail comes from Yf, before blending, and is added to the blended Y.
    const int64_t d = (Yf - in.blurred) * s.sharpAmount / s.sharpDivisor;
    if (s.surface >= 100) {
      Y += d;
    } else {
      int64_t e = in.edge;
      // The mask reaches full strength at an edge of 4096; 2048 gives one half.
      if (e > 0) e = std::min<int64_t>(e * kW / 4096, kW);
      const int64_t y1 = Y + d;
      const int64_t m = (y1 * e + (kW - e) * Y) / kW;
      // Surface is the share sharpened regardless of edges. With Y 10000, d 200, a half mask and
      // Surface 40, y1 is 10200, m is 10100 and Y becomes 10140.
      Y = (s.surface * y1 + (100 - s.surface) * m) / 100;
    }
  }
  if (s.satOn) {
    // Subtracting sa and scaling by kW / div stretches chroma around 16384, which stays put. With
    // sa 1920, 20000 becomes 20480.
    const int64_t sa = s.satAmount, div = kW - 2 * sa;
    if (s.fromOriginal) {
      const int64_t cb = Cb - 16384, cr = Cr - 16384;
      const int64_t rr = std::clamp<int64_t>(Y + 1402 * cr / 1000, 0, kW);
      const int64_t gr = std::clamp<int64_t>(Y - (714 * cr + 344 * cb) / 1000, 0, kW);
      const int64_t br = std::clamp<int64_t>(Y + 1772 * cb / 1000, 0, kW);
      // Saturation lost against the source sets the share of stretched chroma; where none was
      // lost, Cb and Cr stay as they are.
      const int64_t diff = std::max<int64_t>(Saturation(R, G, B) - Saturation(rr, gr, br), 0);
      const int64_t cbx = std::clamp<int64_t>((Cb - sa) * kW / div, 0, kW);
      const int64_t crx = std::clamp<int64_t>((Cr - sa) * kW / div, 0, kW);
      Cb = (cbx * diff + Cb * (kW - diff)) / kW;
      Cr = (crx * diff + Cr * (kW - diff)) / kW;
    } else {
      Cb = (Cb - sa) * kW / div;
      Cr = (Cr - sa) * kW / div;
    }
  }
  if (s.grainOn) {
    // Noise 128 gives the neutral 16384; noise 255 at grain 100 gives 24512.
    const int64_t g = (int64_t(in.noise) * 128 - 16384) * s.grain / 200 + 16384;
    // A neutral g leaves Y alone, and black and white do not move. With g 24512, Y 8192 becomes
    // 12256; both branches give g at mid grey.
    if (Y < 16384) Y = g * Y * 2 / kW;
    else Y = kW + (g - kW) * (kW - Y) * 2 / kW;
  }

  int64_t o[3];
  // The first view flag set wins, in this order.
  if (s.lumOnlyView) {
    o[0] = o[1] = o[2] = Y;
  } else if (s.colOnlyView) {
    // Spreads the middle third of the chroma range over the full scale, about three times the
    // contrast, on a constant mid-grey luminance.
    const int64_t cbc = (Cb - 10922) * kW / 10922 - 16384, crc = (Cr - 10922) * kW / 10922 - 16384;
    o[0] = 16384 + 1402 * crc / 1000;
    o[1] = 16384 - (714 * crc + 344 * cbc) / 1000;
    o[2] = 16384 + 1772 * cbc / 1000;
  } else if (s.intensityView) {
    o[0] = o[1] = o[2] = I * kW / 100;
  } else if (s.thresholdView) {
    o[0] = o[1] = o[2] = s.thresholdShown ? int64_t(in.strength) * kW / 40 : 16384;
  } else if (s.showRemovedNoise) {
    // Twice the difference from the source around mid grey. Y already includes sharpening and
    // grain, so these show up too.
    const int64_t yo = 16384 + 2 * (Ys - Y), cbd = 2 * (CbS - Cb), crd = 2 * (CrS - Cr);
    o[0] = yo + 1402 * crd / 1000;
    o[1] = yo - (714 * crd + 344 * cbd) / 1000;
    o[2] = yo + 1772 * cbd / 1000;
  } else {
    const int64_t cb = Cb - 16384, cr = Cr - 16384;
    o[0] = Y + 1402 * cr / 1000;
    o[1] = Y - (714 * cr + 344 * cb) / 1000;
    o[2] = Y + 1772 * cb / 1000;
  }
  // The curve is the identity from 16384 up, so just lower values are looked up; negative ones use
  // entry 0 to keep the index in range.
  if (s.revealShadows && !s.showRemovedNoise && s.revealCurve) {
    const int32_t n = s.grey ? 1 : 3;
    for (int32_t k = 0; k < n; ++k)
      if (o[k] < 16384) o[k] = s.revealCurve[o[k] < 0 ? 0 : o[k]];
  }
  for (int32_t k = 0; k < 3; ++k) {
    int64_t v = o[k];
    // Maps 32768 to 255 and, rounding down, 16384 to 127.
    if (s.eightBit) v = v * 255 / kW;
    // The output setter clamps; values this far out only come from extreme sharpening.
    out[k] = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
}
