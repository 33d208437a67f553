/*
 * Turns control values into the numbers a render works with: which stages have work, percentile
 * bounds, blur radii, pattern sizes, and the geometry of frame, gradient and vignette. The
 * functions keep no state between calls; results pass through their arguments and returned
 * structs. DeriveConditions comes first, as its flags decide which fields are built. For the
 * frame, MakeFrameGeometry feeds both FrameMaskAt (soft or shaped edges) and FrameRect (straight
 * edges), while FindPercentiles, MapSoftness and FrameStretchBounds together set how the blurred
 * mask is stretched.
 */
#include "products/tintvane/render/TvStages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace tv {

namespace {

// Pi is taken as 3.141592 here, so whole turns do not give an exact sine of 0; more digits would
// shift every rotated gradient slightly.
constexpr double kDegree = 0.01745328888888889;

}  // namespace

Scale MakeScale(bool sixteen) {
  Scale s;
  if (sixteen) {
    // D lifts an 8-bit level to this scale: 255 * 128 = 32640, a little under M.
    s.M = 32768, s.H = 16384, s.Q = 8192, s.D = 128, s.textureDivisor = 1, s.sixteen = true;
  }
  return s;
}

// Does not clamp: an x outside x0..x1 extrapolates. The product is taken in 64 bits, the quotient
// truncates toward zero, and an empty interval gives 0, not y0.
int32_t Interpolate(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  if (x0 == x1) return 0;
  return int32_t(y0 + (int64_t(y1) - y0) * (int64_t(x) - x0) / (int64_t(x1) - x0));
}

// --- driver -------------------------------------------------------------------

const int32_t kToneStageControls[7][6] = {
    {19, 20, 25, 26, 27, 22},       {44, 45, 46, 48, 49, 79},       {43, 59, 80, 88, 118, 130},
    {245, 246, 247, 248, 249, 250}, {251, 252, 253, 254, 255, 256}, {257, 258, 259, 260, 261, 262},
    {81, 82, 83, 133, 57, 58}};

Conditions DeriveConditions(const int32_t* v, const int32_t* selective, const bool* curveIdentity) {
  Conditions c;
  for (int32_t k = 0; k < 7; ++k) {
    bool on = !curveIdentity[k];
    // The fifth control of a row (27 in the first) does not switch its stage on by itself, though
    // the table build still passes it on once the stage runs.
    for (int32_t j = 0; j < 6; ++j)
      if (j != 4 && v[kToneStageControls[k][j]] != 0) on = true;
    c.toneStage[k] = on;
    c.anyTone = c.anyTone || on;
  }
  // Only the first four of a row's five entries count, and a null table means no selective work.
  for (int32_t r = 0; r < 9 && selective; ++r)
    for (int32_t col = 0; col < 4; ++col)
      if (selective[r * 5 + col] != 0) c.selective = true;
  c.polarizer = v[24] != 0 || v[42] != 0 || v[286] != 0;
  c.ndGrad = v[184] != 0 || v[185] != 0;
  c.fx1 = v[132] != 0 || v[34] != 0 || v[54] != 0 || v[50] != 0 || v[56] != 0 || v[77] != 0 || c.polarizer || c.ndGrad;
  c.maskDisplay = v[16] != 0 || v[17] != 0;
  // Showing the mask suppresses the diffusion and paper passes, so maskDisplay has to be set
  // before these two lines.
  c.diffusionPass = (v[30] > 0 || v[121] > 0) && !c.maskDisplay;
  c.paperPass = v[21] != 0 && !c.maskDisplay;
  c.edgeShaping = v[264] != 0 || v[271] != 0 || v[272] != 0;
  c.frameShape = v[283] != 0 && (v[281] > 10 || c.edgeShaping) && (v[66] != 0 || v[69] != 0 || v[65] != 0);
  // This pair of values overrides every stage: workToDo is false even while the flags above stay
  // set.
  if (v[101] == -100 && v[110] == 0) {
    c.workToDo = false;
  } else {
    // frameShape is not among the terms; a frame brings work through v[110], its blend strength.
    c.workToDo = c.anyTone || c.selective || c.fx1 || c.diffusionPass || c.paperPass || v[70] != 0 || v[28] != 0 ||
                 v[110] != 0 || c.maskDisplay;
  }
  // One plane at 0, three from 100 up, and four for the values between.
  if (v[70] != 0) c.grainPlanes = v[134] == 0 ? 1 : (v[134] >= 100 ? 3 : 4);
  return c;
}

// Counts rows over all passes: 600 rows with both extra passes give 1800.
int32_t ProgressTotal(const Conditions& c, int32_t h) {
  if (!c.workToDo) return 0;
  return h + (c.paperPass ? h : 0) + (c.diffusionPass ? h : 0);
}

std::vector<int32_t> GrainToneTable() {
  std::vector<int32_t> t(256);
  // The curve peaks at 31 near i = 32 (63.75 - 32) and is back to 0 from 125 on; past 128 the
  // difference is negative and the clamp holds it at 0.
  for (int32_t i = 0; i < 256; ++i) t[i] = Clamp(int32_t(255.0 * std::sqrt(i / 512.0) - i), 0, 255);
  return t;
}

// Adds to what the bins hold, so the caller zeroes them first. Values above 32768 land in the last
// bin, which needs 32769 bins.
void AddToHistogram(const uint16_t* values, int64_t count, int64_t stride, int64_t* bins) {
  if (!values || !bins) return;
  for (int64_t i = 0; i < count; ++i) ++bins[std::min<int32_t>(values[i * stride], 32768)];
}

Percentiles PercentilesOfHistogram(const int64_t* bins, int64_t count) {
  Percentiles p;
  if (!bins || count < 1) return p;
  // Half a percent is passed over at each end: with 1000 values t is 5 and low is the sixth
  // smallest. Below 400 values t is 1, so one outlier is still ignored.
  int64_t t = count / 200;
  if (t == 0) t = 1;
  // The running count exceeds t at the latest at the last bin unless count <= t.
  int64_t run = 0;
  // These starting values survive when count is 1, as the run never exceeds t: low is then above
  // high although found is true.
  p.low = 32768;
  for (int32_t b = 0; b <= 32768; ++b)
    if ((run += bins[b]) > t) {
      p.low = b;
      break;
    }
  run = 0;
  p.high = 0;
  for (int32_t b = 32768; b >= 0; --b)
    if ((run += bins[b]) > t) {
      p.high = b;
      break;
    }
  p.found = true;
  return p;
}

namespace {

// The bounds of a small field (a thumbnail's) by two counts on the stack: 257
// steps of 128 values, then the values of the two steps the bounds lie in.
// The same bounds as the full histogram, without its 256 KB that every render
// thread would zero and walk per field, pushing its images out of the cache.
constexpr int64_t kSmallField = int64_t(1) << 16;

Percentiles SmallFieldPercentiles(const uint16_t* values, int64_t count, int64_t stride) {
  int32_t steps[257] = {};
  // 32768 >> 7 is 256, hence 257 steps. Fewer than 65536 values fit 32-bit counts.
  for (int64_t i = 0; i < count; ++i) ++steps[std::min<int32_t>(values[i * stride], 32768) >> 7];
  Percentiles p;
  p.low = 32768, p.high = 0, p.found = true;
  const int64_t t = std::max<int64_t>(count / 200, 1);
  if (count <= t) return p;
  int32_t lowStep = 256, highStep = 0;
  int64_t below = 0, above = 0;
  // run grows only after the test, so below holds the count before the chosen step and the fine
  // pass can resume from it.
  for (int64_t run = 0, s = 0; s <= 256; run += steps[s++])
    if (run + steps[s] > t) {
      lowStep = int32_t(s), below = run;
      break;
    }
  for (int64_t run = 0, s = 256; s >= 0; run += steps[s--])
    if (run + steps[s] > t) {
      highStep = int32_t(s), above = run;
      break;
    }
  int32_t low[128] = {}, high[128] = {};
  for (int64_t i = 0; i < count; ++i) {
    const int32_t v = std::min<int32_t>(values[i * stride], 32768);
    // Two separate tests, since both bounds may lie in the same step.
    if (v >> 7 == lowStep) ++low[v & 127];
    if (v >> 7 == highStep) ++high[v & 127];
  }
  for (int32_t f = 0; f < 128; ++f)
    if ((below += low[f]) > t) {
      p.low = lowStep * 128 + f;
      break;
    }
  for (int32_t f = 127; f >= 0; --f)
    if ((above += high[f]) > t) {
      p.high = highStep * 128 + f;
      break;
    }
  return p;
}

}  // namespace

Percentiles FindPercentiles(const uint16_t* values, int64_t count, int64_t stride) {
  if (!values || count < 1) return Percentiles{};
  if (count < kSmallField) return SmallFieldPercentiles(values, count, stride);
  std::vector<int64_t> bins(kHistogramBins, 0);
  AddToHistogram(values, count, stride, bins.data());
  return PercentilesOfHistogram(bins.data(), count);
}

// Bends the softness scale so that S = 0 lands on m, which falls as R grows, while -100 and 100
// stay fixed. With R = 50, m is -50: S = 50 gives -50 + 150 * 50 / 100 = 25, and S = -50 gives
// -75.
int32_t MapSoftness(int32_t S, int32_t R) {
  if (R <= 10) return S;
  int32_t m;
  if (R <= 20) m = 2 * (10 - R);
  else if (R <= 79) m = -R;
  else if (R <= 159) m = -80 - (R - 80) / 8;
  else m = -90 - (R - 160) / 32;
  return S < 0 ? Interpolate(S, -100, 0, -100, m) : Interpolate(S, 0, 100, m, 100);
}

void FrameStretchBounds(int32_t low, int32_t high, int32_t mapped, int32_t* outLow, int32_t* outHigh) {
  // A nearly flat field has no useful span, so the full range stands in for it.
  if (std::abs(high - low) < 128) low = 0, high = 32768;
  const int32_t k = (100 - mapped) * 64 / 200 + 64;
  // Each end moves in by a quarter of the span (mapped 100) to a half (mapped -100). For 0..32768
  // and mapped 0, k is 96 and the bounds are 12288 and 20480. At -100 both would meet at 16384;
  // the added 1 keeps them apart, as Stretch does nothing for equal bounds.
  const int32_t d = int32_t(int64_t(k) * (high - low) / 256);
  *outLow = std::max(0, low + d);
  *outHigh = std::min(32768, low + d == high - d ? high - d + 1 : high - d);
}

int32_t GrainBlurRadius(int32_t size, int32_t zoom) {
  const int32_t z = std::max(zoom, 1);
  // Rounds size / (4 * zoom) to the nearest whole: size 10 gives 3 at zoom 1 and 1 at zoom 2. Size
  // 1 gives 0, which Blur skips.
  return int32_t(std::floor((0.5 * size + z) / (2.0 * z)));
}

int32_t FrameBlurRadius(int32_t roundness, int32_t minWH, int32_t zoom) {
  const int64_t z = std::max(zoom, 1);
  // Rounded division by the zoom: roundness 20 on a 1000-pixel short side gives 40, or 20 at zoom
  // 2.
  return int32_t((2 * int64_t(roundness) * minWH / 500 + z) / (2 * z));
}

int32_t GrainSize(int32_t size, bool scaleToImage, int32_t fullW, int32_t fullH) {
  if (!scaleToImage) return size;
  // A long side of 1000 pixels is neutral; 4000 doubles the size and 250 halves it.
  return int32_t(std::sqrt(std::max(fullW, fullH) / 1000.0) * size);
}

void EdgePatternSize(int32_t size273, int32_t fullW, int32_t fullH, bool rectangular, int32_t* pw, int32_t* ph) {
  // Below 1 (an image under 50 pixels on its short side at the smallest Size)
  // the cell is one pixel.
  const int64_t cell = std::max<int64_t>(int64_t(size273) * std::min(fullW, fullH) / 500, 1);
  // For 3000 x 2000 and size 50 the cell is 200 and the pattern 150 x 100; the rectangular kind
  // makes that 151 x 101, so that there is a middle row and column.
  int64_t w = std::max<int64_t>(int64_t(fullW) * 10 / cell, 1), h = std::max<int64_t>(int64_t(fullH) * 10 / cell, 1);
  if (rectangular) {
    if (w % 2 == 0) ++w;
    if (h % 2 == 0) ++h;
  }
  *pw = int32_t(std::min<int64_t>(w, 1 << 20));
  *ph = int32_t(std::min<int64_t>(h, 1 << 20));
}

FrameGeometry MakeFrameGeometry(const int32_t* v, int32_t passW, int32_t passH, int32_t fullW, int32_t fullH,
                                int32_t zoom) {
  FrameGeometry g;
  const int64_t m = std::min(passW, passH);
  g.outer = int32_t(v[66] * m / 4000);
  // right0 and bottom0 are the last pixels inside the outer band: with width 3000 and outer 50,
  // right0 is 2949 and columns 2950 to 2999 are the band.
  g.right0 = passW - g.outer - 1;
  g.bottom0 = passH - g.outer - 1;
  g.border = int32_t(v[69] * m / 4000);
  g.left1 = g.outer + g.border;
  g.right1 = g.right0 - g.border;
  g.bottom1 = g.bottom0 - g.border;
  g.inner = int32_t(v[65] * m / 4000);
  g.left2 = g.left1 + g.inner;
  g.right2 = g.right1 - g.inner;
  g.bottom2 = g.bottom1 - g.inner;
  const double s = std::min(fullW, fullH) / 500.0;
  const double z = std::max(zoom, 1);
  // Pixels of edge shift per pattern level. On a 1000-pixel short side, edge 53 at zoom 1 gives 2
  // / 8 = 0.25, so a pattern value of 0 shifts by -32. An edge of 103 would divide by zero.
  auto factor = [&](int32_t edge) { return s / ((103 - edge) * 16 * z / 100); };
  g.fOuter = factor(v[264]);
  g.fMiddle = factor(v[271]);
  g.fInner = factor(v[272]);
  return g;
}

void FrameMaskAt(const int32_t* v, const FrameGeometry& g, bool shaping, int32_t pattern, int32_t x, int32_t y,
                 int32_t* p0, int32_t* p1) {
  int32_t oo = 0, om = 0, oi = 0;
  if (shaping) {
    // Pattern level 128 leaves the edges straight.
    const int32_t d = pattern - 128;
    if (v[264] != 0) oo = int32_t(d * g.fOuter);
    if (v[271] != 0) om = int32_t(d * g.fMiddle);
    if (v[272] != 0) oi = int32_t(d * g.fInner);
  }
  // Tested from the outside in, so where shifted edges cross the outer band wins. p0 marks the
  // border and p1 the picture; both are 0 in the outer and inner bands.
  if (v[66] != 0 && (x < g.outer - oo || x > g.right0 + oo || y < g.outer - oo || y > g.bottom0 + oo)) {
    *p0 = 0, *p1 = 0;
  } else if (v[69] != 0 && (x < g.left1 - om || x > g.right1 + om || y < g.left1 - om || y > g.bottom1 + om)) {
    *p0 = 32768, *p1 = 0;
  } else if (v[65] == 0) {
    *p0 = 0, *p1 = 32768;
  } else if (g.left2 - oi <= x && x <= g.right2 + oi && g.left2 - oi <= y && y <= g.bottom2 + oi) {
    *p0 = 0, *p1 = 32768;
  } else {
    *p0 = 0, *p1 = 0;
  }
}

// --- gradient -------------------------------------------------------------------

Gradient MakeGradient(int32_t o, int32_t n, int32_t r, int32_t e, bool circular, bool middle, bool invert, int32_t W,
                      int32_t H, int32_t cx, int32_t cy, bool wide) {
  Gradient g;
  g.circular = circular, g.middle = middle, g.invert = invert, g.wide = wide;
  g.W = std::max(W, 1), g.H = std::max(H, 1), g.cx = cx, g.cy = cy;
  g.f = 101 - e;
  if (g.f == 0) g.f = 1;
  if (circular) {
    const int32_t hd = IntSqrt64(int64_t(g.W / 2) * g.W / 2 + int64_t(g.H / 2) * g.H / 2);
    const int64_t ofs = int64_t(o) * hd;
    // The ramp is centred on the radius o / 255 of the half diagonal. With hd 1000, o 255 and n
    // 128 the width is 1000 and the start 500; a zero width becomes 1.
    int64_t width = ((2 * ofs) / 255) * n / 256;
    if (width == 0) width = 1;
    g.width = int32_t(width);
    g.start = int32_t(ofs / 255 - width / 2);
    const double a = (180 - r) * kDegree;
    g.sinA = std::sin(a), g.cosA = std::cos(a);
  } else {
    const int64_t ofs = int64_t(o) * g.H, dens = int64_t(n) * g.H;
    // The middle form doubles the ramp: for H = 1000 and n = 128, half is 500 instead of 250.
    const int64_t half = middle ? dens / 256 : dens / 512;
    const int64_t c = ofs / 255;
    g.start = int32_t(c - half);
    g.width = int32_t(2 * half == 0 ? 1 : 2 * half);
    // Set exactly, because 360 * kDegree falls just short of a full turn and would leave a tiny
    // tilt.
    if (r == 0) {
      g.sinA = 0, g.cosA = 1;
    } else {
      const double a = (360 - r) * kDegree;
      g.sinA = std::sin(a), g.cosA = std::cos(a);
    }
  }
  return g;
}

// --- FX1 ------------------------------------------------------------------------

Warmth MakeWarmth(const Scale& s, int32_t k132, int32_t k34) {
  // Maps -100..100 to 0..255; 0 truncates to 127, so 255 - k is then 128.
  const int32_t k = (k132 + 100) * 255 / 200;
  return Warmth{k * s.D + s.H, k * s.D - s.H, (128 - k34) * s.D + s.H, (128 - k34) * s.D - s.H,
                (255 - k) * s.D + s.H, (255 - k) * s.D - s.H};
}

// --- Grad and ND-Grad -------------------------------------------------------------

// --- diffusion, glow, paper, vignette weight ------------------------------------------

Vignette MakeVignette(const int32_t* v, int32_t W, int32_t H, int32_t cx, int32_t cy, bool wide) {
  Vignette g;
  W = std::max(W, 1), H = std::max(H, 1);
  g.cx = cx, g.cy = cy, g.wide = wide, g.shape = v[95], g.invert = v[236];
  const int32_t hd = IntSqrt64(int64_t(W / 2) * W / 2 + int64_t(H / 2) * H / 2);
  const int64_t ofs = int64_t(v[93]) * hd;
  int64_t band = ((2 * ofs) / 255) * v[94] / 256;
  if (band == 0) band = 1;
  g.band = int32_t(band);
  g.start = int32_t(ofs / 255 - band / 2);
  const double a = (180 - v[96]) * kDegree;
  g.sinA = std::sin(a), g.cosA = std::cos(a);
  const double shape = v[95];
  // The two pieces meet at 8 for shape 90; the exponent is 2 at shape 0 and climbs faster past 90,
  // to 16 at 100.
  g.p = shape >= 90 ? (shape - 90) * 8 / 10 + 8 : shape * 6 / 90 + 2;
  const double hw = double(H) / W, wh = double(W) / H;
  // Shape -100 gives a weight of 1 and shape 0 the full squared aspect ratio: with W = 2H, qh is 1
  // and 0.25.
  g.qh = (hw * hw - 1) * (shape + 100) / 100 + 1;
  g.qw = (wh * wh - 1) * (shape + 100) / 100 + 1;
  g.ph = std::pow(hw, g.p), g.pw = std::pow(wh, g.p);
  return g;
}

// --- frame, final blends -------------------------------------------------------------

Rgb FrameRect(const Scale& s, const int32_t* v, const FrameGeometry& g, int32_t x, int32_t y, Rgb c) {
  const int32_t I = v[110];
  const Rgb fk = ColourOf(v[29]), bk = ColourOf(v[68]);
  const Rgb frame{fk.r * s.D, fk.g * s.D, fk.b * s.D}, border{bk.r * s.D, bk.g * s.D, bk.b * s.D};
  auto paint = [&](const Rgb& k) {
    return I >= 100 ? k : Rgb{BlendP(I, k.r, c.r), BlendP(I, k.g, c.g), BlendP(I, k.b, c.b)};
  };
  // The same outside-in order as FrameMaskAt, with unshifted edges.
  const bool outer = v[66] != 0 && (x < g.outer || x > g.right0 || y < g.outer || y > g.bottom0);
  if (!outer) {
    if (v[69] != 0 && !(g.left1 <= x && x <= g.right1 && g.left1 <= y && y <= g.bottom1))
      return ClampRgb(paint(border), s.M);
    if (v[65] == 0 || (g.left2 <= x && x <= g.right2 && g.left2 <= y && y <= g.bottom2)) return c;
  }
  // Reached by the outer and inner bands alone: v[285] leaves these unpainted, while the border
  // above is still drawn.
  if (v[285] != 0) return c;
  return ClampRgb(paint(frame), s.M);
}

}  // namespace tv
