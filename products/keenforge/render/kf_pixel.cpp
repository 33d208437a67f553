/*
 * Computes sharpened pixels from source values, blurred copies and an edge map, in an 8-bit scale
 * of 0 to 255 or a 16-bit scale of 0 to 32768. KfAmountsFromControls turns the control array into
 * a KfAmounts, which the pixel and run functions then read. KfSharpenPixel carries one pixel
 * through the numbered steps, while the run functions take whole rows and pick AVX2 or portable
 * lanes. Edge and detail curves are built ahead as tables with one entry per level. Grain is the
 * step that carries state from pixel to pixel, so pixels sharing a state must be visited in a
 * fixed order.
 */
#include "products/keenforge/render/KfPixel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "products/keenforge/render/KfSharpenLanes.h"
#include "products/keenforge/shared/threads/KfKernels.h"

void KfSharpenRunAvx2(const KfAmounts& a, const KfRun& in, int32_t n, int32_t* const out[3]);
void KfSharpenSingle8Avx2(const KfAmounts& a, const uint8_t* in, const int32_t* a0, int32_t n, uint8_t* out,
                          const uint8_t* grey);
void KfColourRunAvx2(const KfAmounts& a, const KfColourIn& in, int32_t n, int32_t* const p1[3], int32_t* const p2[3]);

namespace {

typedef int64_t I;

// Clamps while still 64 bits wide, so an out-of-range intermediate cannot wrap when narrowed.
int32_t Clamp(I v, int32_t top) { return int32_t(std::clamp<I>(v, 0, top)); }

// Division truncating toward zero, 0 for a zero divisor.
I Div(I a, I b) { return b == 0 ? 0 : a / b; }

// Both values are doubled chroma, zero for a neutral grey, which is why Rebuild divides by 2000
// instead of 1000.
struct Chroma {
  I cb = 0, cr = 0;
};

// Halo limits, tonal range and soft peaks of a delta d at luminance Y.
I Shape(const KfAmounts& a, I Y, I d) {
  // Limits are stored on the 0 to 255 scale and multiplied by s to reach the pixel's own scale.
  const I s = a.s;
  if (a.whiteHalo > 0 || a.blackHalo >= 1) {
    // Setting either halo limit turns on both tests, and the one left at 0 still caps the delta at
    // 128 * s. A whiteHalo of 28 holds an 8-bit d to at most 100.
    if (d >= (128 - a.whiteHalo) * s) d = (128 - a.whiteHalo) * s;
    else if (d <= (a.blackHalo - 128) * s) d = (a.blackHalo - 128) * s;
  }
  // The delta fades linearly to nothing at black: with shadows 40, Y 10 and d 20, d becomes 5.
  // Highlights mirror this toward white.
  if (a.shadows > 0 && Y < a.shadows * s) d = Div(d * Y, a.shadows * s);
  if (a.highlights > 0 && Y > (255 - a.highlights) * s) d = Div(d * (255 * s - Y), a.highlights * s);
  I n = Y + d;
  // Below the peak limit the result slides from n back to Y, reaching Y where n is 0 or less and
  // joining n smoothly at the limit. With blackPeak 20, Y 30 and n 10 it gives (10 * 30 + 100) /
  // 20 = 20.
  if (a.blackPeak > 0 && n < a.blackPeak * s) {
    const I p = std::max<I>(n, 0);
    n = Div((a.blackPeak * s - p) * Y + p * p, a.blackPeak * s);
  }
  // The same blend at the top, returning to Y once n reaches maxv, so a white pixel is not blown
  // out by its halo.
  if (a.whitePeak > 0 && n > a.maxv - a.whitePeak * s) {
    const I q = std::min<I>(a.maxv, n);
    n = Div((a.maxv - q) * q + (a.whitePeak * s - a.maxv + q) * Y, a.whitePeak * s);
  }
  return n;
}

// The sharpened pixel rebuilt from a new luminance n (step 13's forms).
void Rebuild(const KfAmounts& a, const I* p2, I Y, I n, const Chroma& c, const I* ab, I* out) {
  switch (a.kind) {
    case kKfRgb:
      out[0] = n + 1402 * c.cr / 2000;
      out[1] = n - (714 * c.cr + 346 * c.cb) / 2000;
      out[2] = n + 1771 * c.cb / 2000;
      break;
    case kKfGrey: out[0] = n; break;
    case kKfLab:
      out[0] = n;
      out[1] = ab[0], out[2] = ab[1];
      break;
    default: {
      // An overlay of the doubled luminance change on every ink.
      const I t = a.mid + 2 * (n - Y), m = a.maxv;
      // With no change t equals mid and each ink stays about as it was. In 8 bits, Y 100 and n 110
      // give t 148, so an ink of 100 becomes 148 * 200 / 255 = 116 and one of 200 becomes 255 - 46
      // = 209.
      for (int32_t i = 0; i < 4; ++i) {
        const I v = p2[i];
        out[i] = v >= a.mid ? m + Div((m - v) * (t - m) * 2, m) : Div(t * v * 2, m);
      }
    }
  }
}

// FieldGet(f, x, y, c) for x and y inside the stored area of a view without a
// border, straight from the storage of 1 or 2-byte views.
inline int32_t StoredAt(const FieldView& f, int32_t x, int32_t y, int32_t c) {
  // Planes are interleaved, so the index steps by f.planes per pixel. Anything outside these
  // conditions goes to FieldGet, which keeps its handling of borders and other element sizes.
  if (f.data && f.border == 0 && c >= 0 && c < f.planes && x >= 0 && x < f.xSize && y >= 0 && y < f.ySize) {
    const int64_t i = (int64_t(y) * f.xSize + x) * f.planes + c;
    if (f.elementBytes == 1) return static_cast<const uint8_t*>(f.data)[i];
    if (f.elementBytes == 2) return static_cast<const uint16_t*>(f.data)[i];
  }
  return FieldGet(f, x, y, c);
}

// Works in half units, (difference - 0.5) * amount / percent, without floating point. Y 120,
// blurred 100, amount 150 and percent 100 give 39 * 150 / 200 = 29. On a flat area the result is
// zero or slightly negative, depending on the amount.
I RadiusDelta(I Y, I blurred, I amount, I percent) { return Div(((Y - blurred) * 2 - 1) * amount, 2 * percent); }

}  // namespace

// Returns -1 for a mode with no kind. Test for it before calling KfPlanes, which would answer 3.
int32_t KfKindOfMode(int32_t mode) {
  switch (mode) {
    case 3: case 11: return kKfRgb;
    case 1: case 10: return kKfGrey;
    case 9: case 12: return kKfLab;
    case 4: case 13: return kKfCmyk;
    default: return -1;
  }
}

int32_t KfPlanes(int32_t kind) { return kind == kKfGrey ? 1 : kind == kKfCmyk ? 4 : 3; }

// Radius 10 gives 100, 20 gives 133 and 80 gives 400. The cap above 80 also keeps the divisor away
// from zero, which it would reach at 160.
int32_t KfRadiusPercent(int32_t r) {
  if (r <= 0) return 50;
  if (r > 80) return 400;
  return int32_t(100.0 / (100.0 - 25.0 * std::log2(r / 10.0)) * 100.0);
}

void KfAmountsFromControls(const int32_t* v, int32_t kind, bool sixteen, bool dialogShown, KfAmounts* out) {
  // Built locally and copied over *out at the end, so fields not set here, such as glowColour,
  // hueSat and grainTable, are overwritten too and have to be filled in after this call.
  KfAmounts a;
  a.kind = kind;
  a.sixteen = sixteen;
  // In 16 bits W is 32640 while maxv is 32768: W is the edge map's full weight, maxv the largest
  // pixel value.
  a.maxv = sixteen ? 32768 : 255, a.s = sixteen ? 128 : 1, a.mid = sixteen ? 16384 : 128, a.W = 255 * a.s;
  a.E = v[0], a.S = v[10];
  a.method = v[28];
  if (a.method == 2) a.pA = KfRadiusPercent(v[21]), a.pB = KfRadiusPercent(v[22]);
  else a.pA = KfRadiusPercent(v[2]), a.pB = KfRadiusPercent(v[12]);
  // Rescales both amounts for this dialog state. With v[64] 3, v[224] 2 and v[36] 3, an E of 100
  // becomes 400 and then, at factor 20, 80. A list value outside 0 to 6 uses 50.
  if (dialogShown && v[87] == 27 && (v[61] != 0 || v[64] >= 3)) {
    const int32_t list = v[64] == 3 ? v[224] : v[64] == 4 ? v[225] : v[226];
    static const int32_t kFactors[7] = {30, 25, 20, 15, 11, 7, 4};
    const int32_t factor = list >= 0 && list <= 6 ? kFactors[list] : 50;
    if (v[36] == 3 || v[36] == 6) a.E *= 4, a.S *= 8;
    else if (v[36] == 7) a.E *= 2, a.S *= 4;
    a.E = int32_t(int64_t(a.E) * factor / 100), a.S = int32_t(int64_t(a.S) * factor / 100);
  }
  a.edgeMask = v[8];
  a.lightness = v[7];
  a.glow = v[20];
  a.noiseRemove = v[81];
  a.noiseActive = v[81] > 0 && v[82] > 0 && (kind == kKfRgb || kind == kKfLab);
  a.whiteHalo = v[68], a.blackHalo = v[69], a.shadows = v[79], a.highlights = v[78];
  a.blackPeak = v[168], a.whitePeak = v[167];
  a.hiddenIntensity = v[128];
  a.minMax = v[23];
  // Tests the raw v[0], not a.E, which the block above may have scaled down to 0. KfRunInputs
  // relies on this flag to choose between a0 and a1.
  a.surfaceUsesEdgeBlur = v[2] == v[12] && v[42] == 0 && v[0] >= 1;
  a.soften = v[11];
  a.surfacePercent = v[16];
  // The upper bound of 32 keeps the resaturation divisors in KfSharpenPixel positive.
  a.resaturate = std::clamp(v[67], 0, 32);
  const int32_t strengths[3] = {v[142], v[145], v[148]};
  for (int32_t i = 0; i < 3; ++i) {
    a.protectStrength[i] = kind == kKfRgb ? strengths[i] : 0;
    a.protectThreshold[i] = strengths[i] * 128 / 100;
    // Weight falls linearly with colour distance. Strength 50 gives threshold 64, so distance 0
    // weighs 255, 32 weighs 127, and 64 or more weighs 0. protectWeightsFor records the threshold
    // the table was built for, so KfProtectWeight can tell a stale table.
    if (a.protectStrength[i] >= 1) {
      const I k = a.protectThreshold[i];
      for (int32_t dist = 0; dist < 256; ++dist)
        a.protectWeights[i][dist] = uint8_t(std::clamp<I>(Div((k - dist) * 255, k), 0, 255));
      a.protectWeightsFor[i] = a.protectThreshold[i];
    }
  }
  a.grain = v[40], a.grainType = v[29];
  a.fade = v[198];
  a.highPass = v[65] != 0;
  a.blackWhite = v[39] == 1;
  *out = a;
}

void KfEdgeMaskPixel(const KfAmounts& a, const KfPixelIn& in, int32_t out[4]) {
  const I W = a.W, e = in.e;
  I c3[3];
  for (int32_t ch = 0; ch < 3; ++ch) {
    const I c = in.rgb[ch];
    I v;
    // Modes 1 and 2 show the edge map and its inverse. Mode 3 shows the image at edges over black
    // and mode 4 over white; mode 5 keeps the image off the edges and draws them white, and the
    // default draws them black.
    switch (a.edgeMask) {
      case 1: v = e; break;
      case 2: v = W - e; break;
      case 3: v = Div((c + W - e) * e, W); break;
      case 4: v = Div(c * e + (W - e) * (W - e), W); break;
      case 5: v = Div(c * (W - e) + e * e, W); break;
      default: v = Div((c + e) * (W - e), W); break;
    }
    if (a.edgeMask >= 3) {
      // Applied here only for modes 3 and up, since KfEdgeCurves has already put lightness into
      // the curve for the lower ones. Positive values move toward the image, negative ones toward
      // the mode's own background, or toward the image in modes 5 and up.
      const I L = a.lightness, aL = std::abs(a.lightness);
      if (L == 100) v = c;
      else if (L > 0) v = (c * L + v * (100 - L)) / 100;
      else if (L < 0) {
        if (a.edgeMask == 3) v = v * (100 - aL) / 100;
        else if (a.edgeMask == 4) v = (v * (100 - aL) + W * aL) / 100;
        else v = (v * (100 - aL) + c * aL) / 100;
      }
    }
    if (a.glow != 0) v += (I(a.glow) * a.glowColour[ch] / 255) * e / 200;
    c3[ch] = v;
  }
  const int32_t top = a.maxv;
  // The weights add up to 999, so an 8-bit white comes out as 254.
  const int32_t grey = Clamp((212 * c3[0] + 715 * c3[1] + 72 * c3[2]) / 1000, top);
  switch (a.kind) {
    case kKfGrey: out[0] = grey; break;
    case kKfLab: out[0] = grey, out[1] = out[2] = a.mid; break;
    case kKfCmyk: out[0] = grey, out[1] = out[2] = grey, out[3] = Clamp(2 * I(grey), top); break;
    default:
      for (int32_t ch = 0; ch < 3; ++ch) out[ch] = a.blackWhite ? grey : Clamp(c3[ch], top);
  }
}

int32_t KfDetailWeight(const KfAmounts& a, int32_t a6) {
  I m = a6;
  if (a.hiddenIntensity > 0) {
    // Stretches the weight so that (255 - hiddenIntensity) * s maps to full: at 55 in 8 bits, 100
    // becomes 255 * 100 / 200 = 127.
    const I x1 = (255 - I(a.hiddenIntensity)) * a.s, y1 = a.sixteen ? 32640 : 255;
    m = x1 == 0 ? 0 : y1 * m / x1;
  }
  if (a.minMax < 100 && a.detailCurve.Usable()) {
    // The stretch above can pass the end of the curve, so the index is held to its last entry.
    const int32_t last = a.detailCurve.Width() - 1;
    m = StoredAt(a.detailCurve, int32_t(std::clamp<I>(m, 0, last)), 0, 0);
  }
  return int32_t(m);
}

// Returns a signed offset around mid, ready to be added to a plane. Type 1 mixes the sample with
// mid by grain / 3 percent: grain 30 and sample 200 in 8 bits give 135, an offset of 7.
int32_t KfGrainOffset(const KfAmounts& a, uint32_t* state) {
  const int32_t gi = a.grain;
  const I s = a.s, mid = a.mid;
  I v;
  if (a.grainType == 1) {
    const I nv = KfNoiseSample(state, 128, 1, gi, a.maxv);
    v = (nv * (gi / 3) * s + (100 - gi / 3) * mid) / 100;
  } else if (a.grainType == 2) {
    v = I(KfNoiseSample(state, 128, 3, gi / 10, a.maxv)) * s;
  } else {
    v = I(KfNoiseSample(state, 128, 0, gi / 5, a.maxv)) * s;
  }
  return int32_t(v - mid);
}

bool KfGrainTabled(const KfAmounts& a) { return a.grain != 0 && a.grainType != 1; }

void KfGrainRun(const KfAmounts& a, uint32_t* state, int32_t n, int32_t* out) {
  // Cached offsets depend on grain, grainType and bit depth, so the table must be reset to
  // kKfGrainUnset when one of them changes.
  if (a.grainTable && KfGrainTabled(a)) {
    // A draw's offset is computed the first time the thread meets it, from a
    // state that makes that draw: the same call, once per draw, not per pixel.
    for (int32_t i = 0; i < n; ++i) {
      const int32_t d = KfNoiseDraw(state);
      int32_t& v = a.grainTable[d];
      if (v == kKfGrainUnset) {
        // Works on a local state, so filling an entry does not move the caller's sequence.
        uint32_t before = KfNoiseStateBefore(d);
        v = KfGrainOffset(a, &before);
      }
      out[i] = v;
    }
    return;
  }
  if (a.grainType != 1) {
    for (int32_t i = 0; i < n; ++i) out[i] = KfGrainOffset(a, state);
    return;
  }
  // Draws the row's samples into out first, then converts them in place. The formula has to stay
  // equal to the type 1 branch of KfGrainOffset, or rows and single pixels would differ.
  KfNoiseSamples(state, 128, 1, a.grain, a.maxv, n, out);
  const int32_t gi = a.grain;
  const I s = a.s, mid = a.mid;
  for (int32_t i = 0; i < n; ++i) out[i] = int32_t((I(out[i]) * (gi / 3) * s + (100 - gi / 3) * mid) / 100 - mid);
}

// p1 is the pixel after noise removal and the reference for protection, fade and the host mask; p2
// adds glow and feeds the luminance. A is the edge result, B the surface result and O their
// combination, which the later steps modify in order. Intermediates may leave the range until the
// final clamp.
void KfSharpenPixel(const KfAmounts& a, const KfPixelIn& in, uint32_t* state, int32_t out[4]) {
  const int32_t np = KfPlanes(a.kind);
  const I s = a.s, mid = a.mid, W = a.W, maxv = a.maxv;
  I p1[4] = {in.p0[0], in.p0[1], in.p0[2], in.p0[3]};
  // Lab: the a and b the results carry.
  I ab[2] = {p1[1], p1[2]};
  // 7. Colour-noise removal.
  if (a.noiseActive) {
    const I rm = a.noiseRemove;
    if (a.kind == kKfRgb) {
      const I R = p1[0], G = p1[1], B = p1[2];
      const I Y = (299 * R + 587 * G + 114 * B) / 1000;
      const I cb = in.a4[0] - mid, cr = in.a4[1] - mid;
      // Keeps the pixel's own luminance and takes chroma from a4, mixed in by rm percent.
      p1[0] = ((Y + 1402 * cr / 2000) * rm + R * (100 - rm)) / 100;
      p1[1] = ((Y - (714 * cr + 346 * cb) / 2000) * rm + G * (100 - rm)) / 100;
      p1[2] = ((Y + 1771 * cb / 2000) * rm + B * (100 - rm)) / 100;
    } else if (a.kind == kKfLab) {
      // Lab takes a4 in full, without the rm percentage. p1 keeps the source a and b, so fade and
      // the host mask still lead back to them.
      ab[0] = in.a4[0], ab[1] = in.a4[1];
    }
  }
  // 8. Glow.
  I p2[4] = {p1[0], p1[1], p1[2], p1[3]};
  // Lab and grey get glow on their first plane only. The floor at 0 stops a darkening glow from
  // feeding negative values into the luminance.
  if (a.glow != 0) {
    const int32_t n = a.kind == kKfRgb || a.kind == kKfCmyk ? 3 : 1;
    for (int32_t c = 0; c < n; ++c)
      p2[c] = std::max<I>(0, p1[c] + (I(a.glow) * a.glowColour[c] / 255) * in.gv / 200);
  }
  // 9. Luminance and doubled chroma.
  I Y = 0;
  Chroma ch;
  // With both amounts off, Y and ch stay 0 and no later step reads them; softening computes its
  // own luminance below.
  const bool luminance = a.E > 0 || a.S >= 1;
  if (luminance) {
    if (a.kind == kKfRgb || a.kind == kKfCmyk) Y = (299 * p2[0] + 587 * p2[1] + 114 * p2[2]) / 1000;
    else Y = p2[0];
    if (a.kind == kKfRgb) {
      // Each row of coefficients sums to zero, so greys stay neutral. For R 200, G 100, B 100, cr
      // is 100 and Y 129; rebuilding with n = Y gives R 129 + 70 = 199, one off through
      // truncation.
      ch.cb = (500 * p2[2] - 331 * p2[1] - 169 * p2[0]) / 500;
      ch.cr = (500 * p2[0] - 418 * p2[1] - 82 * p2[2]) / 500;
    }
  }
  // The multipliers count halves: 2 leaves the amount unchanged, 1 halves it and 3 gives one and a
  // half times.
  const I E1 = I(a.E) * in.eHalves / 2, S1 = I(a.S) * in.sHalves / 2;
  // 11-13. The edge stage.
  I A[4] = {p2[0], p2[1], p2[2], p2[3]};
  if (a.kind == kKfLab) A[1] = ab[0], A[2] = ab[1];
  const bool edgeStage = a.E > 0;
  if (edgeStage) {
    I d;
    // Method 2 blends the deltas of two blurs by the detail weight m. In 8 bits, m 51 with dA 20
    // and dB 10 gives (1020 + 2040) / 255 = 12.
    if (a.method == 2) {
      const I m = KfDetailWeight(a, in.a6);
      const I dA = RadiusDelta(Y, in.a7, E1, a.pA), dB = RadiusDelta(Y, in.a8, E1, a.pB);
      d = a.sixteen ? ((32768 - m) * dB + dA * m) / 32768 : (dA * m + dB * (255 - m)) / 255;
    } else {
      d = RadiusDelta(Y, in.a0, E1, a.pA);
    }
    const I n = Shape(a, Y, d);
    if (a.kind == kKfRgb && a.resaturate >= 1) {
      const I k = a.resaturate;
      // Stretches chroma from plus or minus (128 - k) * s to the full signed range: in 8 bits with
      // k 28, 50 becomes 191 - 128 = 63.
      auto resat = [&](I c2) { return -128 * s + (c2 - (k - 128) * s) * maxv / (2 * (128 - k) * s); };
      // Changes ch itself, so the surface stage's Rebuild below also uses the stretched chroma.
      ch.cb = resat(ch.cb), ch.cr = resat(ch.cr);
    }
    Rebuild(a, p2, Y, n, ch, ab, A);
  }
  // 14. The surface stage (Dual Radius).
  I B[4] = {p2[0], p2[1], p2[2], p2[3]};
  if (a.kind == kKfLab) B[1] = ab[0], B[2] = ab[1];
  const int32_t sf = a.soften;
  if (a.method == 1) {
    I Bs[4] = {p2[0], p2[1], p2[2], p2[3]};
    if (a.kind == kKfLab) Bs[1] = ab[0], Bs[2] = ab[1];
    if (a.S >= 1) {
      const I sb = a.surfaceUsesEdgeBlur ? in.a0 : in.a1;
      const I n2 = Shape(a, Y, RadiusDelta(Y, sb, S1, a.pB));
      Rebuild(a, p2, Y, n2, ch, ab, Bs);
    }
    if (sf >= 1) {
      I f[4];
      I Ls = 0;
      // Softening can run with both amounts at 0, when Y was never computed, so it needs its own
      // luminance.
      if (a.shadows > 0 || a.highlights > 0)
        Ls = a.kind == kKfRgb || a.kind == kKfCmyk ? (299 * p2[0] + 587 * p2[1] + 114 * p2[2]) / 1000 : p2[0];
      for (int32_t c = 0; c < np; ++c) {
        const I cv = p2[c];
        I b = in.a3[c];
        if (a.shadows > 0 && Ls < a.shadows * s) b = cv - Div((cv - b) * Ls, a.shadows * s);
        if (a.highlights > 0 && Ls > (255 - a.highlights) * s) b = cv - Div((cv - b) * (255 * s - Ls), a.highlights * s);
        f[c] = (b * sf + cv * (100 - sf)) / 100;
      }
      if (a.S >= 1) {
        // Shares softened and sharpened surface by the gap between the two amounts: soften 60 and
        // S 100 give w 35, so 35 percent softened and 65 percent sharpened.
        const I w = std::abs(I(sf) - a.S / 4);
        for (int32_t c = 0; c < np; ++c) B[c] = (w * f[c] + (100 - w) * Bs[c]) / 100;
      } else {
        for (int32_t c = 0; c < np; ++c) B[c] = f[c];
      }
    } else if (a.S >= 1) {
      for (int32_t c = 0; c < 4; ++c) B[c] = Bs[c];
    }
  }
  // 15. Combining by the edge map.
  const I e = in.e;
  I O[4] = {p2[0], p2[1], p2[2], p2[3]};
  if (a.kind == kKfLab) O[1] = ab[0], O[2] = ab[1];
  // Lab blends only its lightness by the edge map; a and b are copied over afterwards.
  const int32_t combined = a.kind == kKfLab || a.kind == kKfGrey ? 1 : np;
  if (a.method == 1) {
    if (a.E >= 1) {
      // Full e takes the edge result and zero e the surface. A 200, B 100 and e 51 in 8 bits give
      // 120.
      for (int32_t c = 0; c < combined; ++c) O[c] = Div(A[c] * e + B[c] * (W - e), W);
      if (a.kind == kKfLab) O[1] = B[1], O[2] = B[2];
    } else if (a.S >= 1 || sf >= 1) {
      for (int32_t c = 0; c < combined; ++c) O[c] = Div(p2[c] * e + B[c] * (W - e), W);
      if (a.kind == kKfLab) O[1] = B[1], O[2] = B[2];
    }
  } else if (a.E > 0) {
    // surfacePercent sets how much of the edge result also reaches places off the edges. At 100
    // the edge map has no influence, which KfSingle8Applies depends on.
    const I sp = a.surfacePercent;
    for (int32_t c = 0; c < combined; ++c) {
      const I M = Div(p2[c] * (W - e) + A[c] * e, W);
      O[c] = (sp * A[c] + (100 - sp) * M) / 100;
    }
    if (a.kind == kKfLab) O[1] = A[1], O[2] = A[2];
  }
  // 16. Colour protection (RGB).
  if (a.kind == kKfRgb && a.hueSat &&
      (a.protectStrength[0] != 0 || a.protectStrength[1] != 0 || a.protectStrength[2] != 0)) {
    // Hue and saturation come from p1, before glow and sharpening, so the effect itself cannot
    // move a colour in or out of protection.
    int32_t h = 0, sat = 0;
    a.hueSat(int32_t(p1[0] / s), int32_t(p1[1] / s), int32_t(p1[2] / s), &h, &sat);
    for (int32_t i = 0; i < 3; ++i) {
      if (a.protectStrength[i] < 1) continue;
      const I p = KfProtectWeight(a, i, h, sat);
      // Pulls the result back toward p1 by p / 255. The three protections run in turn, each on
      // what the previous one left.
      for (int32_t c = 0; c < 3; ++c) O[c] = ((255 - p) * O[c] + p * p1[c]) / 255;
    }
  }
  // 17. Grain.
  if (a.grain != 0 && state) {
    // One offset serves all the planes, so the grain adds no colour of its own in RGB.
    const I g = KfGrainOffset(a, state);
    const int32_t n = a.kind == kKfRgb ? 3 : a.kind == kKfCmyk ? 4 : 1;
    for (int32_t c = 0; c < n; ++c) O[c] += g;
  }
  // 18. Lab resaturation.
  if (a.kind == kKfLab && a.resaturate >= 1) {
    const I k = a.resaturate;
    // Stretches a and b around the middle: in 8 bits with k 32, 32 maps to 0, 128 stays 128 and
    // 223 maps to 255.
    for (int32_t c = 1; c < 3; ++c) O[c] = Div((O[c] - k * s) * maxv, maxv - 2 * k * s);
  }
  // 19. Fade toward P1.
  if (a.fade > 0)
    for (int32_t c = 0; c < np; ++c) O[c] = (p1[c] * a.fade + O[c] * (100 - a.fade)) / 100;
  // 20. High pass.
  if (a.highPass) {
    // Shows twice the change around mid grey, so an untouched pixel gives mid. RGB measures green
    // alone: 100 raised to 110 gives 148.
    switch (a.kind) {
      case kKfRgb: O[0] = O[2] = O[1] = mid + 2 * (O[1] - p1[1]); break;
      case kKfGrey: O[0] = mid + 2 * (O[0] - p1[0]); break;
      case kKfLab:
        O[0] = mid + 2 * (O[0] - p1[0]);
        O[1] = O[2] = mid;
        break;
      default: {
        // The change is measured from p2, so glow does not count as detail here.
        const I t = mid + 2 * ((299 * O[0] + 587 * O[1] + 114 * O[2]) / 1000 - (299 * p2[0] + 587 * p2[1] + 114 * p2[2]) / 1000);
        O[0] = O[1] = O[2] = t;
        O[3] = t * mid / maxv + 64 * s;
      }
    }
  }
  // 21. Black and white.
  if (a.blackWhite && a.kind != kKfGrey) {
    const I g = a.kind == kKfLab ? O[0] : (212 * O[0] + 715 * O[1] + 72 * O[2]) / 1000;
    O[0] = O[1] = O[2] = g;
    if (a.kind == kKfLab) O[1] = O[2] = mid;
  }
  // 22. The host's selection.
  if (a.hostMask && in.mask < 255) {
    // A mask of 0 gives p1 and 255 skips the blend; negative masks count as 0.
    const I m = std::max(in.mask, 0);
    for (int32_t c = 0; c < np; ++c) O[c] = (p1[c] * (255 - m) + O[c] * m) / 255;
  }
  // Writes only the planes of this kind and leaves the rest of out untouched.
  for (int32_t c = 0; c < np; ++c) out[c] = Clamp(O[c], a.maxv);
}

// Distance is the largest difference over the three channels between the table's entry for this
// hue and saturation and the protected colour. The direct formula covers a threshold for which no
// weight table was built.
int32_t KfProtectWeight(const KfAmounts& a, int32_t i, int32_t hue, int32_t saturation) {
  const int32_t h = std::clamp(hue, 0, 255), sat = std::clamp(saturation, 0, 255);
  const I k = a.protectThreshold[i];
  I dist = 0;
  for (int32_t c = 0; c < 3; ++c)
    dist = std::max<I>(dist, std::abs(I(StoredAt(a.protectTable[i], h, sat, c)) - a.protectColour[i][c]));
  // The table holds the quotient below for every distance two bytes can have.
  if (dist < 256 && a.protectWeightsFor[i] == k) return a.protectWeights[i][dist];
  return int32_t(std::clamp<I>(Div((k - dist) * 255, k), 0, 255));
}

bool KfProtectOn(const KfAmounts& a, int32_t i) {
  return a.kind == kKfRgb && a.hueSat && a.protectStrength[i] >= 1;
}

// Writes w[i] only for protections that are on; the other rows are left as they were, and with
// none on the call does nothing.
void KfProtectRun(const KfAmounts& a, const int32_t* const p1[3], int32_t n, int32_t* const w[3]) {
  const bool on[3] = {KfProtectOn(a, 0), KfProtectOn(a, 1), KfProtectOn(a, 2)};
  if (!on[0] && !on[1] && !on[2]) return;
  const int32_t s = a.s;
  // Neighbours often share a colour: its hue and saturation are taken once.
  int32_t last[3] = {-1, -1, -1}, h = 0, sat = 0;
  for (int32_t x = 0; x < n; ++x) {
    // In 16 bits the division folds 128 levels into one, so slightly different neighbours can
    // still share a lookup.
    const int32_t r = s == 1 ? p1[0][x] : p1[0][x] / s, g = s == 1 ? p1[1][x] : p1[1][x] / s,
                  b = s == 1 ? p1[2][x] : p1[2][x] / s;
    if (x > 0 && r == last[0] && g == last[1] && b == last[2]) {
      // The same colour: the same weights.
      for (int32_t i = 0; i < 3; ++i)
        if (on[i]) w[i][x] = w[i][x - 1];
      continue;
    }
    a.hueSat(r, g, b, &h, &sat);
    last[0] = r, last[1] = g, last[2] = b;
    for (int32_t i = 0; i < 3; ++i)
      if (on[i]) w[i][x] = KfProtectWeight(a, i, h, sat);
  }
}

// Tells the caller which blurs a run reads. These conditions mirror the stages of KfSharpenPixel
// and have to change along with them. Method 2 uses a7 and a8 in place of a0.
KfRunReads KfRunInputs(const KfAmounts& a) {
  KfRunReads r;
  const bool dual = a.method == 1, surface = dual && a.S >= 1;
  r.a0 = (a.E > 0 && a.method != 2) || (surface && a.surfaceUsesEdgeBlur);
  r.a1 = surface && !a.surfaceUsesEdgeBlur;
  r.a3 = dual && a.soften >= 1;
  return r;
}

bool KfRunApplies(const KfAmounts& a) {
  return (a.kind == kKfRgb || a.kind == kKfGrey) && a.method >= 0 && a.method <= 2;
}

void KfColourRun(const KfAmounts& a, const KfColourIn& in, int32_t n, int32_t* const p1[3], int32_t* const p2[3]) {
  if (KfUseAvx2Rows()) KfColourRunAvx2(a, in, n, p1, p2);
  else kflanes::ColourRun(a, in, n, p1, p2);
}

// Accepts only settings for which the narrow 8-bit path gives a full answer. 511 is the largest
// size of (Y - blurred) * 2 - 1, at Y 0 and blurred 255. surfacePercent must be 100 because this
// path receives no edge map.
bool KfSingle8Applies(const KfAmounts& a) {
  if (!KfUseAvx2Rows() || a.sixteen || a.maxv != 255 || (a.kind != kKfRgb && a.kind != kKfGrey)) return false;
  // |((Y - blurred) 2 - 1) E| < 2^19, the float quotients' range.
  if (a.method != 0 || a.E < 1 || 511 * a.E >= kflanes::kF8Numerators || a.pA < 1 || a.surfacePercent != 100) return false;
  return kflanes::Plain(kflanes::Make(a));
}

// Goes straight to AVX2 without a check, so call it only after KfSingle8Applies has returned true.
void KfSharpenSingle8(const KfAmounts& a, const uint8_t* in, const int32_t* a0, int32_t n, uint8_t* out,
                      const uint8_t* grey) {
  KfSharpenSingle8Avx2(a, in, a0, n, out, grey);
}

void KfSharpenRun(const KfAmounts& a, const KfRun& in, int32_t n, int32_t* const out[3]) {
  if (KfUseAvx2Rows()) KfSharpenRunAvx2(a, in, n, out);
  else kflanes::SharpenRun(a, in, n, out);
}

// False exactly when KfEdgeCurves would produce the identity, so the curve can then be left out.
bool KfEdgeCurveActive(const int32_t* v) { return v[6] > 0 || v[9] > 0 || v[7] != 0 || v[15] > -100 || v[30] != 0; }

// curve, and glow when not null, need M + 1 entries: 256 in 8 bits and 32769 in 16. The glow curve
// skips the v[15] gamma but takes the other steps.
void KfEdgeCurves(const int32_t* v, bool sixteen, int32_t* curve, int32_t* glow) {
  const int32_t M = sixteen ? 32768 : 255, s = sixteen ? 128 : 1, c = sixteen ? 16384 : 128;
  const int64_t I = v[9], Rm = v[6];
  // Levels from v[6] to 255 - T are spread over the full range. v[9] 100 and v[6] 20 give T 30, so
  // 20 maps to 0 and 225 to 255.
  const int64_t T = ((I - Rm) * I) / 255 - 1;
  // v[15] at -100 gives exponent 1, no change, and 0 gives 0.25, which lifts an 8-bit 16 to 127.
  const double g = 1.0 / ((v[15] / 2 + 50) * 6.0 / 100.0 + 1.0);
  // Exponents run from 0.33 at -100 to 3 at 100; above 1 they push values away from the middle.
  const double k = v[30] < 0 ? (2.0 * v[30] + 200.0) / 300.0 + 0.33 : (2.0 * v[30] + 100.0) / 100.0;
  const double H = sixteen ? 32767.0 - c : 256.0 - c;
  const double half = sixteen ? 0.5 : 0.0;
  // The half is chosen by the input x, not by value, so the max calls are needed to keep a
  // negative base out of pow. With v[30] 50 in 8 bits, 64 becomes 32 and 192 becomes 224.
  auto contrast = [&](int64_t x, int64_t value) -> int64_t {
    if (x < c) return int64_t(std::pow(std::max(value, int64_t(0)) / double(c), k) * c + half);
    if (x > c) {
      const double base = std::max(0.0, (H - double(value - c)) / H);
      return int64_t(H - (std::pow(base, k) * H + half)) + c;
    }
    return value;
  };
  auto lightness = [&](int64_t value) -> int64_t {
    const int64_t L = v[7];
    if (L == 100) return M;
    if (L == -100) return 0;
    if (L > 0) return ((100 - L) * value + L * M) / 100;
    return (L + 100) * value / 100;
  };
  for (int64_t x = 0; x <= M; ++x) {
    int64_t value = x;
    if (Rm > 0 || I > 0) {
      if (Rm == 255) {
        value = 0;
      } else if (sixteen && I == 255) {
        value = 32768;
      } else {
        const int64_t den = (255 - T) * s - Rm * s;
        value = den == 0 ? 0 : std::clamp<int64_t>(M * (x - Rm * s) / den, 0, M);
      }
    }
    int64_t gv = value;
    if (v[15] > -100) {
      value = sixteen ? int64_t(std::pow(value / 32768.0, g) * 32767.0 + 0.5) : int64_t(std::pow(value / 255.0, g) * 255.0);
    }
    if (v[30] != 0) value = contrast(x, value), gv = contrast(x, gv);
    // Mask modes 3 and up are left out because KfEdgeMaskPixel applies lightness to them itself.
    if (v[8] < 3 && v[7] != 0) value = lightness(value), gv = lightness(gv);
    curve[x] = int32_t(std::clamp<int64_t>(value, 0, M));
    if (glow) glow[x] = int32_t(std::clamp<int64_t>(gv, 0, M));
  }
}

void KfDetailCurve(int32_t minMax, bool sixteen, int32_t* curve) {
  const int32_t M = sixteen ? 32768 : 255;
  // The two slopes meet at minMax 50, where both give 100. At 100 p is 0 and the curve is the
  // identity, which is why KfDetailWeight skips it there.
  const int32_t p = minMax <= 50 ? 400 - 6 * minMax : (100 - minMax) * 2;
  const double e = 1.0 / ((p + 100) / 100.0);
  for (int32_t j = 0; j <= M; ++j) {
    const int32_t i = M - j;
    const int32_t a = int32_t(std::pow(double(i) / M, 1.0 / e) * M + 0.5);
    const int32_t b = int32_t(std::pow(double(j) / M, e) * M + 0.5);
    // Averages a power curve with its mirrored inverse, so 0 stays 0 and M stays M. For minMax 50
    // in 8 bits, j 51 gives b 114 and a 163, hence 206 / 2 = 103.
    curve[j] = (b - a + M) / 2;
  }
}
