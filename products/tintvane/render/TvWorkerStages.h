// The worker's per-pixel colour stages that read its set-up (false colour,
// selective colour, the general stages, the HSL fades, diffusion, glow and
// paper), inline: the passes call them for every pixel (those called once a
// pixel always inlined, as in TvMainStages.h). Included by TvWorker.h, after
// its declarations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/Hsl.h"
#include "framework/HslInline.h"
#include "products/tintvane/render/TvHsl8.h"

namespace tvw {

using tv::Rgb;

// An empty table stands for no change and hands v back as it is. Otherwise v is held to the
// table's ends, so a channel that an earlier stage pushed below 0 or past the last entry still
// reads a valid element.
inline int32_t Look(const std::vector<int32_t>& t, int32_t v) {
  if (t.empty()) return v;
  return t[tv::Clamp(v, 0, int32_t(t.size()) - 1)];
}

// Hsl.h's conversions with their arithmetic inline (HslInline.h; RGB to HSL
// on the 8-bit range by TvHsl8.h's reciprocals): the integer forms on the
// 8-bit range when the depth mode gives them that, as Hsl.h's functions choose
// it, and the double forms on 0..32768.
[[gnu::always_inline]] inline void ToHslInt(const Setup& s, int32_t* a, int32_t* b, int32_t* c) {
  if (s.hsl8) tv::RgbToHsl8(a, b, c);
  else RgbToHslInt(a, b, c);
}
[[gnu::always_inline]] inline void FromHslInt(const Setup& s, int32_t* a, int32_t* b, int32_t* c) {
  if (s.hsl8) hslinline::HslToRgbIn(hslinline::Range8{}, a, b, c);
  else HslToRgbInt(a, b, c);
}
inline void ToHslFloat(int32_t* a, int32_t* b, int32_t* c) {
  const hslinline::Triple t = hslinline::RgbToHsl(*a, *b, *c, 32768.0);
  *a = t.a, *b = t.b, *c = t.c;
}
inline void FromHslFloat(int32_t* a, int32_t* b, int32_t* c) {
  const hslinline::Triple t = hslinline::HslToRgb(*a, *b, *c, 32768.0, false);
  *a = t.a, *b = t.b, *c = t.c;
}

// HSL on the working scale: integers in 8-bit mode, the double form in 16-bit mode.
inline void ToHsl(const Setup& s, int32_t* a, int32_t* b, int32_t* c) {
  if (s.sixteen) ToHslFloat(a, b, c);
  else ToHslInt(s, a, b, c);
}
inline void FromHsl(const Setup& s, int32_t* a, int32_t* b, int32_t* c) {
  if (s.sixteen) FromHslFloat(a, b, c);
  else FromHslInt(s, a, b, c);
}
// The saturation and lightness alone, as ToHsl gives them.
[[gnu::always_inline]] inline void SatLight(const Setup& s, Rgb c, int32_t* sat, int32_t* light) {
  int32_t r = c.r, g = c.g, b = c.b;
  if (s.sixteen) {
    const hslinline::Triple t = hslinline::RgbToHsl<false>(r, g, b, 32768.0);
    r = t.a, g = t.b, b = t.c;
  } else if (s.hsl8) {
    tv::RgbToHsl8<false>(&r, &g, &b);
  } else {
    RgbToSatLightInt(r, g, b, &g, &b);
  }
  *sat = g, *light = b;
}


// Mode 0 mixes the channels through the classic rows and returns at once. Modes 2 and 3 remap the
// pixel in HSL first and then share the enhanced rows with the remaining modes. Both paths end in
// a fade by k out of 50 against the incoming colour, and neither clamps its result.
[[gnu::always_inline]] inline Rgb FalseColour(const Setup& s, Rgb c, const int32_t* cHsl) {
  const int32_t* v = s.v;
  const int32_t k = v[50];
  const Rgb cs = c;
  // Each row's mix divided by its sum (at least 1), a render constant.
  auto mixRow = [](const Rgb& row, const tv::Divisor& sum, const Rgb& p) {
    return sum.Signed(p.r * row.r + p.g * row.g + p.b * row.b);
  };
  if (v[270] == 0) {
    const Rgb m{mixRow(s.classic[0], s.classicSum[0], c), mixRow(s.classic[1], s.classicSum[1], c),
                mixRow(s.classic[2], s.classicSum[2], c)};
    // With k = 25, a mix of 200 and a channel of 100 this gives 2 * (5000 + 2500) / 100 = 150; k =
    // 50 gives the mix alone and k = 0 the channel alone.
    return Rgb{2 * (k * m.r + (50 - k) * c.r) / 100, 2 * (k * m.g + (50 - k) * c.g) / 100,
               2 * (k * m.b + (50 - k) * c.b) / 100};
  }
  if (v[270] == 2 || v[270] == 3) {
    const tv::RemapTables t = tv::FalseColourRemap(v[270]);
    int32_t h = c.r, sat = c.g, l = c.b;
    if (!s.sixteen) {
      if (cHsl) h = cHsl[0], sat = cHsl[1], l = cHsl[2];
      else ToHslInt(s, &h, &sat, &l);
      const int32_t i = tv::Clamp(h, 0, 255);
      // The shift is scaled by the distance to the nearer end, so it dies out at black and white.
      // For l = 200 and an entry of 64 it is 64 * 55 / 128 = 27.
      int32_t dl = t.lightness[i] * (l > 128 ? 255 - l : l) / 128;
      // Weak saturation weakens the lightness shift too, down to none for a grey. This has to read
      // sat before the table changes it below.
      if (sat < 128) dl = dl * sat / 128;
      l = tv::Clamp(l + dl, 0, 255);
      sat = tv::Clamp(sat + t.saturation[i] * (sat > 128 ? 255 - sat : sat) / 128, 0, 255);
      // Hue stops at the ends of the range instead of wrapping round: 250 with a shift of 10
      // becomes 255, not 5.
      h = tv::Clamp(h + t.hue[i], 0, 255);
      FromHslInt(s, &h, &sat, &l);
    } else {
      if (cHsl) h = cHsl[0], sat = cHsl[1], l = cHsl[2];
      else ToHslFloat(&h, &sat, &l);
      // The 16-bit scale's bounds as constants: its 64-bit divisions by half become shifts.
      auto remap = [&](auto M, auto half, auto D) {
        // The tables are indexed on the 8-bit scale. A hue of 32768 divides to 256, one past the
        // last index, which the clamp brings back to 255.
        const int32_t i = tv::Clamp(h / D, 0, 255);
        // 64 bits are needed here: 16384 * 128 is already 2^21, so a table entry of 1024 would
        // bring the product to 2^31.
        int64_t dl = (l > half ? int64_t(M - l) * t.lightness[i] : int64_t(t.lightness[i]) * l) * D / half;
        if (sat < half) dl = sat * dl / half;
        l = tv::Clamp(int32_t(l + dl), 0, M);
        sat = tv::Clamp(
            int32_t(sat + (sat > half ? int64_t(M - sat) * t.saturation[i] : int64_t(t.saturation[i]) * sat) * D / half),
            0, M);
        h = tv::Clamp(h + t.hue[i] * D, 0, M);
      };
      if (s.sc.M == 32768 && s.sc.H == 16384 && s.sc.D == 128)
        remap(tv::Fixed<32768>{}, tv::Fixed<16384>{}, tv::Fixed<128>{});
      else
        remap(s.sc.M, s.sc.H, s.sc.D);
      FromHslFloat(&h, &sat, &l);
    }
    c = Rgb{h, sat, l};
  }
  const int32_t y = tv::Y601(c);
  // Each channel moves by the difference between its row's mix and the luminance, so a mix equal
  // to y leaves it alone. All three mixes read the old c, because the new value is complete before
  // it is assigned.
  c = Rgb{c.r + mixRow(s.enhanced[0], s.enhancedSum[0], c) - y, c.g + mixRow(s.enhanced[1], s.enhancedSum[1], c) - y,
          c.b + mixRow(s.enhanced[2], s.enhancedSum[2], c) - y};
  return Rgb{2 * (k * c.r + (50 - k) * cs.r) / 100, 2 * (k * c.g + (50 - k) * cs.g) / 100,
             2 * (k * c.b + (50 - k) * cs.b) / 100};
}

// The weights come from the input pixel `in`, while the changes build up in c. An earlier entry
// therefore alters the colour a later one works on, but never whether or how strongly that later
// one applies.
[[gnu::always_inline]] inline Rgb Selective(const Setup& s, Rgb c, Rgb in, const int32_t* inHsl) {
  const int32_t D = s.sc.D;
  const Rgb cb = c;
  const int32_t r8 = s.byD.Signed(in.r), g8 = s.byD.Signed(in.g), b8 = s.byD.Signed(in.b);
  int32_t hue = r8, hs = g8, hl = b8;
  if (inHsl) hue = inHsl[0];
  else ToHslInt(s, &hue, &hs, &hl);
  for (int32_t i = 0; i < 9; ++i) {
    const tvw::SelectiveEntry& e = s.entries[i];
    if (!e.any) continue;
    int32_t w;
    if (i == 8) {
      const int32_t sum = std::abs(g8 - b8) + std::abs(r8 - b8) + std::abs(r8 - g8);
      // The sum is twice the spread between the largest and smallest channel. g1 reaches 0 at a
      // sum of 255, g4 already at 64, and the tolerance mixes them: a sum of 40 gives 215 and 95,
      // and at tolerance 50 a weight of 155.
      const int32_t g1 = sum < 256 ? 255 - sum : 0, g4 = 4 * sum < 256 ? 255 - 4 * sum : 0;
      w = (g4 * e.tolerance + (100 - e.tolerance) * g1) / 100;
    } else {
      const int32_t h0 = e.hue[0], h1 = e.hue[1], h2 = e.hue[2], h3 = e.hue[3];
      int32_t h;
      // The hue weight is a trapezoid: up from h0 to h1, full to h2, down to h3. With 20, 40, 60,
      // 80, hue 30 gives 10 * 255 / 20 = 127 and hue 70 gives -127 + 255 = 128. When h1 > h2 the
      // full part runs across the end of the hue circle. The tests depend on their order, as the
      // last branch takes what the others leave.
      if (hue >= h0 && hue <= h1) h = h1 > h0 ? e.rise.Signed((hue - h0) * 255) : 255;
      else if (h1 < h2 && h1 < hue && hue < h2) h = 255;
      else if (h1 > h2 && (hue > h1 || hue < h2)) h = 255;
      else if (h1 <= h2 && hue < h2) continue;
      else if (hue > h3) continue;
      else h = h3 > h2 ? e.fall.Signed((h2 - hue) * 255) + 255 : 0;
      if (h < 1) continue;
      // The channel sum can be negative, hence the signed division; such a weight is dropped by
      // the test below. A higher tolerance means a smaller divisor and so a larger weight.
      w = e.weight.Signed(e.hue[4] * r8 + e.hue[5] * g8 + e.hue[6] * b8) * h / 255;
    }
    if (w < 1) continue;
    if (e.amount[0] != 0 || e.amount[1] != 0) {
      const std::vector<int32_t>& t = s.a9[i];
      c = Rgb{(w * Look(t, c.r) + (255 - w) * c.r) / 255, (w * Look(t, c.g) + (255 - w) * c.g) / 255,
              (w * Look(t, c.b) + (255 - w) * c.b) / 255};
    }
    if (e.amount[2] != 0 || (e.amount[3] != 0 && i < 8)) {
      int32_t a = c.r, b = c.g, l = c.b;
      ToHsl(s, &a, &b, &l);
      a += w * e.amount[2] * D / 255;
      // The factor is 2 * D in effect, 256 for D = 128 and 2 for D = 1, so an amount of 10 at full
      // weight adds 20 in 8 bits and 2560 in 16.
      if (i < 8) b += (s.sixteen ? 256 : 2) * w * e.amount[3] / 255;
      FromHsl(s, &a, &b, &l);
      c = Rgb{a, b, l};
    }
    if (i == 8 && e.amount[3] != 0) {
      // The ninth entry changes saturation in RGB, by scaling each channel's distance from the
      // middle of the smallest and largest by k percent. At w = 255 an amount of -50 gives k = 0,
      // a pure grey, and 25 gives k = 150.
      const int32_t k = 2 * w * e.amount[3] / 255 + 100;
      const int32_t m = ((std::min({c.r, c.g, c.b}) + std::max({c.r, c.g, c.b})) / 2) * (100 - k);
      c = Rgb{(k * c.r + m) / 100, (k * c.g + m) / 100, (k * c.b + m) / 100};
    }
  }
  const int32_t k97 = s.v[97];
  if (k97 == -100) c = cb;
  else if (k97 != 0)
    c = Rgb{((k97 + 100) * c.r - k97 * cb.r) / 100, ((k97 + 100) * c.g - k97 * cb.g) / 100,
            ((k97 + 100) * c.b - k97 * cb.b) / 100};
  return tv::ClampRgb(c, s.sc.M);
}

// The stages run in a fixed order, each on the result of the one before, so swapping two of them
// changes the picture.
[[gnu::always_inline]] inline Rgb GeneralStages(const Setup& s, Rgb c) {
  const int32_t M = s.sc.M, D = s.sc.D;
  const bool* on = s.cond.toneStage;
  const int32_t* v = s.v;
  auto L = [&](int32_t value, int32_t row) { return Look(s.a73[row], value); };
  if (on[0]) {
    if (v[38]) {
      const int32_t t = L(tv::Y601(c), 0);
      // Only the luminance goes through the table; the chroma is taken from the unchanged c.
      // Putting them together can leave the range, hence the clamp.
      c = tv::ClampRgb(tv::FromYuv(t, tv::ChromaU(c), tv::ChromaV(c)), M);
    } else {
      c = Rgb{L(c.r, 0), L(c.g, 0), L(c.b, 0)};
    }
  }
  if (on[1]) {
    auto one = [&](int32_t ch, int32_t hi, int32_t lo) {
      // The table's change d is weighted per channel by a colour: hi when it lightens, lo when it
      // darkens. At hi = 255 a d of 64 adds 63, at 128 nothing, and below 128 the direction
      // reverses.
      const int32_t d = L(ch, 1) - ch;
      return tv::Clamp(ch + (d < 0 ? 127 - lo : hi - 128) * d / 128, 0, M);
    };
    c = Rgb{one(c.r, s.chi.r, s.clo.r), one(c.g, s.chi.g, s.clo.g), one(c.b, s.chi.b, s.clo.b)};
  }
  if (on[2]) {
    const Rgb up = tv::ColourOf(v[123]), down = tv::ColourOf(v[131]);
    auto one = [&](int32_t ch, int32_t u, int32_t dn) {
      const int32_t w = L(ch, 2);
      return tv::Clamp(w >= ch ? ch + (u - 128) * (w - ch) / 128 : ch + (127 - dn) * (w - ch) / 128, 0, M);
    };
    c = Rgb{one(c.r, up.r, down.r), one(c.g, up.g, down.g), one(c.b, up.b, down.b)};
  }
  if (on[3]) c.r = L(c.r, 3);
  if (on[4]) c.g = L(c.g, 4);
  if (on[5]) c.b = L(c.b, 5);
  if (on[6]) {
    const int32_t ref = v[168];
    const int32_t T = tv::Y601(c);
    if (ref != 0) {
      int32_t rf;
      switch (ref) {
        case 1: rf = (std::min({c.r, c.g, c.b}) + std::max({c.r, c.g, c.b})) / 2; break;
        case 3: rf = c.r; break;
        case 4: rf = (c.r + c.g) / 2; break;
        case 5: rf = c.g; break;
        case 6: rf = (c.g + c.b) / 2; break;
        case 7: rf = c.b; break;
        case 8: rf = (c.b + c.r) / 2; break;
        default: rf = -1; break;  // the separator row and values past the list select nothing
      }
      if (rf >= 0) {
        // The curve's lift, in 8-bit units, becomes a percentage. If it raises 100 to 120, k is
        // 120, and a channel of 150 against a reference of 100 moves to 160.
        const int32_t k = (v[269] ? L(T, 6) - T : L(rf, 6) - rf) / D + 100;
        c = tv::ClampRgb(Rgb{(k * c.r + (100 - k) * rf) / 100, (k * c.g + (100 - k) * rf) / 100,
                             (k * c.b + (100 - k) * rf) / 100},
                         M);
      }
    } else {
      int32_t h = c.r, sat = c.g, l = c.b;
      ToHsl(s, &h, &sat, &l);
      // Either the curve's lift at the pixel's luminance is added to the saturation, or the curve
      // maps the saturation itself. T was taken before the conversion, while c still held RGB.
      sat = v[269] ? tv::Clamp(sat + L(T, 6) - T, 0, M) : L(sat, 6);
      FromHsl(s, &h, &sat, &l);
      c = Rgb{h, sat, l};
    }
  }
  return c;
}

[[gnu::always_inline]] inline Rgb FadeHsl(const Setup& s, Rgb c, Rgb f, int32_t* fHsl, bool fHslKnown) {
  const int32_t ks = s.v[205], kl = s.v[241];
  // This exit leaves fHsl unwritten, so a caller may count on stored values only when one of the
  // two controls is not 0.
  if (ks == 0 && kl == 0) return c;
  int32_t fs, fl, ch = c.r, cs = c.g, cl = c.b;
  if (fHslKnown) {
    fs = fHsl[1], fl = fHsl[2];
  } else {
    // f's hue is not read: its saturation and lightness alone.
    SatLight(s, f, &fs, &fl);
    if (fHsl) fHsl[1] = fs, fHsl[2] = fl;
  }
  ToHsl(s, &ch, &cs, &cl);
  // -100 takes f's value, 0 keeps c's, and positive values move away from f: 200 against 100 at ks
  // = 50 gives 250, and at 100 gives 300, which the clamp below cuts to M in 8 bits. The hue stays
  // c's.
  int32_t S = ks == -100 ? fs : ((ks + 100) * cs - ks * fs) / 100;
  int32_t L = kl == -100 ? fl : ((kl + 100) * cl - kl * fl) / 100;
  S = tv::Clamp(S, 0, s.sc.M), L = tv::Clamp(L, 0, s.sc.M);
  FromHsl(s, &ch, &S, &L);
  return tv::ClampRgb(Rgb{ch, S, L}, s.sc.M);
}

[[gnu::always_inline]] inline Rgb Diffusion(const Setup& s, const ArrayReader& a11, Rgb p, int32_t x, int32_t y) {
  // The blurred copy is indexed from the pass's own corner, while the gradient below takes the
  // unshifted x and y.
  const int32_t ax = x - s.x0, ay = y - s.y0;
  Rgb bl{a11.Get(ax, ay, 0), a11.Get(ax, ay, 1), a11.Get(ax, ay, 2)};
  if (!s.a23.empty()) bl = Rgb{Look(s.a23, bl.r), Look(s.a23, bl.g), Look(s.a23, bl.b)};
  Rgb r = tv::DiffusionBlend(s.sc, s.v, p, bl);
  if (s.v[75] != 0) {
    const int32_t t = tv::GradientWeight(s.diffGrad, x, y);
    // A weight of 255 would return r unchanged, so the blend is skipped; 0 gives back the pass
    // input p.
    if (t < 255) r = Rgb{tv::BlendW(t, r.r, p.r), tv::BlendW(t, r.g, p.g), tv::BlendW(t, r.b, p.b)};
  }
  return r;
}

// Reads plane 0 alone, as the blurred luminance, with the same shift to the pass's corner as
// Diffusion.
[[gnu::always_inline]] inline Rgb Paper(const Setup& s, const ArrayReader& a11, Rgb p, int32_t x, int32_t y) {
  return tv::PaperGloss(s.sc, s.v, p, a11.Get(x - s.x0, y - s.y0, 0));
}

}  // namespace tvw
