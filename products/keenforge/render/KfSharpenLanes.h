// The plain sharpening path over runs of pixels, four at a time, in doubles:
// every value of the path is an integer below 2^47, so sums and products are
// exact, and every divisor is a constant of the pass, so a quotient is a
// product with its reciprocal (Recip) truncated to int32, the integer
// division's own (every quotient lies within int32). Included by kf_pixel.cpp
// (SSE2) and by kf_sharpen_avx2.cpp (built for AVX2); each keeps its own copy.
#pragma once

#include <cstring>
#include <type_traits>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "products/keenforge/render/KfPixel.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {
namespace kflanes {

typedef double V __attribute__((vector_size(32)));
typedef int32_t VI __attribute__((vector_size(16)));

#if defined(__AVX2__)
// The compiler splits the generic conversions between four ints and four
// doubles into halves; the instructions convert the four at once.
inline __attribute__((always_inline)) V Load(const int32_t* p) {
  return (V)_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
#else
inline __attribute__((always_inline)) V Load(const int32_t* p) {
  VI i;
  std::memcpy(&i, p, sizeof i);
  return __builtin_convertvector(i, V);
}
#endif
inline __attribute__((always_inline)) V Splat(double x) { return V{x, x, x, x}; }
// 1 / b for b > 0, raised by about 2^-49 of itself. For an integer a with
// |a| < 2^47, |a| * Recip(b) rounded lies in [|a| / b, (|a| + 1) / b): the
// raise outweighs the two roundings (2^-53 each) and moves no quotient up to
// the next integer, so its truncation is the integer division's.
inline double Recip(double b) { return 1.0 / b * (1.0 + 0x1p-49); }
// a / b truncated toward zero, given r = Recip(b).
#if defined(__AVX2__)
inline __attribute__((always_inline)) V Q(V a, V r) {
  return (V)_mm256_cvtepi32_pd(_mm256_cvttpd_epi32((__m256d)(a * r)));
}
#else
inline __attribute__((always_inline)) V Q(V a, V r) { return __builtin_convertvector(__builtin_convertvector(a * r, VI), V); }
#endif
// The 8-bit Single Radius path in eight float lanes: every numerator there is
// an integer of magnitude below 2^19 and every product and sum below 2^24, so
// they are exact in floats. RecipF(b) is 1 / b raised by 2^-20 of itself; the
// raise outweighs the three roundings (2^-24 each) and for |a| < 2^19 moves no
// quotient up to the next integer, so the truncation of a * RecipF(b) is the
// integer division's (checked for every such numerator and divisor).
typedef float F __attribute__((vector_size(32)));
typedef int32_t FI __attribute__((vector_size(32)));
constexpr int32_t kF8Numerators = 1 << 19;
inline float RecipF(int32_t b) { return float(1.0 / b * (1.0 + 0x1p-20)); }
// a / b raised by 2^-20 of itself. For an integer x with |a x| < 2^19 the
// truncation of x * RatioF(a, b) is a x / b truncated: as with RecipF, the
// raise outweighs the two roundings and adds less than 1 / b.
inline float RatioF(int32_t a, int32_t b) { return float(double(a) / b * (1.0 + 0x1p-20)); }
inline __attribute__((always_inline)) F SplatF(float x) { return F{x, x, x, x, x, x, x, x}; }
#if defined(__AVX2__)
// The truncation in place: the same value as the round trip through int32,
// without its two conversions.
inline __attribute__((always_inline)) F QF(F a, F r) {
  return (F)_mm256_round_ps((__m256)(a * r), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}
#else
inline __attribute__((always_inline)) F QF(F a, F r) {
  return __builtin_convertvector(__builtin_convertvector(a * r, FI), F);
}
#endif

inline __attribute__((always_inline)) V Max(V a, V b) { return a > b ? a : b; }
inline __attribute__((always_inline)) V Min(V a, V b) { return a < b ? a : b; }

struct Consts {
  bool rgb, dual, adaptive, sixteen, grain, halo, shadows, highlights, blackPeak, whitePeak, edge, surface, soften, fade;
  bool resat, protect[3], highPass, blackWhite, hostMask;
  bool allSharpened;   // Single Radius with the whole share on the sharpened value
  bool noneSharpened;  // none of it: the edge map's mix alone
  V s, W, maxv, hiCap, loCap, shS, hlT, bpS, wpS, wpEdge, E1, S1, sf, sf100, w, w100, sp, sp100, fd, fd100;
  V rsBase, rsOff, mid;
  V k0, k1, k2, k255, k32768;
  // The reciprocals (Recip) of the divisors.
  V rShS, rHlS, rBpS, rWpS, rPA2, rPB2, rRsDen, rW, r100, r255, r500, r1000, r2000, r32768;
};

inline Consts Make(const KfAmounts& a) {
  Consts k;
  const double s = a.s;
  k.rgb = a.kind == kKfRgb;
  k.dual = a.method == 1;
  k.adaptive = a.method == 2;
  k.sixteen = a.sixteen;
  k.grain = a.grain != 0;
  k.halo = a.whiteHalo > 0 || a.blackHalo >= 1;
  k.shadows = a.shadows > 0, k.highlights = a.highlights > 0;
  k.blackPeak = a.blackPeak > 0, k.whitePeak = a.whitePeak > 0;
  k.edge = a.E > 0;
  k.surface = a.S >= 1;
  k.soften = a.soften >= 1;
  k.fade = a.fade > 0;
  k.resat = k.rgb && a.resaturate >= 1;
  for (int32_t i = 0; i < 3; ++i) k.protect[i] = KfProtectOn(a, i);
  k.highPass = a.highPass;
  k.blackWhite = a.blackWhite && k.rgb;
  k.hostMask = a.hostMask;
  k.rsBase = Splat(-128.0 * s), k.rsOff = Splat((a.resaturate - 128.0) * s);
  k.rRsDen = Splat(Recip(2.0 * (128 - a.resaturate) * s));
  k.mid = Splat(a.mid);
  k.s = Splat(s), k.W = Splat(a.W), k.maxv = Splat(a.maxv);
  k.hiCap = Splat((128 - a.whiteHalo) * s), k.loCap = Splat((a.blackHalo - 128) * s);
  k.shS = Splat(a.shadows * s), k.hlT = Splat((255 - a.highlights) * s);
  k.bpS = Splat(a.blackPeak * s), k.wpS = Splat(a.whitePeak * s), k.wpEdge = Splat(a.maxv - a.whitePeak * s);
  k.E1 = Splat(a.E), k.S1 = Splat(a.S), k.rPA2 = Splat(Recip(2.0 * a.pA)), k.rPB2 = Splat(Recip(2.0 * a.pB));
  k.sf = Splat(a.soften), k.sf100 = Splat(100 - a.soften);
  const int64_t w = a.soften - a.S / 4;
  k.w = Splat(double(w < 0 ? -w : w)), k.w100 = Splat(100.0 - double(w < 0 ? -w : w));
  k.sp = Splat(a.surfacePercent), k.sp100 = Splat(100 - a.surfacePercent);
  k.allSharpened = a.surfacePercent == 100;
  k.noneSharpened = a.surfacePercent == 0;
  k.fd = Splat(a.fade), k.fd100 = Splat(100 - a.fade);
  // A divisor whose step is off has no reciprocal (it may be 0).
  auto recip = [](bool on, double b) { return Splat(on ? Recip(b) : 0.0); };
  k.rShS = recip(k.shadows, a.shadows * s), k.rHlS = recip(k.highlights, a.highlights * s);
  k.rBpS = recip(k.blackPeak, a.blackPeak * s), k.rWpS = recip(k.whitePeak, a.whitePeak * s);
  k.rW = Splat(Recip(a.W));
  k.k0 = Splat(0), k.k1 = Splat(1), k.k2 = Splat(2), k.k255 = Splat(255), k.k32768 = Splat(32768);
  k.r100 = Splat(Recip(100)), k.r255 = Splat(Recip(255)), k.r500 = Splat(Recip(500)), k.r1000 = Splat(Recip(1000));
  k.r2000 = Splat(Recip(2000)), k.r32768 = Splat(Recip(32768));
  return k;
}

// Halo limits, tonal range and soft peaks of a delta d at luminance Y.
// kPlain: none of them is on.
template <bool kPlain>
inline __attribute__((always_inline)) V Shape(const Consts& k, V Y, V d) {
  if (kPlain) return Y + d;
  if (k.halo) d = d >= k.hiCap ? k.hiCap : (d <= k.loCap ? k.loCap : d);
  if (k.shadows) d = Y < k.shS ? Q(d * Y, k.rShS) : d;
  if (k.highlights) d = Y > k.hlT ? Q(d * (k.W - Y), k.rHlS) : d;
  V n = Y + d;
  if (k.blackPeak) {
    const V p = Max(n, k.k0);
    n = n < k.bpS ? Q((k.bpS - p) * Y + p * p, k.rBpS) : n;
  }
  if (k.whitePeak) {
    const V q = Min(k.maxv, n);
    n = n > k.wpEdge ? Q((k.maxv - q) * q + (k.wpS - k.maxv + q) * Y, k.rWpS) : n;
  }
  return n;
}

inline __attribute__((always_inline)) V Delta(V Y, V blurred, V amount, V rPercent2, const Consts& k) {
  return Q(((Y - blurred) * k.k2 - k.k1) * amount, rPercent2);
}

// A run of n pixels (the arrays hold n rounded up to four), RGB or grey and
// of one method known to the compiler; kPlain: no tonal limit, peak, halo,
// resaturation, protection, grain, fade, high pass, black and white, host
// selection or glow, whose steps then drop out of the loop.
template <bool kRgb, int32_t kMethod, bool kPlain>
void SharpenRows(const KfAmounts& a, const Consts& k, const KfRun& in, int32_t n, int32_t* const out[3]) {
  const bool rgb = kRgb, dual = kMethod == 1, adaptive = kMethod == 2;
  const bool resat = !kPlain && k.resat, grain = !kPlain && k.grain, fade = !kPlain && k.fade;
  const bool highPass = !kPlain && k.highPass, blackWhite = !kPlain && k.blackWhite, hostMask = !kPlain && k.hostMask;
  const bool shadows = !kPlain && k.shadows, highlights = !kPlain && k.highlights;
  // The worker fills only the arrays read here.
  const KfRunReads reads = KfRunInputs(a);
  constexpr int32_t np = kRgb ? 3 : 1;
  const bool luminance = a.E > 0 || a.S >= 1;
  for (int32_t x = 0; x < n; x += 4) {
    V p[3], a3[3], q[3];
    for (int32_t c = 0; c < np; ++c) p[c] = Load(in.p[c] + x);
    // The colour before glow, which fade, protection, high pass and the selection return to.
    for (int32_t c = 0; c < np; ++c) q[c] = !kPlain && in.p1[c] ? Load(in.p1[c] + x) : p[c];
    V Y = k.k0, cb = k.k0, cr = k.k0;
    if (luminance) {
      if (rgb) {
        Y = Q(Splat(299) * p[0] + Splat(587) * p[1] + Splat(114) * p[2], k.r1000);
        cb = Q(Splat(500) * p[2] - Splat(331) * p[1] - Splat(169) * p[0], k.r500);
        cr = Q(Splat(500) * p[0] - Splat(418) * p[1] - Splat(82) * p[2], k.r500);
        // Resaturation widens the chroma the edge stage and the surface rebuild from.
        if (resat && k.edge) cb = k.rsBase + Q((cb - k.rsOff) * k.maxv, k.rRsDen), cr = k.rsBase + Q((cr - k.rsOff) * k.maxv, k.rRsDen);
      } else {
        Y = p[0];
      }
    }
    V ch0 = k.k0, ch1 = k.k0, ch2 = k.k0;
    if (rgb) {
      ch0 = Q(Splat(1402) * cr, k.r2000);
      ch1 = Q(Splat(714) * cr + Splat(346) * cb, k.r2000);
      ch2 = Q(Splat(1771) * cb, k.r2000);
    }
    auto rebuild = [&](V nl, V* o) {
      if (rgb) o[0] = nl + ch0, o[1] = nl - ch1, o[2] = nl + ch2;
      else o[0] = nl;
    };
    const V e = Load(in.e + x);
    V A[3] = {p[0], p[1], p[2]};
    V a0 = k.k0;
    if (reads.a0) a0 = Load(in.a0 + x);
    if (k.edge && adaptive) {
      const V dA = Delta(Y, Load(in.a7 + x), k.E1, k.rPA2, k), dB = Delta(Y, Load(in.a8 + x), k.E1, k.rPB2, k);
      const V m = Load(in.m + x);
      const V d = k.sixteen ? Q((k.k32768 - m) * dB + dA * m, k.r32768) : Q(dA * m + dB * (k.k255 - m), k.r255);
      rebuild(Shape<kPlain>(k, Y, d), A);
    } else if (k.edge) {
      rebuild(Shape<kPlain>(k, Y, Delta(Y, a0, k.E1, k.rPA2, k)), A);
    }
    V O[3] = {p[0], p[1], p[2]};
    if (dual) {
      V B[3] = {p[0], p[1], p[2]};
      if (k.surface) {
        const V sb = reads.a1 ? Load(in.a1 + x) : a0;
        rebuild(Shape<kPlain>(k, Y, Delta(Y, sb, k.S1, k.rPB2, k)), B);
      }
      if (k.soften) {
        for (int32_t c = 0; c < np; ++c) a3[c] = Load(in.a3[c] + x);
        V Ls = k.k0;
        if (shadows || highlights) Ls = rgb ? Q(Splat(299) * p[0] + Splat(587) * p[1] + Splat(114) * p[2], k.r1000) : p[0];
        for (int32_t c = 0; c < np; ++c) {
          const V cv = p[c];
          V b = a3[c];
          if (shadows) b = Ls < k.shS ? cv - Q((cv - b) * Ls, k.rShS) : b;
          if (highlights) b = Ls > k.hlT ? cv - Q((cv - b) * (k.W - Ls), k.rHlS) : b;
          const V f = Q(b * k.sf + cv * k.sf100, k.r100);
          B[c] = k.surface ? Q(k.w * f + k.w100 * B[c], k.r100) : f;
        }
      }
      if (k.edge) {
        for (int32_t c = 0; c < np; ++c) O[c] = Q(A[c] * e + B[c] * (k.W - e), k.rW);
      } else if (k.surface || k.soften) {
        for (int32_t c = 0; c < np; ++c) O[c] = Q(p[c] * e + B[c] * (k.W - e), k.rW);
      }
    } else if (k.edge && k.allSharpened) {
      // (100 A + 0 M) / 100 is A: the edge map weighs nothing.
      for (int32_t c = 0; c < np; ++c) O[c] = A[c];
    } else if (k.edge && k.noneSharpened) {
      // (0 A + 100 M) / 100 is M.
      for (int32_t c = 0; c < np; ++c) O[c] = Q(p[c] * (k.W - e) + A[c] * e, k.rW);
    } else if (k.edge) {
      for (int32_t c = 0; c < np; ++c) {
        const V M = Q(p[c] * (k.W - e) + A[c] * e, k.rW);
        O[c] = Q(k.sp * A[c] + k.sp100 * M, k.r100);
      }
    }
    for (int32_t i = 0; i < 3; ++i) {
      if (kPlain || !k.protect[i]) continue;
      const V w = Load(in.protect[i] + x);
      for (int32_t c = 0; c < 3; ++c) O[c] = Q((k.k255 - w) * O[c] + w * q[c], k.r255);
    }
    const V g = grain ? Load(in.grain + x) : k.k0;
    for (int32_t c = 0; c < np; ++c) {
      if (grain) O[c] = O[c] + g;
      if (fade) O[c] = Q(q[c] * k.fd + O[c] * k.fd100, k.r100);
    }
    if (highPass) {
      if (rgb) O[0] = O[1] = O[2] = k.mid + k.k2 * (O[1] - q[1]);
      else O[0] = k.mid + k.k2 * (O[0] - q[0]);
    }
    if (blackWhite) O[0] = O[1] = O[2] = Q(Splat(212) * O[0] + Splat(715) * O[1] + Splat(72) * O[2], k.r1000);
    if (hostMask) {
      const V m = Load(in.mask + x), mm = Max(m, k.k0);
      for (int32_t c = 0; c < np; ++c) O[c] = m < k.k255 ? Q(q[c] * (k.k255 - mm) + O[c] * mm, k.r255) : O[c];
    }
    for (int32_t c = 0; c < np; ++c) {
      const V o = Min(Max(O[c], k.k0), k.maxv);
      const VI r = __builtin_convertvector(o, VI);
      std::memcpy(out[c] + x, &r, sizeof r);
    }
  }
}

// None of the optional steps is on (glow and colour-noise removal aside, which the run's p1 tells).
inline bool Plain(const Consts& k) {
  return !(k.halo || k.shadows || k.highlights || k.blackPeak || k.whitePeak || k.resat || k.protect[0] ||
           k.protect[1] || k.protect[2] || k.grain || k.fade || k.highPass || k.blackWhite || k.hostMask);
}

inline void SharpenRun(const KfAmounts& a, const KfRun& in, int32_t n, int32_t* const out[3]) {
  const Consts k = Make(a);
  const bool plain = Plain(k) && !(in.p1[0] || in.p1[1] || in.p1[2]);
  auto by = [&](auto rgb, auto method) {
    if (plain) SharpenRows<decltype(rgb)::value, decltype(method)::value, true>(a, k, in, n, out);
    else SharpenRows<decltype(rgb)::value, decltype(method)::value, false>(a, k, in, n, out);
  };
  auto byMethod = [&](auto rgb) {
    if (a.method == 1) by(rgb, std::integral_constant<int32_t, 1>());
    else if (a.method == 2) by(rgb, std::integral_constant<int32_t, 2>());
    else by(rgb, std::integral_constant<int32_t, 0>());
  };
  if (k.rgb) byMethod(std::true_type());
  else byMethod(std::false_type());
}

// Colour-noise removal and glow of a run of n pixels.
inline void ColourRun(const KfAmounts& a, const KfColourIn& in, int32_t n, int32_t* const p1[3], int32_t* const p2[3]) {
  const bool rgb = a.kind == kKfRgb;
  const int32_t np = rgb ? 3 : 1;
  const V rm = Splat(a.noiseRemove), rm100 = Splat(100 - a.noiseRemove), mid = Splat(a.mid);
  const V k0 = Splat(0), r100 = Splat(Recip(100)), r200 = Splat(Recip(200)), r1000 = Splat(Recip(1000));
  const V r2000 = Splat(Recip(2000));
  V glow[3];
  for (int32_t c = 0; c < 3; ++c) glow[c] = Splat(double(int64_t(a.glow) * a.glowColour[c] / 255));
  for (int32_t x = 0; x < n; x += 4) {
    V p[3];
    for (int32_t c = 0; c < np; ++c) p[c] = Load(in.p[c] + x);
    if (a.noiseActive && rgb) {
      const V Y = Q(Splat(299) * p[0] + Splat(587) * p[1] + Splat(114) * p[2], r1000);
      const V cb = Load(in.a4[0] + x) - mid, cr = Load(in.a4[1] + x) - mid;
      const V o0 = Q((Y + Q(Splat(1402) * cr, r2000)) * rm + p[0] * rm100, r100);
      const V o1 = Q((Y - Q(Splat(714) * cr + Splat(346) * cb, r2000)) * rm + p[1] * rm100, r100);
      const V o2 = Q((Y + Q(Splat(1771) * cb, r2000)) * rm + p[2] * rm100, r100);
      p[0] = o0, p[1] = o1, p[2] = o2;
    }
    for (int32_t c = 0; c < np; ++c) {
      const VI r = __builtin_convertvector(p[c], VI);
      std::memcpy(p1[c] + x, &r, sizeof r);
      V g = p[c];
      if (a.glow != 0) g = Max(k0, p[c] + Q(glow[c] * Load(in.gv + x), r200));
      const VI r2 = __builtin_convertvector(g, VI);
      std::memcpy(p2[c] + x, &r2, sizeof r2);
    }
  }
}

}  // namespace kflanes
}  // namespace

#pragma GCC diagnostic pop
