// Lab, Y/Cb/Cr and black-body colours. The constants are those of the
// product's published behaviour (D65 white, 8-bit scale), not the CIE's exact
// ones; keep every expression's order so that the integer results hold.
#include "products/huelave/engine/HuelaveColour.h"
#include "products/huelave/engine/hl_colour_rows.h"

#include "framework/CpuFeatures.h"

#include <atomic>
#include <cmath>
#include <emmintrin.h>
#include <vector>

const double kHuelaveCmf[kHuelaveCmfRows][3] = {
#include "hl_cmf_table.inc"
};

namespace {

using namespace hl_rows;

constexpr double kOneThird = 0.3333333333333333;

struct LabCache {
  bool valid = false;
  int32_t in[3] = {0, 0, 0};
  int32_t out[3] = {0, 0, 0};
};
// One entry per thread: the dialog's callers ask for the three components in a row.
thread_local LabCache tRgbToLab, tLabToRgb;

int32_t Pick(const int32_t* v, int32_t component) { return component == 0 ? v[0] : component == 1 ? v[1] : v[2]; }

void RgbToLab(int32_t r, int32_t g, int32_t b, int32_t* out) {
  const double Y = (0.212671 * r + 0.71516 * g + 0.072169 * b) / 255.0;
  const double X = (0.412453 * r + 0.35758 * g + 0.180423 * b) / 242.36628;
  const double Z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 277.63227;
  double fy, l;
  if (Y > 0.008856) {
    fy = std::pow(Y, kOneThird);
    l = 116.0 * fy - 16.0;
  } else {
    fy = 7.787 * Y + kSixteenOver116;
    l = 903.3 * Y;
  }
  const double fx = X > 0.008856 ? std::pow(X, kOneThird) : 7.787 * X + kSixteenOver116;
  const double fz = Z > 0.008856 ? std::pow(Z, kOneThird) : 7.787 * Z + kSixteenOver116;
  out[0] = int32_t(l * 2.56);
  out[1] = int32_t(500.0 * (fx - fy) + 128.0);
  out[2] = int32_t(200.0 * (fy - fz) + 128.0);
}

double Uncube(double f) { return f > 0.206893 ? std::pow(f, 3.0) : (f - kSixteenOver116) / 7.787; }

void LabToRgb(int32_t l, int32_t a, int32_t b, int32_t* out) {
  const double L = l / 2.56, A = a - 128.0, B = b - 128.0;
  double Y = std::pow((L + 16.0) / 116.0, 3.0);
  if (Y < 0.008856) Y = L / 903.3;
  const double fy = Y > 0.008856 ? std::pow(Y, kOneThird) : 7.787 * Y + kSixteenOver116;
  const double X = Uncube(A / 500.0 + fy) * 242.36628;
  const double Z = Uncube(fy - B / 200.0) * 277.63227;
  Y *= 255.0;
  out[0] = int32_t(3.240479 * X - 1.53715 * Y - 0.498535 * Z + 0.5);
  out[1] = int32_t(-0.969256 * X + 1.875992 * Y + 0.041556 * Z + 0.5);
  out[2] = int32_t(0.055648 * X - 0.204043 * Y + 1.057311 * Z + 0.5);
}

int32_t Cached(LabCache& c, void (*convert)(int32_t, int32_t, int32_t, int32_t*), int32_t p, int32_t q, int32_t r,
               int32_t component) {
  if (!c.valid || c.in[0] != p || c.in[1] != q || c.in[2] != r) {
    convert(p, q, r, c.out);
    c.in[0] = p, c.in[1] = q, c.in[2] = r;
    c.valid = true;
  }
  return Pick(c.out, component);
}

// The row converters. RGB to Lab reads its cube roots from a table, linearly
// between nodes: above the linear branch's 0.008856, where the curve bends
// most, that is within 2e-8 of the root, so every result further than
// kRowGuard from an integer cut truncates as the direct form does; the few
// nearer a cut are computed the direct way. Lab to RGB has exact tables: Y
// hangs on L alone, X on (L, a) and Z on (L, b). The constants of the RGB
// to Lab rows are in hl_colour_rows.h (shared with the AVX2 form).
constexpr int32_t kRowL = 257, kRowAb = 256;

struct RowTables {
  std::vector<double> rootPairs, x, z;  // rootPairs: root at node i, step to node i + 1
  double y255[kRowL];
};

RowTables BuildRowTables() {
  RowTables t;
  t.rootPairs.resize(size_t(kRootNodes + 1) * 2);
  for (int32_t i = 0; i <= kRootNodes; ++i) {
    const double here = std::pow(i / kRootScale, kOneThird), next = std::pow((i + 1) / kRootScale, kOneThird);
    t.rootPairs[size_t(i) * 2] = here;
    t.rootPairs[size_t(i) * 2 + 1] = next - here;
  }
  t.x.resize(size_t(kRowL) * kRowAb);
  t.z.resize(size_t(kRowL) * kRowAb);
  for (int32_t l = 0; l < kRowL; ++l) {
    // The same steps as LabToRgb, kept per L and per (L, a) or (L, b).
    const double L = l / 2.56;
    double Y = std::pow((L + 16.0) / 116.0, 3.0);
    if (Y < 0.008856) Y = L / 903.3;
    const double fy = Y > 0.008856 ? std::pow(Y, kOneThird) : 7.787 * Y + kSixteenOver116;
    for (int32_t v = 0; v < kRowAb; ++v) {
      const double A = v - 128.0;
      t.x[size_t(l) * kRowAb + size_t(v)] = Uncube(A / 500.0 + fy) * 242.36628;
      t.z[size_t(l) * kRowAb + size_t(v)] = Uncube(fy - A / 200.0) * 277.63227;
    }
    t.y255[l] = Y * 255.0;
  }
  return t;
}

const RowTables& Tables() {
  static const RowTables tables = BuildRowTables();
  return tables;
}

inline uint8_t Byte(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  // Columns (a, b, c), (d, e, f), (g, h, i).
  return a * (e * i - h * f) - d * (b * i - h * c) + g * (b * f - e * c);
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

}  // namespace

int32_t HuelaveRgbToLabUncached(int32_t r, int32_t g, int32_t b, int32_t component) {
  int32_t v[3];
  RgbToLab(r, g, b, v);
  return Pick(v, component);
}

int32_t HuelaveLabToRgbUncached(int32_t l, int32_t a, int32_t b, int32_t component) {
  int32_t v[3];
  LabToRgb(l, a, b, v);
  return Pick(v, component);
}

int32_t HuelaveRgbToLab(int32_t r, int32_t g, int32_t b, int32_t component) {
  return Cached(tRgbToLab, RgbToLab, r, g, b, component);
}

int32_t HuelaveLabToRgb(int32_t l, int32_t a, int32_t b, int32_t component) {
  return Cached(tLabToRgb, LabToRgb, l, a, b, component);
}

int32_t HuelaveRgbToYccScaled(int32_t r, int32_t g, int32_t b, int32_t component, int32_t scale) {
  // 64-bit sums: 16-bit samples times the weights stay far inside, but callers may pass anything.
  const int64_t R = r, G = g, B = b, d = 128 * int64_t(scale);
  switch (component) {
    case 0: return int32_t((299 * R + 587 * G + 114 * B) / 1000);
    case 1: return int32_t((500 * B - 331 * G - 169 * R) / 1000 + d);
    case 2: return int32_t((500 * R - 419 * G - 81 * B) / 1000 + d);
    default: return 0;
  }
}

int32_t HuelaveYccToRgbScaled(int32_t y, int32_t cb, int32_t cr, int32_t component, int32_t scale) {
  const int64_t d = 128 * int64_t(scale), u = cb - d, v = cr - d;
  switch (component) {
    case 0: return int32_t(y + v * 1402 / 1000);
    case 1: return int32_t(y - (v * 714 + u * 344) / 1000);
    case 2: return int32_t(y + u * 1772 / 1000);
    default: return 0;
  }
}

double HuelaveMaxOfThree(double a, double b, double c) {
  double m = a;
  if (b > m) m = b;
  if (c > m) m = c;
  return m;
}

double HuelaveTemperatureToXyz(double kelvin, double* x, double* y, double* z) {
  double X = 0.0, Y = 0.0, Z = 0.0;
  for (int i = 0; i < kHuelaveCmfRows; ++i) {
    const double lambda = 380.0 + 5.0 * i;
    const double w = (i == 0 || i == kHuelaveCmfRows - 1) ? 0.5 : 1.0;
    const double M = (3.74183e-16 / std::pow(lambda, 5.0)) / (std::exp(14390158.988046885 / (lambda * kelvin)) - 1.0) * w;
    X += M * kHuelaveCmf[i][0];
    Y += M * kHuelaveCmf[i][1];
    Z += M * kHuelaveCmf[i][2];
  }
  const double m = HuelaveMaxOfThree(X, Y, Z);
  if (m > 0.0) {
    *x = X / m, *y = Y / m, *z = Z / m;
  } else {
    *x = *y = *z = 0.0;
  }
  return m;
}

void HuelaveXyzToRgb(double xr, double yr, double zr, double xg, double yg, double zg, double xb, double yb, double zb,
                     double x, double y, double z, double* r, double* g, double* b) {
  const double D = Det3(xr, yr, zr, xg, yg, zg, xb, yb, zb);
  if (D == 0.0) {
    *r = *g = *b = 0.0;
    return;
  }
  *r = Clamp01(Det3(x, y, z, xg, yg, zg, xb, yb, zb) / D);
  *g = Clamp01(Det3(xr, yr, zr, x, y, z, xb, yb, zb) / D);
  *b = Clamp01(Det3(xr, yr, zr, xg, yg, zg, x, y, z) / D);
}

int32_t HuelaveTemperatureToRgb(int32_t kelvin, int32_t* r, int32_t* g, int32_t* b) {
  // Below 1000 K the radiance underflows toward nothing; such inputs count as 1000 K.
  const double t = kelvin < 1000 ? 1000.0 : double(kelvin);
  double x, y, z, rr, gg, bb;
  HuelaveTemperatureToXyz(t, &x, &y, &z);
  HuelaveXyzToRgb(0.64, 0.33, 1.0 - (0.64 + 0.33), 0.29, 0.60, 1.0 - (0.29 + 0.60), 0.15, 0.06, 1.0 - (0.15 + 0.06), x, y,
                  z, &rr, &gg, &bb);
  *r = int32_t(255.0 * rr);
  *g = int32_t(255.0 * gg);
  *b = int32_t(255.0 * bb);
  return 1;
}

int32_t HuelaveTemperatureRed(int32_t kelvin) {
  int32_t r, g, b;
  return HuelaveTemperatureToRgb(kelvin, &r, &g, &b) ? r : 0;
}

int32_t HuelaveTemperatureGreen(int32_t kelvin) {
  int32_t r, g, b;
  return HuelaveTemperatureToRgb(kelvin, &r, &g, &b) ? g : 0;
}

int32_t HuelaveTemperatureBlue(int32_t kelvin) {
  int32_t r, g, b;
  return HuelaveTemperatureToRgb(kelvin, &r, &g, &b) ? b : 0;
}

namespace {

std::atomic<bool> sRowsWithoutAvx2{false};

}  // namespace

void HuelaveRowsWithoutAvx2(bool on) { sRowsWithoutAvx2.store(on); }

void HuelaveRgbRowToLab(const uint8_t* rgb, int32_t* lab, int32_t count) {
  const double* pairs = Tables().rootPairs.data();
  const bool avx2 = HaveAvx2Estimates() && CpuHasAvx2() && !sRowsWithoutAvx2.load(std::memory_order_relaxed);
  // Two pixels at a time in blocks: first the estimates and their truncation,
  // then the direct form for the few values near a cut. Every x86 lane has SSE2.
  constexpr int32_t kBlock = 64;
  alignas(16) double est[kBlock * 3];
  const __m128d round = _mm_set1_pd(6755399441055744.0);  // 1.5 x 2^52: adding it rounds to an integer
  const __m128d sign = _mm_set1_pd(-0.0), guard = _mm_set1_pd(kRowGuard), knee = _mm_set1_pd(0.008856);
  const __m128d slope = _mm_set1_pd(7.787), offset = _mm_set1_pd(kSixteenOver116), scale = _mm_set1_pd(kRootScale);
  auto f = [&](__m128d t) {
    const __m128d at = _mm_mul_pd(t, scale);
    const __m128i i = _mm_cvttpd_epi32(at);
    const __m128d frac = _mm_sub_pd(at, _mm_cvtepi32_pd(i));
    const __m128d p0 = _mm_loadu_pd(pairs + 2 * _mm_cvtsi128_si32(i));
    const __m128d p1 = _mm_loadu_pd(pairs + 2 * _mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1)));
    const __m128d root = _mm_add_pd(_mm_unpacklo_pd(p0, p1), _mm_mul_pd(frac, _mm_unpackhi_pd(p0, p1)));
    const __m128d linear = _mm_add_pd(_mm_mul_pd(slope, t), offset);
    const __m128d above = _mm_cmpgt_pd(t, knee);
    return _mm_or_pd(_mm_and_pd(above, root), _mm_andnot_pd(above, linear));
  };
  auto mix = [](const double* c, __m128d r, __m128d g, __m128d b, double inverse) {
    const __m128d s = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(c[0]), r), _mm_mul_pd(_mm_set1_pd(c[1]), g)),
                                 _mm_mul_pd(_mm_set1_pd(c[2]), b));
    return _mm_mul_pd(s, _mm_set1_pd(inverse));  // a product by the reciprocal: within the guard
  };
  static const double kY[3] = {0.212671, 0.71516, 0.072169}, kX[3] = {0.412453, 0.35758, 0.180423},
                      kZ[3] = {0.019334, 0.119193, 0.950227};
  const int32_t even = count & ~1;
  for (int32_t at = 0; at < even; at += kBlock) {
    const int32_t n = even - at < kBlock ? even - at : kBlock;
    const uint8_t* p = rgb + size_t(at) * 3;
    int32_t* q = lab + size_t(at) * 3;
    const int32_t four = avx2 ? n & ~3 : 0;
    // The AVX2 form names the pixels near a cut; they are computed the direct way.
    for (uint64_t nearPixels = four ? EstimateLabAvx2(p, four, pairs, q) : 0; nearPixels;
         nearPixels &= nearPixels - 1) {
      const int32_t i = __builtin_ctzll(nearPixels);
      RgbToLab(p[3 * i], p[3 * i + 1], p[3 * i + 2], q + 3 * i);
    }
    int near = 0;
    for (int32_t i = four; i < n; i += 2) {
      const uint8_t* u = p + 3 * i;
      const __m128d r = _mm_set_pd(u[3], u[0]), g = _mm_set_pd(u[4], u[1]), b = _mm_set_pd(u[5], u[2]);
      const __m128d Y = mix(kY, r, g, b, 1.0 / 255.0), X = mix(kX, r, g, b, 1.0 / 242.36628),
                    Z = mix(kZ, r, g, b, 1.0 / 277.63227);
      const __m128d fy = f(Y), fx = f(X), fz = f(Z), aboveY = _mm_cmpgt_pd(Y, knee);
      const __m128d l = _mm_or_pd(_mm_and_pd(aboveY, _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(116.0), fy), _mm_set1_pd(16.0))),
                                  _mm_andnot_pd(aboveY, _mm_mul_pd(_mm_set1_pd(903.3), Y)));
      const __m128d v[3] = {_mm_mul_pd(l, _mm_set1_pd(2.56)),
                            _mm_add_pd(_mm_mul_pd(_mm_set1_pd(500.0), _mm_sub_pd(fx, fy)), _mm_set1_pd(128.0)),
                            _mm_add_pd(_mm_mul_pd(_mm_set1_pd(200.0), _mm_sub_pd(fy, fz)), _mm_set1_pd(128.0))};
      for (int32_t c = 0; c < 3; ++c) {
        const __m128d d = _mm_andnot_pd(sign, _mm_sub_pd(v[c], _mm_sub_pd(_mm_add_pd(v[c], round), round)));
        near |= _mm_movemask_pd(_mm_cmplt_pd(d, guard));
        const __m128i t = _mm_cvttpd_epi32(v[c]);
        q[3 * i + c] = _mm_cvtsi128_si32(t);
        q[3 * i + 3 + c] = _mm_cvtsi128_si32(_mm_shuffle_epi32(t, 1));
        _mm_storel_pd(est + 3 * i + c, v[c]);
        _mm_storeh_pd(est + 3 * i + 3 + c, v[c]);
      }
    }
    if (!near) continue;
    for (int32_t i = four; i < n; ++i)
      for (int32_t c = 0; c < 3; ++c) {
        const double v = est[3 * i + c], d = v - ((v + 6755399441055744.0) - 6755399441055744.0);
        if (std::fabs(d) < kRowGuard) {
          RgbToLab(p[3 * i], p[3 * i + 1], p[3 * i + 2], q + 3 * i);
          break;
        }
      }
  }
  if (even < count) RgbToLab(rgb[3 * even], rgb[3 * even + 1], rgb[3 * even + 2], lab + 3 * size_t(even));
}

namespace {

// Lab to RGB one pixel at a time, inputs of any range (gathers from the
// tables in fours measured slower than this).
void LabRowToRgbPlain(const int32_t* lab, uint8_t* rgb, int32_t count, const RowTables& t) {
  for (int32_t i = 0; i < count; ++i, lab += 3, rgb += 3) {
    const int32_t l = lab[0], a = lab[1], b = lab[2];
    if (uint32_t(l) >= uint32_t(kRowL) || uint32_t(a) >= uint32_t(kRowAb) || uint32_t(b) >= uint32_t(kRowAb)) {
      int32_t v[3];
      LabToRgb(l, a, b, v);
      rgb[0] = Byte(v[0]), rgb[1] = Byte(v[1]), rgb[2] = Byte(v[2]);
      continue;
    }
    const double X = t.x[size_t(l) * kRowAb + size_t(a)], Y = t.y255[l], Z = t.z[size_t(l) * kRowAb + size_t(b)];
    rgb[0] = Byte(int32_t(3.240479 * X - 1.53715 * Y - 0.498535 * Z + 0.5));
    rgb[1] = Byte(int32_t(-0.969256 * X + 1.875992 * Y + 0.041556 * Z + 0.5));
    rgb[2] = Byte(int32_t(0.055648 * X - 0.204043 * Y + 1.057311 * Z + 0.5));
  }
}

}  // namespace

void HuelaveLabRowToRgb(const int32_t* lab, uint8_t* rgb, int32_t count) {
  LabRowToRgbPlain(lab, rgb, count, Tables());
}
