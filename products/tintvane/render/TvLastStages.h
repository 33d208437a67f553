// The last stages' per-pixel arithmetic (grain, vignette colour, the shaped
// frame), inline: the last pass calls it for every pixel, and a re-render from
// the last pass's keep does little else. Included by TvStages.h, after its
// declarations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace tv {

template <int32_t N>
using Fixed = std::integral_constant<int32_t, N>;

// Calls f(M, H, Q, D) with the bounds of the scale, as constants for the two
// scales a render works on (their divisions then compile to multiplications
// and shifts), as values for any other; the arithmetic is the same.
template <typename F>
Rgb OnScale(const Scale& s, F&& f) {
  if (s.M == 255 && s.H == 128 && s.Q == 64 && s.D == 1) return f(Fixed<255>{}, Fixed<128>{}, Fixed<64>{}, Fixed<1>{});
  if (s.M == 32768 && s.H == 16384 && s.Q == 8192 && s.D == 128)
    return f(Fixed<32768>{}, Fixed<16384>{}, Fixed<8192>{}, Fixed<128>{});
  return f(s.M, s.H, s.Q, s.D);
}

// The grain's noise a pixel before its tone weighting: it reads the texture
// and the draws alone, not the colour.
template <typename TH, typename TT>
[[gnu::always_inline]] inline Rgb GrainNoiseOn(TH H, TT textureDivisor, const int32_t* v, int32_t size,
                                               const GrainInput& in) {
  const int32_t n = v[70], col = v[134];
  const bool mono = col == 0;
  auto tx = [&](int32_t q) { return (in.texture[q] / textureDivisor - H) * n / 200; };
  auto rnd = [&](int32_t k) { return (in.random[k] - H) * n / 200; };
  auto mix = [&](int32_t gc, int32_t g0) { return col < 100 ? (col * gc + (100 - col) * g0) / 100 : gc; };
  const int32_t rp = col >= 100 ? 0 : 1, gp = col >= 100 ? 1 : 2, bp = col >= 100 ? 2 : 3;
  int32_t g[3];
  if (size >= 20) {
    if (mono) {
      g[0] = g[1] = g[2] = tx(0);
    } else {
      const int32_t g0 = col < 100 ? tx(0) : 0;
      g[0] = mix(tx(rp), g0), g[1] = mix(tx(gp), g0), g[2] = mix(tx(bp), g0);
    }
  } else {
    if (mono) {
      int32_t r = rnd(0);
      if (size > 0) r = (tx(0) * size + r * (20 - size)) / 20;
      g[0] = g[1] = g[2] = r;
    } else {
      int32_t g0 = rnd(0), gr = rnd(1), gg = rnd(2), gb = rnd(3);
      gr = mix(gr, g0), gg = mix(gg, g0), gb = mix(gb, g0);
      if (size > 0) {
        const int32_t t0 = col < 100 ? tx(0) : 0;
        auto blend = [&](int32_t value, int32_t t) { return (t * size + value * (20 - size)) / 20; };
        gr = blend(gr, mix(tx(rp), t0));
        gg = blend(gg, mix(tx(gp), t0));
        gb = blend(gb, mix(tx(bp), t0));
      }
      g[0] = gr, g[1] = gg, g[2] = gb;
    }
  }
  return Rgb{g[0], g[1], g[2]};
}

// The noise's tone weighting and the overlay on c.
template <typename TM, typename TH, typename TD>
[[gnu::always_inline]] inline Rgb GrainToneOn(TM M, TH H, TD D, const int32_t* v, Rgb noise, const int32_t* table14,
                                              bool mainPass, Rgb c) {
  int32_t g[3] = {noise.r, noise.g, noise.b};
  if (v[72] != 0 || v[73] != 0 || v[74] != 0) {
    const int32_t y8 = Y601(c) / D;
    auto a14 = [&](int32_t i) { return table14 ? table14[Clamp(i, 0, 255)] : 0; };
    const int32_t fs = (v[73] + 100) * a14(y8) / 50, fh = (v[72] + 100) * a14(255 - y8) / 50;
    const int32_t fm = (v[74] + 100) * ((a14(y8 - 64) + a14(191 - y8)) / 2) / 50;
    const bool dark = Y601(c) < H;
    for (int32_t i = 0; i < 3; ++i) {
      int32_t gt, gm;
      if (mainPass) {
        gt = g[i] * (dark ? fs : fh) / 52;
        gm = g[i] * fm / 52;
      } else {
        gt = dark && v[73] != 0 ? g[i] * fs / 52 : (v[72] != 0 ? g[i] * fh / 52 : g[i]);
        gm = v[74] != 0 ? g[i] * fm / 52 : g[i];
      }
      g[i] = std::abs(gm) > std::abs(gt) ? gm : gt;
    }
  }
  auto overlay = [&](int32_t ch, int32_t gc) {
    const int64_t b = int64_t(gc) + H;
    int64_t out;
    if (ch >= H) out = M + (b - M) * (M - ch) * 2 / M;
    else out = b * ch * 2 / M;
    return int32_t(std::clamp<int64_t>(out, 0, M));
  };
  return Rgb{overlay(c.r, g[0]), overlay(c.g, g[1]), overlay(c.b, g[2])};
}

// Grain (GrainInput in TvStages.h) in its two halves: the noise (GrainInput's
// alone; a preview keeps it across re-renders), then its tone weighting and
// overlay on c. On the two render scales the texture divisor (128 in 8 bits, 1
// in 16) and the bounds are constants: four texture samples and the draws a
// pixel then divide without a division instruction.
inline Rgb GrainNoise(const Scale& s, const int32_t* v, int32_t size, const GrainInput& in) {
  return OnScale(s, [&](auto, auto H, auto, auto D) {
    const auto T = [&] {
      if constexpr (std::is_same_v<decltype(D), int32_t>) return s.textureDivisor;
      else return Fixed<(decltype(D)::value == 1 ? 128 : 1)>{};
    }();
    if constexpr (!std::is_same_v<decltype(D), int32_t>) {
      if (s.textureDivisor != T) return GrainNoiseOn(s.H, s.textureDivisor, v, size, in);
    }
    return GrainNoiseOn(H, T, v, size, in);
  });
}
inline Rgb GrainTone(const Scale& s, const int32_t* v, Rgb noise, const int32_t* table14, bool mainPass, Rgb c) {
  return OnScale(s, [&](auto M, auto H, auto, auto D) { return GrainToneOn(M, H, D, v, noise, table14, mainPass, c); });
}
inline Rgb GrainStage(const Scale& s, const int32_t* v, int32_t size, const GrainInput& in, const int32_t* table14,
                      bool mainPass, Rgb c) {
  return GrainTone(s, v, GrainNoise(s, v, size, in), table14, mainPass, c);
}

// Vignette colour blend with weight t.
inline Rgb VignetteColour(const Scale& s, const int32_t* v, int32_t t, Rgb c) {
  if (t >= 255) return c;
  const Rgb k = ColourOf(v[119]);
  Rgb col{k.r * s.D, k.g * s.D, k.b * s.D};
  if (v[28] != 100) col = Rgb{BlendP(v[28], col.r, c.r), BlendP(v[28], col.g, c.g), BlendP(v[28], col.b, c.b)};
  return ClampRgb(Rgb{BlendW(t, c.r, col.r), BlendW(t, c.g, col.g), BlendW(t, c.b, col.b)}, s.M);
}

// The frame from the two mask planes of array 29 (0..32768 scale).
inline Rgb FrameShaped(const Scale& s, const int32_t* v, int32_t plane0, int32_t plane1, Rgb c) {
  const int32_t I = v[110];
  const Rgb fk = ColourOf(v[29]), bk = ColourOf(v[68]);
  const Rgb frame{fk.r * s.D, fk.g * s.D, fk.b * s.D}, border{bk.r * s.D, bk.g * s.D, bk.b * s.D};
  // The stretched mask reaches 32768, one step past 255 x 128: full weight.
  const int32_t f0 = Clamp(plane0 / 128, 0, 255);
  Rgb out;
  auto mixw = [](int32_t w, const Rgb& a, const Rgb& b) {
    return Rgb{BlendW(w, a.r, b.r), BlendW(w, a.g, b.g), BlendW(w, a.b, b.b)};
  };
  if (v[285] != 0) {
    out = f0 == 255 ? border : mixw(f0, border, c);
  } else {
    const int32_t f1 = Clamp(plane1 / 128, 0, 255);
    const Rgb e = f0 == 255 ? border : mixw(f0, border, frame);
    out = f1 == 255 ? c : mixw(f1, c, e);
  }
  if (I < 100) out = Rgb{BlendP(I, out.r, c.r), BlendP(I, out.g, c.g), BlendP(I, out.b, c.b)};
  return ClampRgb(out, s.M);
}

}  // namespace tv
