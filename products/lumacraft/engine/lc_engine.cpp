// Lumacraft's tone curves, tables, mask rows and pixel composition.
#include "products/lumacraft/engine/LumacraftEngine.h"

#include "framework/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lc {

namespace {

// Division by the white level: by one of two constants, which the compiler
// turns into multiplications (the per-pixel loops divide by W several times).
inline int64_t DivW(int64_t v, const Scale& sc) { return sc.sixteen ? v / 32640 : v / 255; }

double Gamma(int32_t B) {
  if (B < 0) return ((B + 500) / 100.0) / 6.0 + 0.167;
  if (B <= 100) return (0.96 * B + 100) / 100;
  if (B <= 200) return (0.59 * (B - 100) + 196) / 100;
  if (B <= 300) return (0.57 * (B - 200) + 255) / 100;
  if (B <= 400) return (0.73 * (B - 300) + 312) / 100;
  return (1.15 * (B - 400) + 385) / 100;
}

double ContrastExponent(int32_t B, int32_t K, double g) {
  if (B == 0) return K < 0 ? 1.0 / ((2.0 * K + 200) / 300 + 0.33) : 1.0 / ((2.0 * K + 100) / 100);
  return K > 0 ? 1.0 / g - (K / g) / 200 : 1.0 / g - (K / g) / 50;
}

}  // namespace

void BuildToneCurve(int32_t B, int32_t K, int32_t A, bool sixteen, int32_t* out) {
  BuildToneCurvePiece(B, K, A, sixteen, 0, CurveEntries(sixteen), out);
}

void BuildToneCurvePiece(int32_t B, int32_t K, int32_t A, bool sixteen, int32_t first, int32_t count, int32_t* out) {
  const int32_t n = std::min(CurveEntries(sixteen), first + std::max(count, 0)), W = sixteen ? 32640 : 255;
  const int32_t top = sixteen ? 65535 : 255;
  const double g = B != 0 ? Gamma(B) : 1.0;
  const double e = ContrastExponent(B, K, g);
  for (int32_t i = std::max(first, 0); i < n; ++i) {
    double v = i;
    if (B != 0) v = sixteen ? 32767.0 * std::pow(i / 32768.0, 1.0 / g) : 255.0 * std::pow(i / 255.0, 1.0 / g);
    if (B != 0 || K != 0) {
      if (!sixteen) {
        if (v < 128) v = 128.0 * std::pow(v / 128.0, 1.0 / e);
        else if (v > 128) v = 256.0 - 128.0 * std::pow((256.0 - v) / 128.0, 1.0 / e);
      } else {
        if (v < 16384) v = 16384.0 * std::pow(v / 16384.0, 1.0 / e) + 0.5;
        else if (v > 16384) v = 32767.0 - 16383.0 * std::pow((32767.0 - v) / 16383.0, 1.0 / e) - 0.5;
      }
    }
    if (A > 0) v = v + A * v / 128.0;
    else if (A < 0) v = v + (W - v) * A / 128.0;
    out[i - first] = Clamp(int64_t(std::trunc(v)), 0, top);
  }
}

void BuildLookupTable(uint8_t* sine, uint8_t* root) {
  for (int32_t i = 0; i < 256; ++i) {
    sine[i] = uint8_t(Clamp(int64_t(254.0 * std::sin(i * 0.012344175442043222)), 0, 255));
    root[i] = uint8_t(Clamp(int64_t(255.0 * std::sqrt(i / 255.0)), 0, 255));
  }
}

void BuildShiftCurve(int32_t shift, bool sixteen, int32_t* out) {
  BuildShiftCurvePiece(shift, sixteen, 0, CurveEntries(sixteen), out);
}

void BuildShiftCurvePiece(int32_t shift, bool sixteen, int32_t first, int32_t count, int32_t* out) {
  // Shift 100 would make the exponent infinite: the steepest curve stops at 99.
  const double g = 100.0 / (100 - std::clamp(shift, 0, 99));
  const int32_t n = std::min(CurveEntries(sixteen), first + std::max(count, 0));
  for (int32_t i = std::max(first, 0); i < n; ++i)
    out[i - first] = sixteen ? Clamp(int64_t(std::pow(i / 32766.0, g) * 32766.0 + 0.5), 0, 65535)
                     : Clamp(int64_t(std::pow(i / 255.0, g) * 255.0), 0, 255);
}

// ---- light mask -----------------------------------------------------------

MaskStart LightMaskStart(const LightMaskParams& p) {
  if (p.method == 2 || p.method >= 3) {
    if (p.threshold == 0) return MaskStart::kFillWhite;
    if (p.threshold == 255) return MaskStart::kFillBlack;
  }
  return MaskStart::kPixels;
}

namespace {
// v / sum truncated toward zero. Below 2^53 both are exact doubles, and the
// quotient's rounding error (under |v / sum| * 2^-53 < 1 / sum) never reaches
// the next integer, whose distance from a quotient that is not whole is at
// least 1 / sum: the division in doubles gives the integer one, in fewer cycles.
inline int64_t DivideExactly(int64_t v, int64_t sum) {
  constexpr int64_t kExact = int64_t(1) << 53;
  if (v > -kExact && v < kExact && sum < kExact) return int64_t(double(v) / double(sum));
  return v / sum;
}

inline int32_t WeightedLumaOf(const LightMaskParams& p, int64_t sum, int32_t r, int32_t g, int32_t b) {
  const int64_t v = int64_t(p.weights[0]) * r + int64_t(p.weights[1]) * g + int64_t(p.weights[2]) * b;
  return int32_t(sum >= 1 ? DivideExactly(v, sum) : v);
}

inline int64_t WeightSum(const LightMaskParams& p) { return int64_t(p.weights[0]) + p.weights[1] + p.weights[2]; }
}  // namespace

int32_t WeightedLuma(const LightMaskParams& p, const int32_t* rgb) {
  return WeightedLumaOf(p, WeightSum(p), rgb[0], rgb[1], rgb[2]);
}

namespace {
template <int32_t Method>
inline int32_t LightMaskValueOf(const LightMaskParams& p, const Scale& sc, int64_t sum, int32_t r, int32_t g, int32_t b) {
  if constexpr (Method == 0) {
    const int32_t Y = Luma(r, g, b);
    return p.range2 < 100 ? Y + ((100 - p.range2) * Y) / 100 : Y;
  } else if constexpr (Method == 1) {
    return Luma(r, g, b);
  } else if constexpr (Method == 2) {
    return Luma(r, g, b) < p.threshold * sc.s ? 0 : sc.W;
  } else {
    const int32_t yw = WeightedLumaOf(p, sum, r, g, b);
    const int32_t k = p.range * 128 / 100;
    int64_t v = yw < p.threshold * sc.s ? 0 : sc.W;
    if (k > 0) v = ((128 - k) * v + int64_t(k) * yw) / 128;
    return int32_t(v);
  }
}

// A plane element of type M as Plane::Set stores a value already within 0..W.
template <typename M>
inline M Stored(int64_t v) {
  constexpr int64_t top = sizeof(M) == 1 ? 255 : 65535;
  return M(v < 0 ? 0 : v > top ? top : v);
}

// The rows of the first write loop from source memory of samples S into a plane of elements M.
template <int32_t Method, typename S, typename M>
void LightMaskRowsOf(const LightMaskParams& params, const Scale& scale, const RgbSource& src, const Plane& m, Rows r) {
  // Local copies: a store of 1-byte elements may alias any object the loop
  // reads through a reference, which would be read again for every pixel.
  const LightMaskParams p = params;
  const Scale sc = scale;
  const int64_t sum = WeightSum(p);
  const int64_t planes = src.planes, rowBytes = src.rowBytes, stride = m.stride;
  const int32_t width = m.width, height = m.height;
  const uint8_t* const data = static_cast<const uint8_t*>(src.data);
  M* const out = static_cast<M*>(m.data);
  for (int32_t y = r.first; y < height; y += r.step) {
    const S* s = reinterpret_cast<const S*>(data + y * rowBytes);
    M* d = out + int64_t(y) * stride;
    for (int32_t x = 0; x < width; ++x, s += planes)
      d[x] = Stored<M>(Clamp(LightMaskValueOf<Method>(p, sc, sum, s[0], s[1], s[2]), 0, sc.W));
  }
}

// Light Mask without Range (methods 3 and 4, k = 0) and weights of no sign
// below 0: a pixel is W where its weighted luminance reaches the threshold, 0
// elsewhere. With V = wR * r + wG * g + wB * b >= 0, V / sum truncated is at
// least T exactly when V >= T * sum, so no pixel divides; where every V fits
// 32 bits (sum times the top sample) the sum is taken in them. The bytes are
// LightMaskValueOf's.
template <typename S, typename M, typename V>
[[gnu::always_inline]] inline void ThresholdRowsBody(const LightMaskParams& params, const Scale& scale,
                                                     const RgbSource& src, const Plane& m, Rows r, int64_t cut) {
  const V w0 = V(params.weights[0]), w1 = V(params.weights[1]), w2 = V(params.weights[2]);
  const V c = V(cut);
  const M white = Stored<M>(scale.W);
  const int64_t planes = src.planes, rowBytes = src.rowBytes, stride = m.stride;
  const int32_t width = m.width, height = m.height;
  const uint8_t* const data = static_cast<const uint8_t*>(src.data);
  M* const out = static_cast<M*>(m.data);
  for (int32_t y = r.first; y < height; y += r.step) {
    const S* s = reinterpret_cast<const S*>(data + y * rowBytes);
    M* d = out + int64_t(y) * stride;
    if (planes == 3) {
      for (int32_t x = 0; x < width; ++x)
        d[x] = w0 * V(s[3 * x]) + w1 * V(s[3 * x + 1]) + w2 * V(s[3 * x + 2]) >= c ? white : M(0);
    } else {
      for (int32_t x = 0; x < width; ++x, s += planes) d[x] = w0 * V(s[0]) + w1 * V(s[1]) + w2 * V(s[2]) >= c ? white : M(0);
    }
  }
}

template <typename S, typename M, typename V>
void ThresholdRowsOf(const LightMaskParams& params, const Scale& scale, const RgbSource& src, const Plane& m, Rows r,
                     int64_t cut) {
  ThresholdRowsBody<S, M, V>(params, scale, src, m, r, cut);
}

#if defined(__x86_64__) || defined(__i386__)
// The same loop built for 256-bit vectors (integer sums: every width gives
// the same bytes), chosen at run time for 8-bit samples.
template <typename S, typename M, typename V>
__attribute__((target("avx2"))) void ThresholdRowsAvx2(const LightMaskParams& params, const Scale& scale,
                                                       const RgbSource& src, const Plane& m, Rows r, int64_t cut) {
  ThresholdRowsBody<S, M, V>(params, scale, src, m, r, cut);
}

// And for 512-bit vectors, at both depths: a 24 MP mask on one thread took
// 15 ms at 16 bits with the plain loop, 7 with these (8 bits: 6.6 with
// 256-bit vectors, 3.5).
template <typename S, typename M, typename V>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,prefer-vector-width=512"))) void ThresholdRowsAvx512(
    const LightMaskParams& params, const Scale& scale, const RgbSource& src, const Plane& m, Rows r, int64_t cut) {
  ThresholdRowsBody<S, M, V>(params, scale, src, m, r, cut);
}
#endif

template <typename S, typename M>
void ThresholdRows32(const LightMaskParams& p, const Scale& sc, const RgbSource& src, const Plane& m, Rows r,
                     int64_t cut) {
#if defined(__x86_64__) || defined(__i386__)
  if (CpuHasAvx512F() && CpuHasAvx512Bw() && CpuHasAvx512Vl())
    return ThresholdRowsAvx512<S, M, uint32_t>(p, sc, src, m, r, cut);
  // 8-bit samples alone: the 16-bit render measured no faster with it.
  if constexpr (sizeof(S) == 1)
    if (CpuHasAvx2()) return ThresholdRowsAvx2<S, M, uint32_t>(p, sc, src, m, r, cut);
#endif
  ThresholdRowsOf<S, M, uint32_t>(p, sc, src, m, r, cut);
}

template <typename S, typename M>
bool ThresholdRows(const LightMaskParams& p, const Scale& sc, const RgbSource& src, const Plane& m, Rows r) {
  if (p.range * 128 / 100 > 0 || p.weights[0] < 0 || p.weights[1] < 0 || p.weights[2] < 0) return false;
  const int64_t sum = WeightSum(p);
  if (sum < 1) return false;
  constexpr int64_t top = sizeof(S) == 1 ? 255 : 65535;
  const int64_t cut = int64_t(p.threshold) * sc.s * sum;
  // Every V is at least 0 and at most sum * top: a cut outside that range is one answer for all.
  const int64_t most = sum * top;
  if (cut <= 0 || cut > most) {
    const M v = cut <= 0 ? Stored<M>(sc.W) : M(0);
    for (int32_t y = r.first; y < m.height; y += r.step) std::fill_n(static_cast<M*>(m.data) + int64_t(y) * m.stride, m.width, v);
    return true;
  }
  if (most <= int64_t(UINT32_MAX)) ThresholdRows32<S, M>(p, sc, src, m, r, cut);
  else ThresholdRowsOf<S, M, int64_t>(p, sc, src, m, r, cut);
  return true;
}

template <int32_t Method>
bool LightMaskRowsDirect(const LightMaskParams& p, const Scale& sc, const RgbSource& src, const Plane& m, Rows r) {
  if (!src.data || src.planes < 3) return false;
  if constexpr (Method == 3) {
    if (src.sixteen && m.bytes == 2 && ThresholdRows<uint16_t, uint16_t>(p, sc, src, m, r)) return true;
    if (!src.sixteen && m.bytes == 1 && ThresholdRows<uint8_t, uint8_t>(p, sc, src, m, r)) return true;
  }
  if (src.sixteen && m.bytes == 2) LightMaskRowsOf<Method, uint16_t, uint16_t>(p, sc, src, m, r);
  else if (!src.sixteen && m.bytes == 1) LightMaskRowsOf<Method, uint8_t, uint8_t>(p, sc, src, m, r);
  else if (!src.sixteen && m.bytes == 2) LightMaskRowsOf<Method, uint8_t, uint16_t>(p, sc, src, m, r);
  else if (src.sixteen && m.bytes == 1) LightMaskRowsOf<Method, uint16_t, uint8_t>(p, sc, src, m, r);
  else return false;
  return true;
}
}  // namespace

int32_t LightMaskValue(const LightMaskParams& p, const Scale& sc, const int32_t* rgb) {
  const int64_t sum = WeightSum(p);
  switch (p.method) {
    case 0: return LightMaskValueOf<0>(p, sc, sum, rgb[0], rgb[1], rgb[2]);
    case 1: return LightMaskValueOf<1>(p, sc, sum, rgb[0], rgb[1], rgb[2]);
    case 2: return LightMaskValueOf<2>(p, sc, sum, rgb[0], rgb[1], rgb[2]);
    default: return LightMaskValueOf<3>(p, sc, sum, rgb[0], rgb[1], rgb[2]);
  }
}

// Values are kept to 0..W (see ColourMaskRows). Source memory and a 1- or
// 2-byte plane go through the loop made for the method and element types.
void LightMaskRows(const LightMaskParams& p, const Scale& sc, const RgbSource& src, const Plane& m, Rows r) {
  const bool direct = p.method == 0   ? LightMaskRowsDirect<0>(p, sc, src, m, r)
                      : p.method == 1 ? LightMaskRowsDirect<1>(p, sc, src, m, r)
                      : p.method == 2 ? LightMaskRowsDirect<2>(p, sc, src, m, r)
                                      : LightMaskRowsDirect<3>(p, sc, src, m, r);
  if (direct) return;
  int32_t rgb[3];
  for (int32_t y = r.first; y < m.height; y += r.step)
    for (int32_t x = 0; x < m.width; ++x) {
      src.Get(x, y, rgb);
      m.Set(x, y, Clamp(LightMaskValue(p, sc, rgb), 0, sc.W));
    }
}

void MaskRange(const Plane& m, const Scale& sc, Rows r, int32_t* lo, int32_t* hi) {
  int32_t a = sc.W, b = 0;
  for (int32_t y = r.first; y < m.height; y += r.step) {
    for (int32_t x = 0; x < m.width; ++x) {
      const int32_t v = m.Get(x, y);
      a = std::min(a, v), b = std::max(b, v);
    }
    if (a <= 0 && b >= sc.W) break;
  }
  *lo = a, *hi = b;
}

void StretchMaskRows(const Plane& m, const Scale& sc, int32_t lo, int32_t hi, Rows r) {
  if (hi <= lo) return;
  for (int32_t y = r.first; y < m.height; y += r.step)
    for (int32_t x = 0; x < m.width; ++x) m.Set(x, y, (int64_t(m.Get(x, y)) - lo) * sc.W / (hi - lo));
}

void BrightnessFinalRows(const LightMaskParams& p, const Scale& sc, const RgbSource& src, const Plane& m, Rows r) {
  int32_t rgb[3];
  const int32_t W = sc.W;
  for (int32_t y = r.first; y < m.height; y += r.step)
    for (int32_t x = 0; x < m.width; ++x) {
      src.Get(x, y, rgb);
      const int64_t Y = Luma(rgb[0], rgb[1], rgb[2]);
      const int64_t yr = Y + ((100 - p.range2) * Y) / 100;
      m.Set(x, y, Clamp(W - DivW((W - yr) * (W - m.Get(x, y)), sc), 0, W));
    }
}

namespace {
inline int64_t MaskShift(int64_t v, int32_t W, int32_t last, const int32_t* shiftCurve) {
  return shiftCurve ? W - shiftCurve[std::clamp(int32_t(W - v), 0, last)] : v;
}
inline int64_t MaskTail(int64_t v, int32_t W, int32_t last, bool stretch, int32_t lo, int32_t hi, const int32_t* shiftCurve) {
  if (stretch && hi > lo) v = W * (v - lo) / (hi - lo);
  return MaskShift(v, W, last, shiftCurve);
}
}  // namespace

void MaskTailRows(const Plane& m, const Scale& sc, bool stretch, int32_t lo, int32_t hi, const int32_t* shiftCurve,
                  Rows r) {
  const int32_t W = sc.W, last = CurveEntries(sc.sixteen) - 1;
  for (int32_t y = r.first; y < m.height; y += r.step)
    for (int32_t x = 0; x < m.width; ++x) m.Set(x, y, MaskTail(m.Get(x, y), W, last, stretch, lo, hi, shiftCurve));
}

void MaskTailTable(const Scale& sc, bool stretch, int32_t lo, int32_t hi, const int32_t* shiftCurve, int32_t bytes,
                   uint16_t* out) {
  const int32_t W = sc.W, last = CurveEntries(sc.sixteen) - 1;
  const int32_t entries = bytes == 1 ? 256 : 65536, top = entries - 1;
  auto put = [&](int32_t v, int64_t t) {
    t = MaskShift(t, W, last, shiftCurve);
    out[v] = uint16_t(t < 0 ? 0 : t > top ? top : t);
  };
  if (!stretch || hi <= lo) {
    for (int32_t v = 0; v < entries; ++v) put(v, v);
    return;
  }
  // From lo up, the stretch's quotient W * (v - lo) / (hi - lo) steps by W per
  // value: kept as quotient and remainder, with no division per entry (a
  // 16-bit table is 65536 of them on every thread). Below lo the numerator is
  // negative (truncated toward zero): divided as it is.
  const int64_t d = hi - lo, stepQ = W / d, stepR = W % d;
  const int32_t start = std::clamp(lo, 0, entries);
  for (int32_t v = 0; v < start; ++v) put(v, W * int64_t(v - lo) / d);
  int64_t q = W * int64_t(start - lo) / d, rem = W * int64_t(start - lo) % d;
  for (int32_t v = start; v < entries; ++v) {
    put(v, q);
    q += stepQ, rem += stepR;
    if (rem >= d) ++q, rem -= d;
  }
}

void MapMaskRows(const Plane& m, const uint16_t* table, Rows r) {
  if (m.bytes != 1 && m.bytes != 2) return;
  // The plane's fields in locals: a 1-byte store may alias them.
  const int32_t width = m.width, height = m.height;
  const int64_t stride = m.stride;
  for (int32_t y = r.first; y < height; y += r.step) {
    if (m.bytes == 1) {
      uint8_t* p = static_cast<uint8_t*>(m.data) + int64_t(y) * stride;
      for (int32_t x = 0; x < width; ++x) p[x] = uint8_t(table[p[x]]);
    } else {
      uint16_t* p = static_cast<uint16_t*>(m.data) + int64_t(y) * stride;
      for (int32_t x = 0; x < width; ++x) p[x] = table[p[x]];
    }
  }
}

namespace {
inline int32_t AntiHaloOf(const Scale& sc, int64_t a, int64_t yw, int64_t v) {
  const int64_t W = sc.W;
  return Clamp(((W - DivW((W - 2 * yw) * (W - v), sc)) * a + (100 - a) * v) / 100, 0, sc.W);
}

template <typename S, typename M>
void AntiHaloRowsOf(const LightMaskParams& params, const Scale& scale, const RgbSource& src, const Plane& m, Rows r) {
  // Local copies, as in LightMaskRowsOf.
  const LightMaskParams p = params;
  const Scale sc = scale;
  const int64_t sum = WeightSum(p), a = p.antiHalo, planes = src.planes, rowBytes = src.rowBytes, stride = m.stride;
  const int32_t width = m.width, height = m.height;
  const uint8_t* const data = static_cast<const uint8_t*>(src.data);
  M* const out = static_cast<M*>(m.data);
  for (int32_t y = r.first; y < height; y += r.step) {
    const S* s = reinterpret_cast<const S*>(data + y * rowBytes);
    M* d = out + int64_t(y) * stride;
    for (int32_t x = 0; x < width; ++x, s += planes)
      d[x] = Stored<M>(AntiHaloOf(sc, a, WeightedLumaOf(p, sum, s[0], s[1], s[2]), d[x]));
  }
}
}  // namespace

void AntiHaloRows(const LightMaskParams& p, const Scale& sc, const RgbSource& src, const Plane& m, Rows r) {
  if (src.data && src.planes >= 3) {
    if (src.sixteen && m.bytes == 2) return AntiHaloRowsOf<uint16_t, uint16_t>(p, sc, src, m, r);
    if (!src.sixteen && m.bytes == 1) return AntiHaloRowsOf<uint8_t, uint8_t>(p, sc, src, m, r);
  }
  int32_t rgb[3];
  const int64_t a = p.antiHalo;
  for (int32_t y = r.first; y < m.height; y += r.step)
    for (int32_t x = 0; x < m.width; ++x) {
      src.Get(x, y, rgb);
      m.Set(x, y, AntiHaloOf(sc, a, WeightedLuma(p, rgb), m.Get(x, y)));
    }
}

// ---- light spots ------------------------------------------------------------

Spot PrepareSpot(const int32_t* row, int32_t z, int64_t fullMin, bool studioPro, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1) {
  Spot sp;
  z = std::max(z, 1);
  // The table comes from presets and scripts: values beyond the controls' ranges are held to them.
  const int64_t size = std::clamp(row[2], -1000000, 1000000);
  sp.cx = row[0] / z, sp.cy = row[1] / z;
  sp.r = int32_t(std::clamp<int64_t>(size * fullMin / (int64_t(z) * 10000), -(int64_t(1) << 30), int64_t(1) << 30));
  sp.o = std::clamp(row[3], 0, 100), sp.h = std::clamp(row[4], 0, 512), sp.I = std::clamp(row[5], -255, 255);
  sp.q = studioPro ? 100 - std::clamp(row[7], -100, 100) : 0;
  sp.skip = sp.r <= 0 && sp.I == 0;
  // A radius of 0 leaves only the centre pixel, at distance 0.
  sp.k = sp.r > 0 ? 255.0 / sp.r : 0.0;
  const double phi = (180 - std::clamp(row[6], -3600, 3600)) * 0.01745328888888889;
  sp.sinp = std::sin(phi), sp.cosp = std::cos(phi);
  sp.bx0 = int32_t(std::max<int64_t>(int64_t(sp.cx) - sp.r, x0));
  sp.bx1 = int32_t(std::min<int64_t>(int64_t(sp.cx) + sp.r, x1 - 1));
  sp.by0 = int32_t(std::max<int64_t>(int64_t(sp.cy) - sp.r, y0));
  sp.by1 = int32_t(std::min<int64_t>(int64_t(sp.cy) + sp.r, y1 - 1));
  return sp;
}

namespace {
// A pixel's squared distance from the spot's centre (X, Y), truncated, on a
// scale where the spot's edge is at 255 * 255.
inline double SpotDistance2(const Spot& sp, double X, double Y, int32_t ovalDiv) {
  const double u = (X * sp.sinp + Y * sp.cosp) * sp.k, w = (X * sp.cosp - Y * sp.sinp) * sp.k;
  return std::trunc(w * w * 100 / ovalDiv + u * u);
}

// The columns [*xa, *xb] of row Y (from the centre) past which the spot's
// distance is at least its edge's. The distance is a convex quadratic in X:
// it grows on either side of its vertex, which lies inside the columns, so
// two columns just outside at the edge or beyond show it for all. False when
// that cannot be shown (every column is then worked out).
bool SpotColumns(const Spot& sp, double Y, int32_t ovalDiv, int64_t* xa, int64_t* xb) {
  if (!(sp.k > 0)) return false;
  const double k2 = sp.k * sp.k, a1 = k2 * 100 / ovalDiv, s = sp.sinp, c = sp.cosp;
  const double A = a1 * c * c + k2 * s * s, B = 2 * Y * s * c * (k2 - a1), C = (a1 * s * s + k2 * c * c) * Y * Y;
  if (!(A > 0)) return false;
  // Some room beyond the edge, 255 * 255.
  const double edge = 65025.0 + 256.0, vertex = -B / (2 * A), disc = B * B - 4 * A * (C - edge);
  const double half = disc > 0 ? std::sqrt(disc) / (2 * A) : 0.0;
  const double lo = vertex - half, hi = vertex + half;
  if (!(lo > -4e9 && hi < 4e9)) return false;
  const int64_t a = int64_t(std::floor(lo)) - 2, b = int64_t(std::ceil(hi)) + 2;
  if (SpotDistance2(sp, double(a - 1), Y, ovalDiv) < 65025.0 + 64 ||
      SpotDistance2(sp, double(b + 1), Y, ovalDiv) < 65025.0 + 64)
    return false;
  *xa = a + sp.cx, *xb = b + sp.cx;
  return true;
}
}  // namespace

void SpotRows(const Spot& spot, const Scale& scale, bool firstSpot, int32_t brightness, const Plane& mapPlane,
              const Plane& reflectionPlane, int32_t x0, int32_t y0, Rows r) {
  // Local copies: a store to the map may alias the fields behind a reference.
  const Spot sp = spot;
  const Scale sc = scale;
  const Plane map = mapPlane, reflection = reflectionPlane;
  const int64_t W = sc.W, s = sc.s, top = 511 * s, fold = 767 * s;
  const int32_t ovalDiv = 101 - sp.o;
  const bool invertB = (brightness < 0 && sp.I > 0) || (brightness > 0 && sp.I < 0);
  const bool useB = sp.q > 0 && reflection.Usable();
  const int64_t absI = std::abs(int64_t(sp.I));
  // A spot's value v at (x, y) taken into the map's value there.
  auto store = [&](int32_t x, int32_t y, int64_t v) {
    if (!firstSpot) {
      int64_t p = map.Get(x - x0, y - y0);
      v = Clamp(v, 0, int32_t(top));
      if (v > W) v = fold - v;
      if (p > W) p = fold - p;
      v = DivW(p * v, sc);
      if (v > W) v = fold - v;
    }
    map.Set(x - x0, y - y0, Clamp(v, 0, int32_t(top)));
  };
  // The spot's value at (x, y) from its distance there.
  auto distant = [&](int32_t x, int32_t y, int64_t d) {
    int64_t v = d;
    if (sp.h > 0) v = Clamp(W - ((W - d) * (sp.h + 255)) / 255, 0, sc.W);
    if (sp.q > 0) {
      int64_t b = useB ? reflection.Get(x - x0, y - y0) : 0;
      if (invertB) b = W - b;
      v = ((W - DivW((W - b) * (W - v), sc)) * sp.q + (100 - sp.q) * v) / 100;
      if (sp.q > 100 && d >= W) v = W;
    }
    v = Clamp(v, 0, sc.W);
    v = W - ((W - v) * absI) / 255;
    if (sp.I < 0) v += 256 * s;
    store(x, y, v);
  };
  auto pixel = [&](int32_t x, int32_t y, double Y) {
    const double dd = SpotDistance2(sp, x - sp.cx, Y, ovalDiv);
    distant(x, y, int64_t(dd >= 1 ? std::sqrt(dd) : 0) * s);
  };
  // Past its edge (d >= W) the spot's value comes to W before its intensity
  // (hardness or not, with a reflection of 0 .. W), so to `beyond` after it.
  const bool reflected = sp.h == 0 && sp.q > 0 && sp.q <= 100 && useB;
  const int64_t beyond = sp.I < 0 ? W + 256 * s : W;
  auto outside = [&](int32_t x, int32_t y, double Y) {
    if (reflected) {
      int64_t b = reflection.Get(x - x0, y - y0);
      if (invertB) b = W - b;
      if (b < 0 || b > W) return pixel(x, y, Y);
    }
    store(x, y, beyond);
  };
  for (int32_t y = sp.by0 + r.first; y <= sp.by1; y += r.step) {
    const double Y = y - sp.cy;
    int64_t xa = sp.bx0, xb = sp.bx1;
    if (!SpotColumns(sp, Y, ovalDiv, &xa, &xb)) xa = sp.bx0, xb = sp.bx1;
    const int32_t from = int32_t(std::clamp<int64_t>(xa, sp.bx0, int64_t(sp.bx1) + 1));
    const int32_t to = int32_t(std::clamp<int64_t>(xb, int64_t(from) - 1, sp.bx1));
    for (int32_t x = sp.bx0; x < from; ++x) outside(x, y, Y);
    int32_t x = from;
#ifdef __SSE2__
    // Two distances at a time, with the same steps as SpotDistance2: inside
    // the box the truncated square is below 2^31 (|X|, |Y| <= r), and its root
    // is 0 at 0 as the scalar step gives.
    if (sp.k > 0) {
      const __m128d sinp = _mm_set1_pd(sp.sinp), cosp = _mm_set1_pd(sp.cosp), k = _mm_set1_pd(sp.k);
      const __m128d ysin = _mm_set1_pd(Y * sp.sinp), ycos = _mm_set1_pd(Y * sp.cosp);
      const __m128d hundred = _mm_set1_pd(100), oval = _mm_set1_pd(double(ovalDiv));
      for (; x + 1 <= to; x += 2) {
        const __m128d X = _mm_set_pd(double(x + 1 - sp.cx), double(x - sp.cx));
        const __m128d u = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(X, sinp), ycos), k);
        const __m128d w = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(X, cosp), ysin), k);
        const __m128d q = _mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_mul_pd(w, w), hundred), oval), _mm_mul_pd(u, u));
        const __m128d dd = _mm_cvtepi32_pd(_mm_cvttpd_epi32(q));
        alignas(16) int32_t d[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(d), _mm_cvttpd_epi32(_mm_sqrt_pd(dd)));
        distant(x, y, int64_t(d[0]) * s);
        distant(x + 1, y, int64_t(d[1]) * s);
      }
    }
#endif
    for (; x <= to; ++x) pixel(x, y, Y);
    for (x = std::max(to + 1, from); x <= sp.bx1; ++x) outside(x, y, Y);
  }
}

// ---- colour masks -----------------------------------------------------------

const int32_t kColourWeights[6][3] = {{100, -50, -50}, {-50, 100, -50}, {-50, -50, 100},
                                      {-100, 50, 50},  {50, -100, 50},  {50, 50, -100}};

int32_t ColourMaskValue(const ColourEntry& e, int32_t colour, bool invert, const Scale& sc, const int32_t* rgb) {
  const int32_t* w = kColourWeights[std::clamp(colour, 0, 5)];
  // Values from presets and scripts are held to the controls' ranges.
  const int64_t div = 101 - std::clamp(e.impact, 0, 100), I = std::clamp(e.intensity, 0, 255);
  const int64_t range = std::clamp(e.range, -100, 100);
  int64_t raw = (int64_t(w[0]) * rgb[0] + int64_t(w[1]) * rgb[1] + int64_t(w[2]) * rgb[2]) / div +
                ((range * 255) / 100) * (100 / div + 1);
  if (!invert) raw = sc.W - raw;
  return Clamp((I * raw + int64_t(sc.W) * (255 - I)) / 255, INT32_MIN, INT32_MAX);
}

void ColourMaskRows(const ColourEntry& e, int32_t colour, bool invert, const Scale& sc, const RgbSource& src,
                    const Plane& target, bool merge, Rows r) {
  // Masks end at W: a 2-byte plane would keep values up to 65535, which the
  // blend would read as more than the whole second set (8-bit planes end at 255 = W).
  const int32_t top = sc.W;
  int32_t rgb[3];
  for (int32_t y = r.first; y < target.height; y += r.step)
    for (int32_t x = 0; x < target.width; ++x) {
      src.Get(x, y, rgb);
      int32_t m = Clamp(ColourMaskValue(e, colour, invert, sc, rgb), 0, top);
      if (merge) m = invert ? std::max(target.Get(x, y), m) : std::min(target.Get(x, y), m);
      target.Set(x, y, m);
    }
}

void MergeMaskRows(const Plane& a, const Plane& b, bool invert, Rows r) {
  for (int32_t y = r.first; y < a.height; y += r.step)
    for (int32_t x = 0; x < a.width; ++x) {
      const int32_t u = a.Get(x, y), v = b.Get(x, y);
      a.Set(x, y, invert ? std::max(u, v) : std::min(u, v));
    }
}

// ---- composition -----------------------------------------------------------

}  // namespace lc
