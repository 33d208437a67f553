#include "products/tintvane/render/TvStages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace tv {

namespace {

constexpr double kDegree = 0.01745328888888889;

int32_t Lookup(const int32_t* table, int32_t size, int32_t v) {
  if (!table || size < 1) return v;
  return table[Clamp(v, 0, size - 1)];
}

Rgb Shifted(const Scale& s, int32_t colour, Rgb c) {
  const Rgb x = ColourOf(colour);
  return Rgb{x.r * s.D - s.H + c.r, x.g * s.D - s.H + c.g, x.b * s.D - s.H + c.b};
}

}  // namespace

Scale MakeScale(bool sixteen) {
  Scale s;
  if (sixteen) {
    s.M = 32768, s.H = 16384, s.Q = 8192, s.D = 128, s.textureDivisor = 1, s.sixteen = true;
  }
  return s;
}

int32_t IntSqrt64(int64_t n) { return n >= 1 ? int32_t(std::sqrt(double(n))) : 0; }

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
    for (int32_t j = 0; j < 6; ++j)
      if (j != 4 && v[kToneStageControls[k][j]] != 0) on = true;
    c.toneStage[k] = on;
    c.anyTone = c.anyTone || on;
  }
  for (int32_t r = 0; r < 9 && selective; ++r)
    for (int32_t col = 0; col < 4; ++col)
      if (selective[r * 5 + col] != 0) c.selective = true;
  c.polarizer = v[24] != 0 || v[42] != 0 || v[286] != 0;
  c.ndGrad = v[184] != 0 || v[185] != 0;
  c.fx1 = v[132] != 0 || v[34] != 0 || v[54] != 0 || v[50] != 0 || v[56] != 0 || v[77] != 0 || c.polarizer || c.ndGrad;
  c.maskDisplay = v[16] != 0 || v[17] != 0;
  c.diffusionPass = (v[30] > 0 || v[121] > 0) && !c.maskDisplay;
  c.paperPass = v[21] != 0 && !c.maskDisplay;
  c.edgeShaping = v[264] != 0 || v[271] != 0 || v[272] != 0;
  c.frameShape = v[283] != 0 && (v[281] > 10 || c.edgeShaping) && (v[66] != 0 || v[69] != 0 || v[65] != 0);
  if (v[101] == -100 && v[110] == 0) {
    c.workToDo = false;
  } else {
    c.workToDo = c.anyTone || c.selective || c.fx1 || c.diffusionPass || c.paperPass || v[70] != 0 || v[28] != 0 ||
                 v[110] != 0 || c.maskDisplay;
  }
  if (v[70] != 0) c.grainPlanes = v[134] == 0 ? 1 : (v[134] >= 100 ? 3 : 4);
  return c;
}

int32_t ProgressTotal(const Conditions& c, int32_t h) {
  if (!c.workToDo) return 0;
  return h + (c.paperPass ? h : 0) + (c.diffusionPass ? h : 0);
}

std::vector<int32_t> GrainToneTable() {
  std::vector<int32_t> t(256);
  for (int32_t i = 0; i < 256; ++i) t[i] = Clamp(int32_t(255.0 * std::sqrt(i / 512.0) - i), 0, 255);
  return t;
}

void AddToHistogram(const uint16_t* values, int64_t count, int64_t stride, int64_t* bins) {
  if (!values || !bins) return;
  for (int64_t i = 0; i < count; ++i) ++bins[std::min<int32_t>(values[i * stride], 32768)];
}

Percentiles PercentilesOfHistogram(const int64_t* bins, int64_t count) {
  Percentiles p;
  if (!bins || count < 1) return p;
  int64_t t = count / 200;
  if (t == 0) t = 1;
  // The running count exceeds t at the latest at the last bin unless count <= t.
  int64_t run = 0;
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
  for (int64_t i = 0; i < count; ++i) ++steps[std::min<int32_t>(values[i * stride], 32768) >> 7];
  Percentiles p;
  p.low = 32768, p.high = 0, p.found = true;
  const int64_t t = std::max<int64_t>(count / 200, 1);
  if (count <= t) return p;
  int32_t lowStep = 256, highStep = 0;
  int64_t below = 0, above = 0;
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
  if (std::abs(high - low) < 128) low = 0, high = 32768;
  const int32_t k = (100 - mapped) * 64 / 200 + 64;
  const int32_t d = int32_t(int64_t(k) * (high - low) / 256);
  *outLow = std::max(0, low + d);
  *outHigh = std::min(32768, low + d == high - d ? high - d + 1 : high - d);
}

int32_t GrainBlurRadius(int32_t size, int32_t zoom) {
  const int32_t z = std::max(zoom, 1);
  return int32_t(std::floor((0.5 * size + z) / (2.0 * z)));
}

int32_t FrameBlurRadius(int32_t roundness, int32_t minWH, int32_t zoom) {
  const int64_t z = std::max(zoom, 1);
  return int32_t((2 * int64_t(roundness) * minWH / 500 + z) / (2 * z));
}

int32_t GrainSize(int32_t size, bool scaleToImage, int32_t fullW, int32_t fullH) {
  if (!scaleToImage) return size;
  return int32_t(std::sqrt(std::max(fullW, fullH) / 1000.0) * size);
}

void EdgePatternSize(int32_t size273, int32_t fullW, int32_t fullH, bool rectangular, int32_t* pw, int32_t* ph) {
  // Below 1 (an image under 50 pixels on its short side at the smallest Size)
  // the cell is one pixel.
  const int64_t cell = std::max<int64_t>(int64_t(size273) * std::min(fullW, fullH) / 500, 1);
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
    const int32_t d = pattern - 128;
    if (v[264] != 0) oo = int32_t(d * g.fOuter);
    if (v[271] != 0) om = int32_t(d * g.fMiddle);
    if (v[272] != 0) oi = int32_t(d * g.fInner);
  }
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
    int64_t width = ((2 * ofs) / 255) * n / 256;
    if (width == 0) width = 1;
    g.width = int32_t(width);
    g.start = int32_t(ofs / 255 - width / 2);
    const double a = (180 - r) * kDegree;
    g.sinA = std::sin(a), g.cosA = std::cos(a);
  } else {
    const int64_t ofs = int64_t(o) * g.H, dens = int64_t(n) * g.H;
    const int64_t half = middle ? dens / 256 : dens / 512;
    const int64_t c = ofs / 255;
    g.start = int32_t(c - half);
    g.width = int32_t(2 * half == 0 ? 1 : 2 * half);
    if (r == 0) {
      g.sinA = 0, g.cosA = 1;
    } else {
      const double a = (360 - r) * kDegree;
      g.sinA = std::sin(a), g.cosA = std::cos(a);
    }
  }
  return g;
}

int32_t GradientWeight(const Gradient& g, int32_t x, int32_t y) {
  int64_t t;
  if (g.circular) {
    const double dx = x - g.cx, dy = y - g.cy;
    const double u = dx * g.sinA + dy * g.cosA, v = dx * g.cosA - dy * g.sinA;
    const double d2 = g.wide ? u * u * 100 / g.f + v * v : v * v * 100 / g.f + u * u;
    t = (int64_t(IntSqrt64(int64_t(d2))) - g.start) * 255 / g.width;
  } else {
    const int64_t p = int64_t((x - g.W / 2) * g.sinA + (y - g.H / 2) * g.cosA + g.H / 2);
    t = 255 + (int64_t(g.start) - p) * 255 / g.width;
    if (g.middle) {
      if (t > 128) t = 255 - t;
      t *= 2;
    }
  }
  t = std::clamp<int64_t>(t, 0, 255);
  return int32_t(g.invert ? 255 - t : t);
}

// --- FX1 ------------------------------------------------------------------------

Rgb SummerColour(Rgb c, int32_t k54, int32_t k55) {
  if (k54 <= 0) return c;
  const int32_t e = (1792 * c.b - 1184 * c.g - 608 * c.r) / 255;
  const int32_t f = (416 * (6 * c.r - 5 * c.g - c.b)) / 255;
  const int32_t d = f - e, w = 100 - k54 / 16;
  Rgb o = c;
  o.r = ((c.r + d) * k54 / 16 + c.r * w) / 100;
  o.g = ((c.g + k55 * d / 100) * k54 / 16 + c.g * w) / 100;
  return o;
}

Warmth MakeWarmth(const Scale& s, int32_t k132, int32_t k34) {
  const int32_t k = (k132 + 100) * 255 / 200;
  return Warmth{k * s.D + s.H, k * s.D - s.H, (128 - k34) * s.D + s.H, (128 - k34) * s.D - s.H,
                (255 - k) * s.D + s.H, (255 - k) * s.D - s.H};
}

Rgb ColourWarmth(const Scale& s, const Warmth& w, Rgb c) {
  return OnScale(s, [&](auto M, auto H, auto, auto) {
    auto one = [&](int32_t v, int32_t lo, int32_t hi) {
      if (v <= H) return int32_t(int64_t(v) * lo / M);
      return int32_t(M - int64_t(M - hi) * (M - v) / M);
    };
    return Rgb{one(c.r, w.redLo, w.redHi), one(c.g, w.greenLo, w.greenHi), one(c.b, w.blueLo, w.blueHi)};
  });
}

Rgb Polarizer(const Scale& s, Rgb c, int32_t sky, int32_t foliage, int32_t skin, int32_t brightness) {
  int32_t Y = Y601(c);
  const int32_t U = ChromaU(c), V = ChromaV(c);
  const int32_t n = (sky != 0) + (foliage != 0) + (skin != 0);
  auto q = [&](int32_t a) { return Clamp(a * 50 / 16 + s.M, 0, s.M) / s.D; };
  auto blend = [&](int32_t x, int32_t qq) { return qq < 255 ? (qq * x + (255 - qq) * Y) / 255 : x; };
  if (n > 0) {
    int32_t sum = 0;
    if (sky != 0) {
      int32_t v = 6 * c.r - 5 * Y;
      v = blend(v, q(c.b - 2 * c.r + c.g));
      if (sky != 100) v = (sky * v + (100 - sky) * Y) / 100;
      sum = v;
    }
    if (foliage != 0) {
      int32_t f = c.r + 4 * (c.g - c.b);
      f = blend(f, q(c.g - 2 * c.b + c.r));
      f = blend(f, q(c.b - 2 * c.r + c.g));
      if (foliage != 100) f = ((100 - foliage) * Y + foliage * f) / 100;
      sum += f;
    }
    if (skin != 0) {
      int32_t k = 3 * c.r - c.b - c.g;
      k = blend(k, q(c.g - 2 * c.b + c.r));
      if (skin != 100) k = ((100 - skin) * Y + skin * k) / 100;
      sum += k;
    }
    Y = n == 1 ? (sum + 2 * Y) / 3 : (n == 2 ? (sum + Y) / 3 : sum / 3);
  }
  if (brightness != 0) {
    const int32_t b = brightness * 2 + 129;
    const int32_t mn = std::min({c.r, c.g, c.b}), mx = std::max({c.r, c.g, c.b});
    Y = Y + ((255 - b) * mn + b * mx) / 255 - (mn + mx) / 2;
  }
  return FromYuv(Y, U, V);
}

// --- Grad and ND-Grad -------------------------------------------------------------

int32_t ProtectTones(int32_t t, int32_t y8, int32_t shadows, int32_t highlights) {
  if (shadows != 0 && y8 < 2 * shadows) t = std::min(t, y8 * 256 / (2 * shadows));
  if (highlights != 0 && y8 > 255 - 2 * highlights) t = std::min(t, (255 - y8) * 256 / (2 * highlights));
  return t;
}

Rgb GradStage(const Scale& s, const int32_t* v, const Gradient& g, const int32_t* table26, Rgb c, Rgb input,
              int32_t x, int32_t y) {
  int32_t t = GradientWeight(g, x, y);
  if (v[231] != 0 || v[232] != 0) t = ProtectTones(t, Y709(input) / s.D, v[231], v[232]);
  const int32_t mode = v[76];
  const Rgb s1 = Shifted(s, v[135], c);
  Rgb o;
  auto each = [&](auto fn) { o = Rgb{fn(0), fn(1), fn(2)}; };
  auto ch = [](const Rgb& p, int i) { return i == 0 ? p.r : (i == 1 ? p.g : p.b); };
  if (mode == 2 || mode == 6) {
    const Rgb s2 = Shifted(s, v[137], c);
    each([&](int i) { return (t * ch(s1, i) + (255 - t) * ch(s2, i)) / 255; });
  } else if (mode == 3 || mode == 7) {
    const Rgb s2 = Shifted(s, v[137], c), sm = Shifted(s, v[35], c);
    if (t < 128) {
      const int32_t j = t;
      each([&](int i) { return (ch(s2, i) * (128 - j) + ch(sm, i) * j) / 128; });
    } else {
      const int32_t j = 255 - t;
      each([&](int i) { return (ch(s1, i) * (128 - j) + ch(sm, i) * j) / 128; });
    }
  } else {
    each([&](int i) { return (t * ch(s1, i) + (255 - t) * ch(c, i)) / 255; });
  }
  const int32_t k77 = v[77];
  if (k77 < 100) o = Rgb{BlendP(k77, o.r, c.r), BlendP(k77, o.g, c.g), BlendP(k77, o.b, c.b)};
  if (v[242] != 0) {
    const int32_t yb = Y601(c);
    const Rgb cl = ClampRgb(o, s.M);
    const int32_t yn = v[242] == 128 ? yb : ((128 - v[242]) * Y601(cl) + v[242] * yb) / 128;
    o = FromYuv(yn, ChromaU(cl), ChromaV(cl));
  }
  if (v[263] != 0 && table26) {
    const int32_t n = s.M + 1;
    if (t == 255 || mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 7) {
      o = Rgb{Lookup(table26, n, o.r), Lookup(table26, n, o.g), Lookup(table26, n, o.b)};
    } else if (t > 0) {
      o = Rgb{BlendW(t, Lookup(table26, n, o.r), o.r), BlendW(t, Lookup(table26, n, o.g), o.g),
              BlendW(t, Lookup(table26, n, o.b), o.b)};
    }
  }
  return o;
}

Rgb NdGradStage(const Scale& s, const int32_t* v, const Gradient& g, const int32_t* table20, Rgb c, Rgb input,
                int32_t x, int32_t y) {
  int32_t t = GradientWeight(g, x, y);
  if (v[229] != 0 || v[230] != 0) t = ProtectTones(t, Y709(input) / s.D, v[229], v[230]);
  if (!table20) return c;
  const int32_t n = s.M + 1;
  if (t == 255) return Rgb{Lookup(table20, n, c.r), Lookup(table20, n, c.g), Lookup(table20, n, c.b)};
  if (t > 0)
    return Rgb{BlendW(t, Lookup(table20, n, c.r), c.r), BlendW(t, Lookup(table20, n, c.g), c.g),
               BlendW(t, Lookup(table20, n, c.b), c.b)};
  return c;
}

// --- diffusion, glow, paper, vignette weight ------------------------------------------

Rgb DiffusionBlend(const Scale& s, const int32_t* v, Rgb p, Rgb bl) {
  const int32_t o = v[3];
  Rgb r = OnScale(s, [&](auto M, auto H, auto Q, auto) {
    auto one = [&](int32_t pc, int32_t b) {
      const int32_t a = b >= H ? int32_t(M - 2 * int64_t(M - b) * (M - pc) / M) : int32_t(2 * int64_t(pc) * b / M);
      const int32_t m = pc / 2 + Q;
      const int32_t sb = pc >= H ? int32_t(M - 2 * int64_t(M - m) * (M - b) / M) : int32_t(2 * int64_t(m) * b / M);
      if (o <= 0) return a;
      if (o < 50) return (o * sb + (50 - o) * a) / 50;
      if (o == 50) return sb;
      if (o < 100) return ((o - 50) * b + (100 - o) * sb) / 50;
      return b;
    };
    return Rgb{one(p.r, bl.r), one(p.g, bl.g), one(p.b, bl.b)};
  });
  const int32_t k = v[30];
  if (k < 100) r = Rgb{((100 - k) * p.r + k * r.r) / 100, ((100 - k) * p.g + k * r.g) / 100, ((100 - k) * p.b + k * r.b) / 100};
  return r;
}

Rgb GlowBlend(const Scale& s, const int32_t* v, int32_t g, Rgb c) {
  const int32_t M = s.M, e = v[235];
  if (e > 0) g = g + e * g / 128;
  else if (e < 0) g = g + (M - g) * e / 128;
  g = Clamp(g, 0, M);
  const Rgb k = ColourOf(v[120]);
  Rgb col{k.r * s.D, k.g * s.D, k.b * s.D};
  const int32_t i = v[121];
  if (i != 100) col = Rgb{BlendP(i, col.r, c.r), BlendP(i, col.g, c.g), BlendP(i, col.b, c.b)};
  return OnScale(s, [&](auto Mc, auto, auto, auto) {
    auto one = [&](int32_t ch, int32_t cc) { return int32_t((int64_t(Mc - g) * ch + int64_t(g) * cc) / Mc); };
    return Rgb{one(c.r, col.r), one(c.g, col.g), one(c.b, col.b)};
  });
}

Rgb PaperGloss(const Scale& s, const int32_t* v, Rgb p, int32_t bv) {
  const int32_t Y = Y601(p), U = ChromaU(p), V = ChromaV(p);
  int32_t d = (Y - bv) / 2;
  const int32_t hi = v[41];
  if (hi > 0 && Y > (255 - hi) * s.D) d = (s.M - Y) * d / (hi * s.D);
  Rgb c = FromYuv(Y + d, U, V);
  const int32_t k = v[21];
  if (k < 100) c = Rgb{BlendP(k, c.r, p.r), BlendP(k, c.g, p.g), BlendP(k, c.b, p.b)};
  return ClampRgb(c, s.M);
}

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
  g.p = shape >= 90 ? (shape - 90) * 8 / 10 + 8 : shape * 6 / 90 + 2;
  const double hw = double(H) / W, wh = double(W) / H;
  g.qh = (hw * hw - 1) * (shape + 100) / 100 + 1;
  g.qw = (wh * wh - 1) * (shape + 100) / 100 + 1;
  g.ph = std::pow(hw, g.p), g.pw = std::pow(wh, g.p);
  return g;
}

int32_t VignetteWeight(const Vignette& g, int32_t x, int32_t y) {
  const double dx = x - g.cx, dy = y - g.cy;
  const double u = dx * g.sinA + dy * g.cosA, w = dx * g.cosA - dy * g.sinA;
  double r;
  if (g.shape > 0) {
    r = g.wide ? std::pow(std::pow(std::fabs(w), g.p) * g.ph + std::pow(std::fabs(u), g.p), 1 / g.p)
               : std::pow(std::pow(std::fabs(u), g.p) * g.pw + std::pow(std::fabs(w), g.p), 1 / g.p);
  } else {
    r = g.wide ? IntSqrt64(int64_t(w * w * g.qh + u * u)) : IntSqrt64(int64_t(u * u * g.qw + w * w));
  }
  const int64_t t = std::clamp<int64_t>(255 + (int64_t(g.start) - int64_t(r)) * 255 / g.band, 0, 255);
  return int32_t(g.invert ? 255 - t : t);
}

// --- frame, final blends -------------------------------------------------------------

Rgb FrameRect(const Scale& s, const int32_t* v, const FrameGeometry& g, int32_t x, int32_t y, Rgb c) {
  const int32_t I = v[110];
  const Rgb fk = ColourOf(v[29]), bk = ColourOf(v[68]);
  const Rgb frame{fk.r * s.D, fk.g * s.D, fk.b * s.D}, border{bk.r * s.D, bk.g * s.D, bk.b * s.D};
  auto paint = [&](const Rgb& k) {
    return I >= 100 ? k : Rgb{BlendP(I, k.r, c.r), BlendP(I, k.g, c.g), BlendP(I, k.b, c.b)};
  };
  const bool outer = v[66] != 0 && (x < g.outer || x > g.right0 || y < g.outer || y > g.bottom0);
  if (!outer) {
    if (v[69] != 0 && !(g.left1 <= x && x <= g.right1 && g.left1 <= y && y <= g.bottom1))
      return ClampRgb(paint(border), s.M);
    if (v[65] == 0 || (g.left2 <= x && x <= g.right2 && g.left2 <= y && y <= g.bottom2)) return c;
  }
  if (v[285] != 0) return c;
  return ClampRgb(paint(frame), s.M);
}


Rgb FinalBlends(const Scale& s, const int32_t* v, bool maskActive, int32_t mw, bool brushActive, int32_t bw, Rgb c,
                Rgb f) {
  if (maskActive) c = ClampRgb(Rgb{BlendW(mw, c.r, f.r), BlendW(mw, c.g, f.g), BlendW(mw, c.b, f.b)}, s.M);
  if (brushActive) c = Rgb{BlendW(bw, c.r, f.r), BlendW(bw, c.g, f.g), BlendW(bw, c.b, f.b)};
  const int32_t m = v[101];
  if (m == -100) {
    c = f;
  } else if (m != 0) {
    auto one = [&](int32_t a, int32_t b) { return int32_t((int64_t(m + 100) * a - int64_t(m) * b) / 100); };
    c = ClampRgb(Rgb{one(c.r, f.r), one(c.g, f.g), one(c.b, f.b)}, s.M);
  }
  const int32_t l = v[203], k = v[204];
  if (l != 0 || k != 0) {
    const int32_t yf = Y601(f), uf = ChromaU(f), vf = ChromaV(f);
    const int32_t yc = Y601(c), uc = ChromaU(c), vc = ChromaV(c);
    const int32_t y = l == -100 ? yf : ((l + 100) * yc - l * yf) / 100;
    const int32_t u = k == -100 ? uf : ((k + 100) * uc - k * uf) / 100;
    const int32_t w = k == -100 ? vf : ((k + 100) * vc - k * vf) / 100;
    c = ClampRgb(FromYuv(y, u, w), s.M);
  }
  return c;
}

}  // namespace tv
