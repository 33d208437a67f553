// Tintvane's per-pixel arithmetic and the render driver's table rules, free of
// the framework's globals: the worker and the driver call them with the cached
// control values, and the native tests check them against numpy transcriptions.
// All arithmetic is integer and truncates toward zero unless a rule says
// otherwise; weights are 0..255 in both depths.
#pragma once

#include <cstdint>
#include <vector>

namespace tv {

// The working scale of one render.
struct Scale {
  int32_t M = 255, H = 128, Q = 64, D = 1, textureDivisor = 128;
  bool sixteen = false;
};
Scale MakeScale(bool sixteen);

struct Rgb {
  int32_t r = 0, g = 0, b = 0;
};

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline Rgb ClampRgb(Rgb c, int32_t M) { return Rgb{Clamp(c.r, 0, M), Clamp(c.g, 0, M), Clamp(c.b, 0, M)}; }

inline int32_t Y601(const Rgb& c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }
inline int32_t Y709(const Rgb& c) { return (213 * c.r + 715 * c.g + 72 * c.b) / 1000; }
inline int32_t ChromaU(const Rgb& c) { return (500 * c.b - 331 * c.g - 169 * c.r) / 500; }
inline int32_t ChromaV(const Rgb& c) { return (500 * c.r - 418 * c.g - 82 * c.b) / 500; }
inline Rgb FromYuv(int32_t y, int32_t u, int32_t v) {
  return Rgb{y + 1402 * v / 2000, y - (714 * v + 346 * u) / 2000, y + 1771 * u / 2000};
}
// Blend by a 0..255 weight and by a percentage.
inline int32_t BlendW(int32_t w, int32_t a, int32_t b) { return (w * a + (255 - w) * b) / 255; }
inline int32_t BlendP(int32_t p, int32_t a, int32_t b) { return (p * a + (100 - p) * b) / 100; }

// Division by a divisor fixed for a render, without a division instruction:
// the multiply-and-shift of the round-up method, exact for every 32-bit
// unsigned value and divisor from 1 on (Signed: truncated toward zero, as /
// with a positive divisor gives it).
struct Divisor {
  uint32_t m = 1;
  uint32_t s1 = 0, s2 = 0;
  Divisor() = default;
  explicit Divisor(uint32_t d) {
    uint32_t l = 0;
    while (l < 32 && (uint64_t(1) << l) < d) ++l;  // ceil(log2 d)
    m = uint32_t((uint64_t(1) << 32) * ((uint64_t(1) << l) - d) / d + 1);
    s1 = l < 1 ? l : 1, s2 = l > 1 ? l - 1 : 0;
  }
  uint32_t Of(uint32_t n) const {
    const uint32_t t = uint32_t((uint64_t(m) * n) >> 32);
    return (t + ((n - t) >> s1)) >> s2;
  }
  int32_t Signed(int32_t n) const {
    const uint32_t sign = uint32_t(n >> 31);
    const uint32_t q = Of((uint32_t(n) ^ sign) - sign);
    return int32_t((q ^ sign) - sign);
  }
};

// A colour control (COLORREF: r | g << 8 | b << 16) as 8-bit channels.
inline Rgb ColourOf(int32_t value) { return Rgb{value & 255, (value >> 8) & 255, (value >> 16) & 255}; }
// IntSqrt over 64 bits (gradient distances of large images pass 2^31).
inline int32_t IntSqrt64(int64_t n);
// y0 + (y1 - y0)(x - x0) / (x1 - x0); 0 when x0 = x1.
int32_t Interpolate(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1);

// --- the driver's conditions (read from the cached control values) ---------

// What one render has to do. `values` holds the control values by number;
// `selective` the 9 x 5 values of table 21 (row-major); `curveIdentity[k]`
// whether curve k's points 0 and 1 are (0, 0) and (159, 159).
struct Conditions {
  bool toneStage[7] = {};
  bool anyTone = false, selective = false, polarizer = false, fx1 = false, ndGrad = false;
  bool maskDisplay = false, diffusionPass = false, paperPass = false, frameShape = false, edgeShaping = false;
  bool workToDo = false;
  int32_t grainPlanes = 0;  // 0 without grain
};
Conditions DeriveConditions(const int32_t* values, const int32_t* selective, const bool* curveIdentity);
// Rows the worker steps through: h per pass that runs.
int32_t ProgressTotal(const Conditions& c, int32_t h);
// The controls of tone stage k in AdjustToneTable's order: intensity,
// brightness, shadows, highlights, link, exposure.
extern const int32_t kToneStageControls[7][6];

// Grain tone weighting (array 14): trunc(255 sqrt(i / 512) - i) clamped to 0..255.
std::vector<int32_t> GrainToneTable();
// The percentile bounds of steps 10.5 and 11.5 over w x h values of 0..32768
// (values above count as 32768): found is false for an empty area.
struct Percentiles {
  int32_t low = 0, high = 0;
  bool found = false;
};
Percentiles FindPercentiles(const uint16_t* values, int64_t count, int64_t stride);
// The same in two steps, so that parts of a field can be counted apart:
// values (above 32768 counted as 32768) added to kHistogramBins bins, then the
// bounds of a histogram of `count` values.
constexpr int32_t kHistogramBins = 32769;
void AddToHistogram(const uint16_t* values, int64_t count, int64_t stride, int64_t* bins);
Percentiles PercentilesOfHistogram(const int64_t* bins, int64_t count);
// The frame softness S mapped through the roundness R.
int32_t MapSoftness(int32_t softness, int32_t roundness);
// The frame mask's stretch bounds from the percentiles and the mapped softness.
void FrameStretchBounds(int32_t low, int32_t high, int32_t mappedSoftness, int32_t* outLow, int32_t* outHigh);
// Grain blur radius (tenths of a pixel) and frame blur radius.
int32_t GrainBlurRadius(int32_t size, int32_t zoom);
int32_t FrameBlurRadius(int32_t roundness, int32_t minWH, int32_t zoom);
// The grain size after Scale to Image Size.
int32_t GrainSize(int32_t size, bool scaleToImage, int32_t fullW, int32_t fullH);
// The pattern cell and grid of the frame's edge shaping; a cell below 1 counts as 1.
void EdgePatternSize(int32_t size273, int32_t fullW, int32_t fullH, bool rectangular, int32_t* pw, int32_t* ph);

// Frame geometry in pass pixels.
struct FrameGeometry {
  int32_t outer = 0, right0 = 0, bottom0 = 0, border = 0, left1 = 0, right1 = 0, bottom1 = 0;
  int32_t inner = 0, left2 = 0, right2 = 0, bottom2 = 0;
  double fOuter = 0, fMiddle = 0, fInner = 0;
};
FrameGeometry MakeFrameGeometry(const int32_t* values, int32_t passW, int32_t passH, int32_t fullW, int32_t fullH,
                                int32_t zoom);
// The frame mask (plane 0 border weight, plane 1 inside weight) at (x, y) with
// the edge pattern value p (array 27, 128 without shaping).
void FrameMaskAt(const int32_t* values, const FrameGeometry& g, bool shaping, int32_t pattern, int32_t x, int32_t y,
                 int32_t* plane0, int32_t* plane1);

// --- gradient weight (Grad, ND-Grad, diffusion gradient, vignette, masks) --

struct Gradient {
  bool circular = false, middle = false, invert = false, wide = true;
  double sinA = 0, cosA = 1;
  int32_t start = 0, width = 1, W = 1, H = 1, cx = 0, cy = 0, f = 101;
};
// o offset, n density, r rotation, e ellipticity; W, H the pass size; (cx, cy)
// the effect centre in pass pixels; wide: the full image is at least as wide as high.
Gradient MakeGradient(int32_t o, int32_t n, int32_t r, int32_t e, bool circular, bool middle, bool invert, int32_t W,
                      int32_t H, int32_t cx, int32_t cy, bool wide);
inline int32_t GradientWeight(const Gradient& g, int32_t x, int32_t y);

// --- stages ------------------------------------------------------------------

// Summer colour, colour warmth and polarizer (FX1, main pass).
inline Rgb SummerColour(Rgb c, int32_t intensity54, int32_t redYellow55);
struct Warmth {
  int32_t redLo, redHi, greenLo, greenHi, blueLo, blueHi;
};
Warmth MakeWarmth(const Scale& s, int32_t coolWarm132, int32_t greenMag34);
inline Rgb ColourWarmth(const Scale& s, const Warmth& w, Rgb c);
inline Rgb Polarizer(const Scale& s, Rgb c, int32_t sky24, int32_t foliage42, int32_t skin286, int32_t brightness56);

// Grad (77 not 0) and ND-Grad (184 or 185 not 0); tables of M + 1 entries
// (null when the driver built none). `input` is the input pixel I.
inline Rgb GradStage(const Scale& s, const int32_t* values, const Gradient& g, const int32_t* table26, Rgb c,
                     Rgb input, int32_t x, int32_t y);
inline Rgb NdGradStage(const Scale& s, const int32_t* values, const Gradient& g, const int32_t* table20, Rgb c,
                       Rgb input, int32_t x, int32_t y);
// The tone protection of both gradients: t limited in the shadows and highlights.
inline int32_t ProtectTones(int32_t t, int32_t y8, int32_t shadows, int32_t highlights);

// Grain: noise values for one pixel (monochrome in g[0]; colour R, G, B in
// g[0..2]) from the texture samples tx (plane values / divisor, already on the
// working scale) and random draws rnd (in draw order), then the tone
// weighting and the overlay.
struct GrainInput {
  int32_t texture[4] = {};  // array 12 planes at the pixel, divided by the texture divisor
  int32_t random[4] = {};   // GaussianRandom(M) draws: mono uses [0]; colour g0, gR, gG, gB
};
// GrainStage is in TvLastStages.h.

// Diffusion: the blend of the pass input with its blurred copy (opacity 3,
// intensity 30), before the diffusion gradient.
inline Rgb DiffusionBlend(const Scale& s, const int32_t* values, Rgb p, Rgb blurred);
// Glow: the blurred glow mask value g laid over c in the glow colour.
inline Rgb GlowBlend(const Scale& s, const int32_t* values, int32_t g, Rgb c);
// Paper gloss against the blurred luminance bv.
inline Rgb PaperGloss(const Scale& s, const int32_t* values, Rgb p, int32_t bv);

// Vignette weight geometry (controls 93 to 96, 236; centre 3).
struct Vignette {
  int32_t band = 1, start = 0, cx = 0, cy = 0, shape = -100, invert = 0;
  bool wide = true;
  double sinA = 0, cosA = 1, p = 2, qh = 1, qw = 1, ph = 1, pw = 1;
};
Vignette MakeVignette(const int32_t* values, int32_t W, int32_t H, int32_t cx, int32_t cy, bool wide);
inline int32_t VignetteWeight(const Vignette& g, int32_t x, int32_t y);

// Vignette colour blend with weight t: VignetteColour in TvLastStages.h.

// Frame composition (control 110 not 0): rectangular, or shaped from the two
// mask planes of array 29 (0..32768 scale).
Rgb FrameRect(const Scale& s, const int32_t* values, const FrameGeometry& g, int32_t x, int32_t y, Rgb c);

// Final blends 1 to 4 against the reference pixel F: mask weight (when the mask
// is active), brush weight (when active), main intensity, luminance and colour.
inline Rgb FinalBlends(const Scale& s, const int32_t* values, bool maskActive, int32_t mw, bool brushActive,
                       int32_t bw, Rgb c, Rgb f);

// The remap tables (hue shift, saturation
// change, lightness change) of TechniColor (mode 2) and Infra Red (mode 3).
struct RemapTables {
  const int16_t* hue;
  const int16_t* saturation;
  const int16_t* lightness;
};
RemapTables FalseColourRemap(int32_t mode);

}  // namespace tv

#include "products/tintvane/render/TvLastStages.h"
#include "products/tintvane/render/TvMainStages.h"
