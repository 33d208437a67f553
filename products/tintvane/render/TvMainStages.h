// The per-pixel arithmetic of the main, paper and diffusion passes' stages
// (the gradients, FX1, diffusion, glow, paper, the vignette's weight and the
// final blends), inline: the passes call it for every pixel, and a call per
// stage passed each colour through the stack (a 12-byte Rgb goes by memory
// under the Win64 ABI). The stages the passes call once a pixel are always
// inlined: GCC kept the larger ones as calls. Included by TvStages.h, after its declarations
// (and TvLastStages.h's OnScale).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tv {

namespace stages {

// A table of `size` entries at v clamped to them; v itself without a table.
inline int32_t Lookup(const int32_t* table, int32_t size, int32_t v) {
  if (!table || size < 1) return v;
  return table[Clamp(v, 0, size - 1)];
}

// c moved by a colour control's offset from the middle grey.
inline Rgb Shifted(const Scale& s, int32_t colour, Rgb c) {
  // A control channel of 128 shifts by nothing on both render scales (128 x 128 - 16384 = 0); 200
  // adds 72 in 8 bits. The sum isn't clamped, so it can leave 0..M.
  const Rgb x = ColourOf(colour);
  return Rgb{x.r * s.D - s.H + c.r, x.g * s.D - s.H + c.g, x.b * s.D - s.H + c.b};
}
}  // namespace stages

// The root truncated to an integer; anything below 1 gives 0, so a negative value never reaches
// sqrt.
inline int32_t IntSqrt64(int64_t n) { return n >= 1 ? int32_t(std::sqrt(double(n))) : 0; }

// The gradient's weight at a pixel, 0..255. The circular form turns the offset from the centre
// into the gradient's axes and stretches one of them by 100 / f, which makes an ellipse; the
// weight is 0 up to start and 255 from start + width on. The linear form runs the other way. width
// must not be 0.
[[gnu::always_inline]] inline int32_t GradientWeight(const Gradient& g, int32_t x, int32_t y) {
  int64_t t;
  if (g.circular) {
    const double dx = x - g.cx, dy = y - g.cy;
    const double u = dx * g.sinA + dy * g.cosA, v = dx * g.cosA - dy * g.sinA;
    const double d2 = g.wide ? u * u * 100 / g.f + v * v : v * v * 100 / g.f + u * u;
    t = (int64_t(IntSqrt64(int64_t(d2))) - g.start) * 255 / g.width;
  } else {
    // p is the position along the gradient's direction. With start 100 and width 200, p = 200
    // gives 255 - 127 = 128; p up to 100 gives 255 and p from 300 on gives 0.
    const int64_t p = int64_t((x - g.W / 2) * g.sinA + (y - g.H / 2) * g.cosA + g.H / 2);
    t = 255 + (int64_t(g.start) - p) * 255 / g.width;
    // Folds the ramp into a band that peaks at its middle: 128 becomes 256, 255 and 0 become 0.
    // Values outside 0..255 are still present here, so the clamp has to follow the fold.
    if (g.middle) {
      if (t > 128) t = 255 - t;
      t *= 2;
    }
  }
  t = std::clamp<int64_t>(t, 0, 255);
  return int32_t(g.invert ? 255 - t : t);
}

// k54 / 16 is the effect's percentage and k55 the share of the shift that green takes; blue stays
// as it is. The factors of e and of f each sum to zero, so a grey pixel has d = 0. Red and green
// aren't clamped here.
[[gnu::always_inline]] inline Rgb SummerColour(Rgb c, int32_t k54, int32_t k55) {
  if (k54 <= 0) return c;
  const int32_t e = (1792 * c.b - 1184 * c.g - 608 * c.r) / 255;
  const int32_t f = (416 * (6 * c.r - 5 * c.g - c.b)) / 255;
  const int32_t d = f - e, w = 100 - k54 / 16;
  Rgb o = c;
  o.r = ((c.r + d) * k54 / 16 + c.r * w) / 100;
  o.g = ((c.g + k55 * d / 100) * k54 / 16 + c.g * w) / 100;
  return o;
}

[[gnu::always_inline]] inline Rgb ColourWarmth(const Scale& s, const Warmth& w, Rgb c) {
  return OnScale(s, [&](auto M, auto H, auto, auto) {
    // Two straight segments that keep 0 and M fixed. In 8 bits lo = 255 and hi = 0 change nothing;
    // lo = 204 takes 100 to 80, and hi = 51 takes 205 to 255 - 40 = 215.
    auto one = [&](int32_t v, int32_t lo, int32_t hi) {
      if (v <= H) return int32_t(int64_t(v) * lo / M);
      return int32_t(M - int64_t(M - hi) * (M - v) / M);
    };
    return Rgb{one(c.r, w.redLo, w.redHi), one(c.g, w.greenLo, w.greenHi), one(c.b, w.blueLo, w.blueHi)};
  });
}

// Changes only the luminance: each active control makes its own channel mix, the mixes are
// averaged into Y, and the chroma taken from c at the start is put back at the end.
[[gnu::always_inline]] inline Rgb Polarizer(const Scale& s, Rgb c, int32_t sky, int32_t foliage, int32_t skin,
                                            int32_t brightness) {
  int32_t Y = Y601(c);
  const int32_t U = ChromaU(c), V = ChromaV(c);
  const int32_t n = (sky != 0) + (foliage != 0) + (skin != 0);
  // A 0..255 weight for how well the pixel fits a control's colour: full for a >= 0, falling
  // quickly below it. In 8 bits a = -40 gives 255 - 125 = 130 and a = -82 gives 0; blend then
  // falls back to Y by that weight.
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
    // The mean is over three controls, an inactive one counting as the plain Y, so one control
    // alone moves the luminance by a third of its mix's difference.
    Y = n == 1 ? (sum + 2 * Y) / 3 : (n == 2 ? (sum + Y) / 3 : sum / 3);
  }
  if (brightness != 0) {
    // Adds luminance by the spread of the channels, so a grey pixel doesn't move. Brightness 20
    // gives b = 169; with channels from 50 to 200 that is 149 - 125 = 24 more.
    const int32_t b = brightness * 2 + 129;
    const int32_t mn = std::min({c.r, c.g, c.b}), mx = std::max({c.r, c.g, c.b});
    Y = Y + ((255 - b) * mn + b * mx) / 255 - (mn + mx) / 2;
  }
  return FromYuv(Y, U, V);
}

// Caps the weight near black and near white. With shadows 40 the cap starts below y8 = 80: y8 = 20
// allows 20 x 256 / 80 = 64, black allows 0. Highlights mirror this from 255. The tests against 0
// also keep the divisions from a zero divisor.
inline int32_t ProtectTones(int32_t t, int32_t y8, int32_t shadows, int32_t highlights) {
  if (shadows != 0 && y8 < 2 * shadows) t = std::min(t, y8 * 256 / (2 * shadows));
  if (highlights != 0 && y8 > 255 - 2 * highlights) t = std::min(t, (255 - y8) * 256 / (2 * highlights));
  return t;
}

// Grad with its gradient's weight at the pixel (GradientWeight) given.
[[gnu::always_inline]] inline Rgb GradStageAt(const Scale& s, const int32_t* v, int32_t t, const int32_t* table26,
                                              Rgb c, Rgb input) {
  // The tones come from the input pixel, not from c, so earlier stages don't move the protected
  // range.
  if (v[231] != 0 || v[232] != 0) t = ProtectTones(t, Y709(input) / s.D, v[231], v[232]);
  const int32_t mode = v[76];
  const Rgb s1 = stages::Shifted(s, v[135], c);
  Rgb o;
  auto each = [&](auto fn) { o = Rgb{fn(0), fn(1), fn(2)}; };
  auto ch = [](const Rgb& p, int i) { return i == 0 ? p.r : (i == 1 ? p.g : p.b); };
  if (mode == 2 || mode == 6) {
    const Rgb s2 = stages::Shifted(s, v[137], c);
    each([&](int i) { return (t * ch(s1, i) + (255 - t) * ch(s2, i)) / 255; });
  } else if (mode == 3 || mode == 7) {
    const Rgb s2 = stages::Shifted(s, v[137], c), sm = stages::Shifted(s, v[35], c);
    // Three colours: s2 at weight 0, sm around the middle, s1 at 255. j is at most 127 on both
    // sides, so 127 and 128 meet at nearly pure sm without a step between the halves.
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
  // Brings back the luminance c had before the tint, in 128ths: 128 restores it whole, 64 goes
  // half way. The chroma comes from the clamped tint.
  if (v[242] != 0) {
    const int32_t yb = Y601(c);
    const Rgb cl = ClampRgb(o, s.M);
    const int32_t yn = v[242] == 128 ? yb : ((128 - v[242]) * Y601(cl) + v[242] * yb) / 128;
    o = FromYuv(yn, ChromaU(cl), ChromaV(cl));
  }
  // In the listed modes the table applies at full strength whatever the weight; in the others it
  // fades with t and leaves weight 0 alone. o may lie outside 0..M here, which Lookup's clamp
  // takes care of.
  if (v[263] != 0 && table26) {
    const int32_t n = s.M + 1;
    if (t == 255 || mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 7) {
      o = Rgb{stages::Lookup(table26, n, o.r), stages::Lookup(table26, n, o.g), stages::Lookup(table26, n, o.b)};
    } else if (t > 0) {
      o = Rgb{BlendW(t, stages::Lookup(table26, n, o.r), o.r), BlendW(t, stages::Lookup(table26, n, o.g), o.g),
              BlendW(t, stages::Lookup(table26, n, o.b), o.b)};
    }
  }
  return o;
}

[[gnu::always_inline]] inline Rgb GradStage(const Scale& s, const int32_t* v, const Gradient& g,
                                            const int32_t* table26, Rgb c, Rgb input, int32_t x, int32_t y) {
  return GradStageAt(s, v, GradientWeight(g, x, y), table26, c, input);
}

// ND-Grad with its gradient's weight at the pixel given.
[[gnu::always_inline]] inline Rgb NdGradStageAt(const Scale& s, const int32_t* v, int32_t t, const int32_t* table20,
                                                Rgb c, Rgb input) {
  if (v[229] != 0 || v[230] != 0) t = ProtectTones(t, Y709(input) / s.D, v[229], v[230]);
  // The whole tone change is in table20, M + 1 entries long; t only fades between c and its table
  // value. Without the table the stage does nothing.
  if (!table20) return c;
  const int32_t n = s.M + 1;
  if (t == 255)
    return Rgb{stages::Lookup(table20, n, c.r), stages::Lookup(table20, n, c.g), stages::Lookup(table20, n, c.b)};
  if (t > 0)
    return Rgb{BlendW(t, stages::Lookup(table20, n, c.r), c.r), BlendW(t, stages::Lookup(table20, n, c.g), c.g),
               BlendW(t, stages::Lookup(table20, n, c.b), c.b)};
  return c;
}

[[gnu::always_inline]] inline Rgb NdGradStage(const Scale& s, const int32_t* v, const Gradient& g,
                                              const int32_t* table20, Rgb c, Rgb input, int32_t x, int32_t y) {
  return NdGradStageAt(s, v, GradientWeight(g, x, y), table20, c, input);
}

[[gnu::always_inline]] inline Rgb DiffusionBlend(const Scale& s, const int32_t* v, Rgb p, Rgb bl) {
  const int32_t o = v[3];
  Rgb r = OnScale(s, [&](auto M, auto H, auto Q, auto) {
    // v[3] slides through three results: a at 0, sb at 50, b itself at 100. a picks its half by b;
    // sb picks by pc and uses pc at half contrast. In 8 bits pc = 100 and b = 200 give a = 189 and
    // sb = 178, so v[3] = 25 gives 183.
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
  if (k < 100)
    r = Rgb{((100 - k) * p.r + k * r.r) / 100, ((100 - k) * p.g + k * r.g) / 100, ((100 - k) * p.b + k * r.b) / 100};
  return r;
}

[[gnu::always_inline]] inline Rgb GlowBlend(const Scale& s, const int32_t* v, int32_t g, Rgb c) {
  const int32_t M = s.M, e = v[235];
  // A positive v[235] scales the glow up and leaves 0 at 0; a negative one pulls it down and
  // leaves M at M. In 8 bits g = 100 becomes 150 at 64 and 23 at -64. g = 200 at 64 would reach
  // 300, hence the clamp before g serves as a weight.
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

[[gnu::always_inline]] inline Rgb PaperGloss(const Scale& s, const int32_t* v, Rgb p, int32_t bv) {
  const int32_t Y = Y601(p), U = ChromaU(p), V = ChromaV(p);
  // Pushes the luminance away from bv by half their difference: 120 against 100 becomes 130. The
  // chroma is kept.
  int32_t d = (Y - bv) / 2;
  const int32_t hi = v[41];
  // Fades the push out toward white, where it reaches 0. In 8 bits with hi = 50, Y = 230 halves
  // it: 25 x d / 50.
  if (hi > 0 && Y > (255 - hi) * s.D) d = (s.M - Y) * d / (hi * s.D);
  Rgb c = FromYuv(Y + d, U, V);
  const int32_t k = v[21];
  if (k < 100) c = Rgb{BlendP(k, c.r, p.r), BlendP(k, c.g, p.g), BlendP(k, c.b, p.b)};
  return ClampRgb(c, s.M);
}

// 255 up to start, falling to 0 at start + band, before inversion; VignetteColour leaves a pixel
// of weight 255 unchanged. band must not be 0.
[[gnu::always_inline]] inline int32_t VignetteWeight(const Vignette& g, int32_t x, int32_t y) {
  const double dx = x - g.cx, dy = y - g.cy;
  const double u = dx * g.sinA + dy * g.cosA, w = dx * g.cosA - dy * g.sinA;
  double r;
  // A positive shape measures distance with exponent p instead of 2, which squares the ellipse off
  // as p grows beyond 2. ph, pw, qh and qw multiply the term already raised to its power, so they
  // are factors of that power, not of a length.
  if (g.shape > 0) {
    r = g.wide ? std::pow(std::pow(std::fabs(w), g.p) * g.ph + std::pow(std::fabs(u), g.p), 1 / g.p)
               : std::pow(std::pow(std::fabs(u), g.p) * g.pw + std::pow(std::fabs(w), g.p), 1 / g.p);
  } else {
    r = g.wide ? IntSqrt64(int64_t(w * w * g.qh + u * u)) : IntSqrt64(int64_t(u * u * g.qw + w * w));
  }
  const int64_t t = std::clamp<int64_t>(255 + (int64_t(g.start) - int64_t(r)) * 255 / g.band, 0, 255);
  return int32_t(g.invert ? 255 - t : t);
}

// Mixes the result c with f in a fixed order, each step working on the one before: mask, brush,
// overall strength, then luminance and chroma apart. A mask or brush weight of 0 gives f.
inline Rgb FinalBlends(const Scale& s, const int32_t* v, bool maskActive, int32_t mw, bool brushActive,
                       int32_t bw, Rgb c, Rgb f) {
  if (maskActive) c = ClampRgb(Rgb{BlendW(mw, c.r, f.r), BlendW(mw, c.g, f.g), BlendW(mw, c.b, f.b)}, s.M);
  if (brushActive) c = Rgb{BlendW(bw, c.r, f.r), BlendW(bw, c.g, f.g), BlendW(bw, c.b, f.b)};
  const int32_t m = v[101];
  if (m == -100) {
    c = f;
  } else if (m != 0) {
    // Negative m moves toward f (-50 is the even mix), positive m goes past c: at 50, a = 200 and
    // b = 100 give 250. That can overshoot the scale, so the result is clamped.
    auto one = [&](int32_t a, int32_t b) { return int32_t((int64_t(m + 100) * a - int64_t(m) * b) / 100); };
    c = ClampRgb(Rgb{one(c.r, f.r), one(c.g, f.g), one(c.b, f.b)}, s.M);
  }
  const int32_t l = v[203], k = v[204];
  if (l != 0 || k != 0) {
    // A blend at 0 gives c's own value (100 c / 100): f's side is not made for it.
    int32_t y = Y601(c), u = ChromaU(c), w = ChromaV(c);
    // l and k follow the same rule as m, l for luminance and k for both chroma parts; -100 takes
    // f's value directly.
    if (l != 0) {
      const int32_t yf = Y601(f);
      y = l == -100 ? yf : ((l + 100) * y - l * yf) / 100;
    }
    if (k != 0) {
      const int32_t uf = ChromaU(f), vf = ChromaV(f);
      u = k == -100 ? uf : ((k + 100) * u - k * uf) / 100;
      w = k == -100 ? vf : ((k + 100) * w - k * vf) / 100;
    }
    c = ClampRgb(FromYuv(y, u, w), s.M);
  }
  return c;
}
}  // namespace tv
