// The body of one non-local means strip, included by the plain and the vector
// translation units (each compiled with its own target flags). All arithmetic
// is element-wise along a row, so vector code gives the scalar bits: patch
// differences squared and summed exactly (integers), rounded once to float;
// the vertical running sum in double over float differences, from the top of
// the column; weights in double; products rounded to float and added in float.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "products/hushgrain/engine/hg_nlmeans_internal.h"

namespace hg_nl {
// Each including translation unit has its own copy (its own target flags).
namespace HG_NL_VARIANT {

// dst[x] = float(sum of hs[x .. x + n - 1]): integers, exact in double in any
// order; a fixed n lets the sum unroll and the columns vectorise.
template <int N>
void WindowSums(const double* hs, float* dst, int32_t count) {
  for (int32_t x = 0; x < count; ++x) {
    double s = hs[x];
    for (int32_t i = 1; i < N; ++i) s += hs[x + i];
    dst[x] = float(s);
  }
}

// The same sums for long windows from sums of windows of 1, 2, 4, ... 2^k
// elements (2^k <= n, each level from the one below): the window of 2^k plus
// those of the remaining bits of n, a few passes over the row in place of n - 1
// additions per element. Integers below 2^53 throughout, so exact as every
// other order. acc: count + k (count + n - 1) elements.
inline void WindowSumsLevels(const double* hs, double* acc, float* dst, int32_t count, int32_t n) {
  const int32_t L = count + n - 1;
  int32_t k = 0;
  while ((2 << k) <= n) ++k;
  double* levels = acc + count;
  auto level = [&](int32_t b) { return b == 0 ? hs : levels + int64_t(b - 1) * L; };
  for (int32_t j = 1; j <= k; ++j) {
    const double* below = level(j - 1);
    double* cur = levels + int64_t(j - 1) * L;
    const int32_t half = 1 << (j - 1), valid = L - 2 * half + 1;
    for (int32_t i = 0; i < valid; ++i) cur[i] = below[i] + below[i + half];
  }
  const double* base = level(k);
  int32_t at = 1 << k, rem = n - at;
  if (rem == 0) {
    for (int32_t x = 0; x < count; ++x) dst[x] = float(base[x]);
    return;
  }
  for (int32_t b = k - 1; b >= 0; --b) {
    if (!(rem & (1 << b))) continue;
    const double* add = level(b) + at;
    rem -= 1 << b, at += 1 << b;
    if (rem == 0) {
      for (int32_t x = 0; x < count; ++x) dst[x] = float(base[x] + add[x]);
      return;
    }
    for (int32_t x = 0; x < count; ++x) acc[x] = base[x] + add[x];
    base = acc;
  }
}

// The same sums for middle windows from one pass of fours: the window is
// N / 4 fours then the samples left over, summed in registers. Fewer passes
// over the row than the levels of every power of two (each pass stores a
// row). Exact integers as the other orders. acc: count + N elements.
template <int N>
void QuadsToWindows(const double* hs, const double* s4, float* dst, int32_t count) {
  constexpr int32_t q = N / 4, rem = N % 4;
  for (int32_t x = 0; x < count; ++x) {
    double s = s4[x];
    for (int32_t j = 1; j < q; ++j) s += s4[x + 4 * j];
    for (int32_t j = 0; j < rem; ++j) s += hs[x + 4 * q + j];
    dst[x] = float(s);
  }
}

template <int N>
void WindowSumsQuads(const double* hs, double* acc, float* dst, int32_t count) {
  double* s4 = acc;
  const int32_t n4 = count + 4 * (N / 4 - 1);
  for (int32_t i = 0; i < n4; ++i) s4[i] = (hs[i] + hs[i + 1]) + (hs[i + 2] + hs[i + 3]);
  QuadsToWindows<N>(hs, s4, dst, count);
}

inline void WindowSumsAny(const double* hs, double* acc, float* dst, int32_t count, int32_t n) {
  switch (n) {
    case 3: return WindowSums<3>(hs, dst, count);
    case 5: return WindowSums<5>(hs, dst, count);
    case 7: return WindowSums<7>(hs, dst, count);
    case 9: return WindowSumsQuads<9>(hs, acc, dst, count);
    case 11: return WindowSumsQuads<11>(hs, acc, dst, count);
    case 13: return WindowSumsQuads<13>(hs, acc, dst, count);
    case 15: return WindowSumsQuads<15>(hs, acc, dst, count);
    case 17: return WindowSumsQuads<17>(hs, acc, dst, count);
    case 19: return WindowSumsQuads<19>(hs, acc, dst, count);
    case 21: return WindowSumsQuads<21>(hs, acc, dst, count);
    case 23: return WindowSumsQuads<23>(hs, acc, dst, count);
    case 25: return WindowSumsQuads<25>(hs, acc, dst, count);
    case 27: return WindowSumsQuads<27>(hs, acc, dst, count);
    case 29: return WindowSumsQuads<29>(hs, acc, dst, count);
    case 31: return WindowSumsQuads<31>(hs, acc, dst, count);
    case 33: return WindowSumsQuads<33>(hs, acc, dst, count);
    default: break;
  }
  WindowSumsLevels(hs, acc, dst, count, n);
}

// dst[x] = float(sum over the window of 2r + 1 at x of (b - a)^2), x in [0, width):
// the horizontal patch sums of one row pair (a and b start r before column 0).
#if defined(__AVX2__)
// Four squared differences (b - a)^2 from samples a[0..3], b[0..3].
template <typename T>
inline __m256d SquaredDifferences(const T* a, const T* b) {
  if constexpr (std::is_same_v<T, double>) {
    const __m256d d = _mm256_sub_pd(_mm256_loadu_pd(b), _mm256_loadu_pd(a));
    return _mm256_mul_pd(d, d);
  }
  __m128i ia, ib;
  if constexpr (sizeof(T) == 2) {
    ia = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    ib = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
  } else {
    int32_t fa, fb;
    std::memcpy(&fa, a, 4);
    std::memcpy(&fb, b, 4);
    ia = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(fa));
    ib = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(fb));
  }
  const __m256d d = _mm256_cvtepi32_pd(_mm_sub_epi32(ib, ia));
  return _mm256_mul_pd(d, d);
}

// Windows x .. x + 3 from the fours directly (N / 4 fours and the squares
// left over, taken from the samples).
template <int N, typename T>
inline __m256d WindowsFromQuads(const T* a, const T* b, const double* s4, int32_t x) {
  constexpr int32_t q = N / 4, rem = N % 4;
  __m256d s = _mm256_loadu_pd(s4 + x);
  for (int32_t j = 1; j < q; ++j) s = _mm256_add_pd(s, _mm256_loadu_pd(s4 + x + 4 * j));
  for (int32_t j = 0; j < rem; ++j) s = _mm256_add_pd(s, SquaredDifferences(a + x + 4 * q + j, b + x + 4 * q + j));
  return s;
}

// The windows of one row of fours (s4 [0, width + N - 4)) into dst: the
// first four directly, then W[x + 4] = W[x] + s4[x + N] - s4[x], one addition
// and one subtraction a vector in place of N / 4 + N % 4 additions; the last
// four (which may overlap the ones before) directly. Exact integers (below
// 2^53) as every other order, so the same floats.
template <int N, typename T>
inline void QuadWindows(const T* a, const T* b, const double* s4, int32_t width, float* dst) {
  __m256d w = WindowsFromQuads<N>(a, b, s4, 0);
  _mm_storeu_ps(dst, _mm256_cvtpd_ps(w));
  int32_t x = 4;
  for (; x + 4 <= width; x += 4) {
    w = _mm256_add_pd(w, _mm256_sub_pd(_mm256_loadu_pd(s4 + x - 4 + N), _mm256_loadu_pd(s4 + x - 4)));
    _mm_storeu_ps(dst + x, _mm256_cvtpd_ps(w));
  }
  if (x < width) _mm_storeu_ps(dst + width - 4, _mm256_cvtpd_ps(WindowsFromQuads<N>(a, b, s4, width - 4)));
}

// The patch sums of P row pairs that share the row a (the offsets of one dx
// and neighbouring dy at one row, samples as doubles), width >= 4: one pass
// over a for all of them. The two halves of each row's fours side by side,
// one in each 128-bit lane of a vector (lanes [0, h) and [h, 2h)): the
// neighbours' squares come from in-lane shuffles alone, without a shuffle
// across the lanes (slow on some processors). Fours up to 4m >= n - 3, so
// none is left over; the squares up to 4m + 3 <= n + 3 (an offset-by-offset
// strip's samples reach past every row's end). Row p's fours in
// acc + p * accStride.
template <int N, int P>
void PatchRowQuadsOfRows(const double* a, const double* const* b, int32_t width, double* acc, int64_t accStride,
                         float* const* dst) {
  const int32_t n = width + N - 1, n4 = n - 3;
  const int32_t m = (n4 + 3) / 4, h = 2 * m;
  auto squares = [&](const double* bp, __m128d alo, __m128d ahi, int32_t i) {
    const __m128d lo = _mm_sub_pd(_mm_loadu_pd(bp + i), alo);
    const __m128d hi = _mm_sub_pd(_mm_loadu_pd(bp + h + i), ahi);
    const __m256d d = _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1);
    return _mm256_mul_pd(d, d);
  };
  // Pairs p[i] = sq[i] + sq[i + 1], fours s4[i] = p[i] + p[i + 2].
  __m256d sq[P], pairs[P];
  {
    const __m128d a0 = _mm_loadu_pd(a), ah0 = _mm_loadu_pd(a + h);
    const __m128d a2 = _mm_loadu_pd(a + 2), ah2 = _mm_loadu_pd(a + h + 2);
    for (int32_t p = 0; p < P; ++p) {
      sq[p] = squares(b[p], a2, ah2, 2);
      const __m256d sq0 = squares(b[p], a0, ah0, 0);
      pairs[p] = _mm256_add_pd(sq0, _mm256_shuffle_pd(sq0, sq[p], 0x5));
    }
  }
  for (int32_t i = 0; i < h; i += 2) {
    const __m128d alo = _mm_loadu_pd(a + i + 4), ahi = _mm_loadu_pd(a + h + i + 4);
    for (int32_t p = 0; p < P; ++p) {
      double* s4 = acc + p * accStride;
      const __m256d next = squares(b[p], alo, ahi, i + 4);
      const __m256d ahead = _mm256_add_pd(sq[p], _mm256_shuffle_pd(sq[p], next, 0x5));
      const __m256d f = _mm256_add_pd(pairs[p], ahead);
      _mm_storeu_pd(s4 + i, _mm256_castpd256_pd128(f));
      _mm_storeu_pd(s4 + h + i, _mm256_extractf128_pd(f, 1));
      sq[p] = next, pairs[p] = ahead;
    }
  }
  for (int32_t p = 0; p < P; ++p) QuadWindows<N>(a, b[p], acc + p * accStride, width, dst[p]);
}

// PatchRowSums of a middle window: the squared differences and their fours
// in one pass (each four from two vectors of differences held in registers;
// the squares themselves are not stored), then the windows four at a time
// from the four before: W[x + 4] = W[x] + s4[x + N] - s4[x], one addition and
// one subtraction a vector in place of N / 4 + N % 4 additions; the first and
// the last four windows (which may overlap the ones before) directly. Exact
// integers (below 2^53) as every other order, so the same floats.
template <int N, typename T>
void PatchRowQuads(const T* a, const T* b, int32_t width, double* hs, double* acc, float* dst) {
  const int32_t n = width + N - 1, n4 = n - 3;
  if (width < 4) {
    for (int32_t j = 0; j < n; ++j) {
      const double d = double(int32_t(b[j]) - int32_t(a[j]));
      hs[j] = d * d;
    }
    return WindowSumsAny(hs, acc, dst, width, N);
  }
  // s4 [0, fours) (a last vector of fours may reach beyond n4 into scratch:
  // never read). n >= N + 3 >= 12.
  double* s4 = acc;
  int32_t fours = 0;
  if constexpr (std::is_same_v<T, double>) {
    return PatchRowQuadsOfRows<N, 1>(a, &b, width, acc, 0, &dst);
  } else {
    __m256d cur = SquaredDifferences(a, b);
    for (int32_t i = 0; i + 8 <= n; i += 4) {
    const __m256d next = SquaredDifferences(a + i + 4, b + i + 4);
    // The squares at i + 1 .., i + 2 .., i + 3 .. from the two vectors.
    const __m256d mid = _mm256_permute2f128_pd(cur, next, 0x21);
    const __m256d one = _mm256_shuffle_pd(cur, mid, 0x5), three = _mm256_shuffle_pd(mid, next, 0x5);
    _mm256_storeu_pd(s4 + i, _mm256_add_pd(_mm256_add_pd(cur, one), _mm256_add_pd(mid, three)));
    cur = next;
    fours = i + 4;
    }
  }
  // The last fours (rewriting some before them with the same values).
  if (fours < n4) {
    const int32_t j = n4 - 4;
    _mm256_storeu_pd(s4 + j, _mm256_add_pd(_mm256_add_pd(SquaredDifferences(a + j, b + j),
                                                         SquaredDifferences(a + j + 1, b + j + 1)),
                                           _mm256_add_pd(SquaredDifferences(a + j + 2, b + j + 2),
                                                         SquaredDifferences(a + j + 3, b + j + 3))));
  }
  QuadWindows<N>(a, b, s4, width, dst);
}
#endif

template <typename T>
inline void PatchRowSums(const T* a, const T* b, int32_t width, int32_t r, double* hs, double* acc, float* dst) {
#if defined(__AVX2__)
  switch (2 * r + 1) {
    case 9: return PatchRowQuads<9>(a, b, width, hs, acc, dst);
    case 11: return PatchRowQuads<11>(a, b, width, hs, acc, dst);
    case 13: return PatchRowQuads<13>(a, b, width, hs, acc, dst);
    case 15: return PatchRowQuads<15>(a, b, width, hs, acc, dst);
    case 17: return PatchRowQuads<17>(a, b, width, hs, acc, dst);
    default: break;
  }
#endif
  const int32_t n = width + 2 * r;
  for (int32_t i = 0; i < n; ++i) {
    const double d = double(int32_t(b[i]) - int32_t(a[i]));
    hs[i] = d * d;
  }
  WindowSumsAny(hs, acc, dst, width, 2 * r + 1);
}

// PatchRowSums with its choice by r made once: an offset-by-offset strip
// calls it for every row of every offset.
template <typename T>
using RowSumsFn = void (*)(const T*, const T*, int32_t, int32_t, double*, double*, float*);
#if defined(__AVX2__)
template <int N, typename T>
void PatchRowQuadsOf(const T* a, const T* b, int32_t width, int32_t, double* hs, double* acc, float* dst) {
  PatchRowQuads<N>(a, b, width, hs, acc, dst);
}
#endif

template <typename T>
RowSumsFn<T> PatchRowSumsFor(int32_t r) {
#if defined(__AVX2__)
  switch (2 * r + 1) {
    case 9: return PatchRowQuadsOf<9, T>;
    case 11: return PatchRowQuadsOf<11, T>;
    case 13: return PatchRowQuadsOf<13, T>;
    case 15: return PatchRowQuadsOf<15, T>;
    case 17: return PatchRowQuadsOf<17, T>;
    default: break;
  }
#endif
  return PatchRowSums<T>;
}

#if defined(__AVX2__)
// The patch sums of P row pairs sharing the row a, for samples of at most 255
// as floats: every difference, square and partial sum is a whole number below
// 2^24 (a window of 17 squares at most 1105425), so float arithmetic gives the
// exact sums, eight to a vector, and they are the floats themselves (no
// rounding left). The squares (sq), their fours (s4), then each window as
// N / 4 fours and the squares left over. width: a multiple of 4. scratch:
// 2 * (width + N + 16) floats.
template <int N, int P>
void PatchRowFloatsOfRows(const float* a, const float* const* rows, int32_t width, float* scratch,
                          float* const* dst) {
  constexpr int32_t q = N / 4, rem = N % 4;
  const int32_t n = width + N - 1, n4 = n - 3;
  float* sq = scratch;
  float* s4 = scratch + width + N + 16;
  for (int32_t p = 0; p < P; ++p) {
    const float* b = rows[p];
    for (int32_t i = 0; i < n + 4; i += 8) {
      const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(b + i), _mm256_loadu_ps(a + i));
      _mm256_storeu_ps(sq + i, _mm256_mul_ps(d, d));
    }
    for (int32_t i = 0; i < n4; i += 8)
      _mm256_storeu_ps(s4 + i, _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(sq + i), _mm256_loadu_ps(sq + i + 1)),
                                             _mm256_add_ps(_mm256_loadu_ps(sq + i + 2), _mm256_loadu_ps(sq + i + 3))));
    float* out = dst[p];
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
      __m256 w = _mm256_loadu_ps(s4 + x);
      for (int32_t j = 1; j < q; ++j) w = _mm256_add_ps(w, _mm256_loadu_ps(s4 + x + 4 * j));
      for (int32_t j = 0; j < rem; ++j) w = _mm256_add_ps(w, _mm256_loadu_ps(sq + x + 4 * q + j));
      _mm256_storeu_ps(out + x, w);
    }
    if (x < width) {
      __m128 w = _mm_loadu_ps(s4 + x);
      for (int32_t j = 1; j < q; ++j) w = _mm_add_ps(w, _mm_loadu_ps(s4 + x + 4 * j));
      for (int32_t j = 0; j < rem; ++j) w = _mm_add_ps(w, _mm_loadu_ps(sq + x + 4 * q + j));
      _mm_storeu_ps(out + x, w);
    }
  }
}

using RowsFloatsFn = void (*)(const float*, const float* const*, int32_t, float*, float* const*);
template <int P>
RowsFloatsFn PatchRowFloatsOfRowsFor(int32_t r) {
  switch (2 * r + 1) {
    case 9: return PatchRowFloatsOfRows<9, P>;
    case 11: return PatchRowFloatsOfRows<11, P>;
    case 13: return PatchRowFloatsOfRows<13, P>;
    case 15: return PatchRowFloatsOfRows<15, P>;
    case 17: return PatchRowFloatsOfRows<17, P>;
    default: return nullptr;
  }
}

// PatchRowQuadsOfRows for P rows chosen by r once; nullptr for the windows
// it does not take.
using RowsSumsFn = void (*)(const double*, const double* const*, int32_t, double*, int64_t, float* const*);
template <int P>
RowsSumsFn PatchRowQuadsOfRowsFor(int32_t r) {
  switch (2 * r + 1) {
    case 9: return PatchRowQuadsOfRows<9, P>;
    case 11: return PatchRowQuadsOfRows<11, P>;
    case 13: return PatchRowQuadsOfRows<13, P>;
    case 15: return PatchRowQuadsOfRows<15, P>;
    case 17: return PatchRowQuadsOfRows<17, P>;
    default: return nullptr;
  }
}
#endif

// dst[i] = table[index[i]].
inline void LookUp(const double* table, const uint8_t* index, double* dst, int32_t n) {
  int32_t i = 0;
#if defined(__AVX2__)
  for (; i + 4 <= n; i += 4) {
    int32_t four;
    std::memcpy(&four, index + i, 4);
    const __m128i at = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(four));
    _mm256_storeu_pd(dst + i, _mm256_i32gather_pd(table, at, 8));
  }
#endif
  for (; i < n; ++i) dst[i] = table[index[i]];
}

template <class T>
inline T Sample(const StripTask& t, int32_t x, int32_t y) {
  const T* plane = static_cast<const T*>(t.plane);
  return plane[(int64_t(t.border) + y) * t.rowLength + t.border + x];
}

// One strip [c0, c1) of the result, all rows.
template <class T>
void RunStrip(const StripTask& t, Scratch& m, int32_t c0, int32_t c1) {
  const int32_t W = t.width, H = t.height, R = t.R, r = t.r;
  const int32_t span = 2 * R + 1;
  const int32_t offsets = (R + 1) * span;
  const int32_t xw0 = c0, xw1 = std::min(c1 + R, W);
  const int32_t sw = xw1 - xw0;  // columns with weights
  const int32_t sc = c1 - c0;    // result columns
  const int32_t bRows = 2 * r + 2;
  const int32_t last = H + 2 * R + 2 * r - 1;  // last position of a column
  const int64_t rowLength = t.rowLength;
  const T* plane = static_cast<const T*>(t.plane);
  auto rowPtr = [&](int32_t y) { return plane + (int64_t(t.border) + y) * rowLength + t.border; };

  double* vsum = m.vsum;    // offsets x sw
  float* bring = m.bring;   // offsets x bRows x sw
  double* wring = m.wring;  // offsets x span x sw
  double* hs = m.hs;        // sw + 2r: squared differences of one row
  double* invRow = m.inv;   // sw
  double* acc = m.acc;      // sw
  float* ws = m.ws;         // sc
  float* wt = m.wt;         // sc

  // Horizontal patch sums of image row yy (for offset dx, dy) into dst[0..sw).
  auto horizontal = [&](int32_t dx, int32_t dy, int32_t yy, float* dst) {
    PatchRowSums(rowPtr(yy) + xw0 - r, rowPtr(yy + dy) + xw0 - r + dx, sw, r, hs, acc, dst);
  };
  // Position k of the column buffer is image row k - r - R.
  auto bslot = [&](int32_t o, int32_t k) { return bring + (int64_t(o) * bRows + ((k + bRows) % bRows)) * sw; };
  auto wslot = [&](int32_t o, int32_t y) {
    return wring + (int64_t(o) * span + ((y + span * (R + 1)) % span)) * sw;
  };

  // A band that goes on from the band above takes its sums as they stood and
  // refills the window's positions -1 .. 2r - 1 from its own rows (the same
  // rows of the image), so its sums carry the same roundings as one pass's.
  const bool resumed = r >= 1 && t.resume;
  if (resumed) {
    for (int32_t o = 0; o < offsets; ++o) {
      const int32_t dx = -R + o / span, dy = -R + o % span;
      for (int32_t k = -1; k < 2 * r; ++k) horizontal(dx, dy, k - r - R, bslot(o, k));
      std::memcpy(vsum + int64_t(o) * sw, t.resume + int64_t(o) * sw, sizeof(double) * size_t(sw));
    }
  }
  // Start every offset's vertical running sum: positions 0 .. r - 1 of the
  // window replicate position 0.
  if (r >= 1 && !resumed) {
    for (int32_t o = 0; o < offsets; ++o) {
      const int32_t dx = -R + o / span, dy = -R + o % span;
      for (int32_t k = 0; k <= 2 * r; ++k) horizontal(dx, dy, k - r - R, bslot(o, k));
      double* v = vsum + int64_t(o) * sw;
      const float* b0 = bslot(o, 0);
      for (int32_t x = 0; x < sw; ++x) v[x] = double(float(r + 1) * b0[x]);
      for (int32_t j = 0; j < r; ++j) {
        const float* bj = bslot(o, j);
        for (int32_t x = 0; x < sw; ++x) v[x] += double(bj[x]);
      }
      // Positions 0 .. r - 1 (not read, but they advance the sum).
      for (int32_t k = 0; k < r; ++k) {
        const float* add = bslot(o, k + r);
        for (int32_t x = 0; x < sw; ++x) v[x] += double(add[x] - b0[x]);
      }
    }
  }

  for (int32_t y = -R; y < H + R; ++y) {
    if (r >= 1 && t.keep && y == t.keepAt)
      std::memcpy(t.keep, vsum, sizeof(double) * size_t(offsets) * size_t(sw));
    // The strengths of this row.
    if (t.map) {
      const uint8_t* mrow = t.map + int64_t(std::clamp(y, -t.mapAbove, H - 1 + t.mapBelow)) * W + xw0;
      for (int32_t x = 0; x < sw; ++x) invRow[x] = t.invTable[mrow[x]];
    } else {
      for (int32_t x = 0; x < sw; ++x) invRow[x] = t.invH2;
    }
    const int32_t k = y + r + R;
    for (int32_t o = 0; o < offsets; ++o) {
      const int32_t dx = -R + o / span, dy = -R + o % span;
      double* w = wslot(o, y);
      if (r >= 1) {
        // B[k + r] enters (it is new from k = r on), B[k - r - 1] leaves.
        const int32_t kin = std::min(k + r, last), kout = resumed ? k - r - 1 : std::max(k - r - 1, 0);
        if (k + r <= last && (k > r || resumed)) horizontal(dx, dy, k + r - r - R, bslot(o, kin));
        // (At k = r the entering position 2r was filled by the start.)
        const float* bin = bslot(o, kin);
        const float* bout = bslot(o, kout);
        double* v = vsum + int64_t(o) * sw;
        for (int32_t x = 0; x < sw; ++x) {
          v[x] += double(bin[x] - bout[x]);
          const double D = double(float(v[x]));
          const double wv = (t.K - D * invRow[x]) * t.invK;
          w[x] = wv > 0.0 ? wv : 0.0;
        }
      } else {
        const T* a = rowPtr(y) + xw0;
        const T* b = rowPtr(y + dy) + xw0 + dx;
        for (int32_t x = 0; x < sw; ++x) {
          const double d = double(int32_t(b[x]) - int32_t(a[x]));
          const double wv = (t.K - d * d * invRow[x]) * t.invK;
          w[x] = wv > 0.0 ? wv : 0.0;
        }
      }
    }
    // Row y - R now has every weight it needs (rows y - 2R .. y).
    const int32_t yt = y - R;
    if (yt < 0) continue;
    std::memset(ws, 0, sizeof(float) * size_t(sc));
    std::memset(wt, 0, sizeof(float) * size_t(sc));
    for (int32_t o = 0; o < offsets; ++o) {
      const int32_t dx = -R + o / span, dy = -R + o % span;
      // Direct: the neighbour (x + dx, yt + dy) of every result pixel; then
      // mirrored: the pixel (x - dx, yt - dy) that had (x, yt) as its
      // neighbour, when it lies in the interior columns.
      const double* wd = wslot(o, yt);
      const T* qd = rowPtr(yt + dy) + c0 + dx;
      int32_t x = 0;
      if (dx != 0) {
        const int32_t sh = -dx;
        const int32_t n = std::max(0, std::min(sc, W - sh - c0));
        const double* wm = wslot(o, yt - dy) + sh;
        const T* qm = rowPtr(yt - dy) + c0 + sh;
        for (; x < n; ++x) {
          const double a = wd[x], b = wm[x];
          ws[x] = (ws[x] + float(double(qd[x]) * a)) + float(double(qm[x]) * b);
          wt[x] = (wt[x] + float(a)) + float(b);
        }
      }
      for (; x < sc; ++x) {
        const double a = wd[x];
        ws[x] += float(double(qd[x]) * a);
        wt[x] += float(a);
      }
    }
    uint16_t* out = t.out + int64_t(yt) * t.outStride;
    const float top = t.bytes == 2 ? 32768.0f : 255.0f;
    for (int32_t x = 0; x < sc; ++x) {
      float q = ws[x] / wt[x];
      if (!(q <= top)) q = top;  // (also a weight sum of 0, which cannot occur)
      out[x] = uint16_t(int32_t(q));
    }
  }
}

// A pair of offsets' additions to one result row: the direct products and
// weights of both offsets, and in columns [0, nm) the mirrored ones as well,
// each sum in this order (the order is part of the result's bits).
inline void AddPairRow(float* __restrict wsr, float* __restrict wtr, const float* qd0, const float* qd1,
                       const float* fd0, const float* fd1, const float* qm0, const float* qm1, const float* fb0,
                       const float* fb1, int32_t nm, int32_t sc) {
  int32_t x = 0;
#pragma GCC ivdep
  for (; x < nm; ++x) {
    wsr[x] = (((wsr[x] + qd0[x]) + qm0[x]) + qd1[x]) + qm1[x];
    wtr[x] = (((wtr[x] + fd0[x]) + fb0[x]) + fd1[x]) + fb1[x];
  }
#pragma GCC ivdep
  for (; x < sc; ++x) {
    wsr[x] = (wsr[x] + qd0[x]) + qd1[x];
    wtr[x] = (wtr[x] + fd0[x]) + fd1[x];
  }
}

// One weight row of an offset from its running patch sums (v advances by the
// entering and leaving patch rows), with the weight's float and its two
// products; every pointer its own row of scratch. The vector loop forms the
// direct products only in the fours that reach [0, dEnd) and the mirrored ones
// in those that reach [m0, m1), the columns the strip's additions read (each
// product a rounding on a busy port). Vector code gives the
// scalar bits (the same operations element by element, a weight of 0 or
// below taken to +0); the compiler does not vectorise the clamp among the mixed
// widths, so the vector form is written out.
template <class T>
inline void WeighRow(double* __restrict v, const float* __restrict bin, const float* __restrict bout,
                     const double* __restrict inv, const T* __restrict nb, const T* __restrict own,
                     float* __restrict fw, float* __restrict pd, float* __restrict pm, double K, double invK,
                     int32_t cols, int32_t dEnd, int32_t m0, int32_t m1) {
  int32_t x = 0;
#if defined(__AVX2__)
  const __m256d k4 = _mm256_set1_pd(K), invK4 = _mm256_set1_pd(invK), zero = _mm256_setzero_pd();
  auto samples = [](const T* p) {
    if constexpr (std::is_same_v<T, double>) {
      return _mm256_loadu_pd(p);
    } else if constexpr (sizeof(T) == 2) {
      return _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    } else {
      int32_t four;
      std::memcpy(&four, p, 4);
      return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
    }
  };
  for (; x + 4 <= cols; x += 4) {
    const __m256d step = _mm256_cvtps_pd(_mm_sub_ps(_mm_loadu_ps(bin + x), _mm_loadu_ps(bout + x)));
    const __m256d sum = _mm256_add_pd(_mm256_loadu_pd(v + x), step);
    _mm256_storeu_pd(v + x, sum);
    const __m256d D = _mm256_cvtps_pd(_mm256_cvtpd_ps(sum));
    const __m256d wv = _mm256_mul_pd(_mm256_sub_pd(k4, _mm256_mul_pd(D, _mm256_loadu_pd(inv + x))), invK4);
    // (max returns its second operand, +0, for a weight of either zero.)
    const __m256d w = _mm256_max_pd(wv, zero);
    _mm_storeu_ps(fw + x, _mm256_cvtpd_ps(w));
    if (x < dEnd) _mm_storeu_ps(pd + x, _mm256_cvtpd_ps(_mm256_mul_pd(samples(nb + x), w)));
    if (x + 4 > m0 && x < m1) _mm_storeu_ps(pm + x, _mm256_cvtpd_ps(_mm256_mul_pd(samples(own + x), w)));
  }
#endif
  for (; x < cols; ++x) {
    v[x] += double(bin[x] - bout[x]);
    const double D = double(float(v[x]));
    const double wv = (K - D * inv[x]) * invK;
    const double w = wv > 0.0 ? wv : 0.0;
    fw[x] = float(w);
    pd[x] = float(double(nb[x]) * w);
    pm[x] = float(double(own[x]) * w);
  }
}

// The same strip offset by offset: each offset's column of running sums goes
// from the strip's top to its bottom, adding its weighted samples to every
// result pixel of the strip, before the next offsets start. Every element gets
// the additions of RunStrip in the same order (offset by offset, direct then
// mirrored) with the same weights and products; only the scratch differs: a
// pair of offsets' rows at a time (they stay in the first-level caches) and the
// strip's sums, where the row-by-row order keeps every offset's rows of 2R + 1
// lines. A weight's two products and its float are formed once, with the
// weight: the direct product takes the neighbour's sample, the mirrored one its
// own.
//
// Two neighbouring offsets of a column of the search window (dy and dy + 1, one
// dx) go down the strip together: one look-up of the strengths a row, and one
// read and write of the result sums for both, the first offset's additions
// before the second's. The second offset's additions wait for the first's
// (its weight rows are still in its ring: it lags at most one row less).
template <class T, bool kMap>
void RunStripByOffset(const StripTask& t, Scratch& m, int32_t c0, int32_t c1) {
  const int32_t W = t.width, H = t.height, R = t.R, r = t.r;
  const int32_t span = 2 * R + 1;
  const int32_t xw0 = c0, xw1 = std::min(c1 + R, W);
  const int32_t sw = xw1 - xw0;
  const int32_t sc = c1 - c0;
  const int32_t pw = PaddedColumns(sw);  // the stride of the scratch rows
  const int32_t bRows = 2 * r + 2, wRows = R + 1;
  const int32_t last = H + 2 * R + 2 * r - 1;
  const int64_t rowLength = t.rowLength;
  const T* plane = static_cast<const T*>(t.plane);
  auto rowPtr = [&](int32_t y) { return plane + (int64_t(t.border) + y) * rowLength + t.border; };
  const double K = t.K, invK = t.invK, invH2 = t.invH2;
  const double* invTable = t.invTable;
#if defined(__AVX2__)
  // The strip's samples as doubles (whole numbers, exact): each converted
  // once here, not again for every offset that reads it (conversions share
  // one port on some processors). Rows and columns that the sums and weights
  // reach.
  using S = double;
  const int32_t fx0 = xw0 - R - r, fx1 = xw1 + r;
  const int32_t fy0 = std::max(-2 * R - r - 1, -t.border), fy1 = std::min(H + 2 * R + r, H + t.border);
  const int64_t fLength = fx1 - fx0;
  // (With room past the last row: a row's sums and weights, taken in whole
  // fours, read up to 8 samples past its end.)
  std::vector<S> ownSamples;
  std::vector<S>& fplane = m.samples ? *m.samples : ownSamples;
  fplane.assign(size_t(fLength) * size_t(fy1 - fy0) + 16, S(0));
  for (int32_t y = fy0; y < fy1; ++y) {
    const T* src = rowPtr(y) + fx0;
    S* dst = fplane.data() + int64_t(y - fy0) * fLength;
    for (int64_t x = 0; x < fLength; ++x) dst[x] = S(src[x]);
  }
  // (Captured by value: the row arithmetic stays in registers.)
  const S* const fdata = fplane.data();
  auto srcRow = [fdata, fy0, fLength, fx0](int32_t y) { return fdata + int64_t(y - fy0) * fLength - fx0; };
  // 8-bit samples also as floats, for the pairs' patch sums in float (exact).
  constexpr bool kFloatSums = sizeof(T) == 1;
  const RowsFloatsFn pairFloats = kFloatSums ? PatchRowFloatsOfRowsFor<2>(r) : nullptr;
  std::vector<float> ownFloats, floatScratch;
  std::vector<float>& gplane = m.floatSamples ? *m.floatSamples : ownFloats;
  if (pairFloats) {
    gplane.resize(fplane.size());
    for (size_t i = 0; i < fplane.size(); ++i) gplane[i] = float(fplane[i]);
    floatScratch.resize(size_t(2) * size_t(pw + 2 * r + 1 + 16));
  }
  const float* const gdata = gplane.data();
  auto floatRow = [gdata, fy0, fLength, fx0](int32_t y) { return gdata + int64_t(y - fy0) * fLength - fx0; };
#else
  using S = T;
  auto srcRow = rowPtr;
#endif

  // Each of the two offsets: its running sums, its column window, then its
  // weights' floats and products (wRows rows each: rows y - R .. y).
  const int64_t block = (r >= 1 ? int64_t(bRows) * pw : 0) + 3 * int64_t(wRows) * pw;
  double* vs[2] = {m.vsum, m.vsum + pw};
  float* brings[2] = {m.bring, m.bring + block};
  float *frings[2], *drings[2], *mrings[2];
  for (int32_t p = 0; p < 2; ++p) {
    frings[p] = brings[p] + (r >= 1 ? int64_t(bRows) * pw : 0);
    drings[p] = frings[p] + int64_t(wRows) * pw;
    mrings[p] = drings[p] + int64_t(wRows) * pw;
  }
  double* hs = m.hs;                         // pw + 2r
  double* acc = m.acc;                       // pw
  double* wrow = m.inv;                      // pw: the weights of one row
  double* invRow = m.inv + pw;               // pw: the strengths of one row
  if (!kMap)
    for (int32_t x = 0; x < pw; ++x) invRow[x] = invH2;
  // With a map, the strengths of every map row the strip reads, looked up
  // once for the strip rather than once for every pair of offsets (the
  // look-up is a gather, slow on some processors).
  std::vector<double> ownStrengths;
  std::vector<double>& invRows = m.strengths ? *m.strengths : ownStrengths;
  const int32_t mapTop = -t.mapAbove, mapBottom = H - 1 + t.mapBelow;
  if (kMap) {
    invRows.assign(size_t(mapBottom - mapTop + 1) * size_t(pw), 0.0);
    for (int32_t y = mapTop; y <= mapBottom; ++y)
      LookUp(invTable, t.map + int64_t(y) * W + xw0, invRows.data() + int64_t(y - mapTop) * pw, sw);
  }
  float* ws = m.ws;                          // H x sc
  float* wt = m.wt;                          // H x sc
  std::memset(ws, 0, sizeof(float) * size_t(H) * size_t(sc));
  std::memset(wt, 0, sizeof(float) * size_t(H) * size_t(sc));

  // Weight columns [0, cols) of an offset: the result columns and, mirrored,
  // those -dx beyond them (the columns of the strip's weights that it reads).
  // The vector build forms them in whole fours (colsV): the columns beyond
  // cols are never read.
  int32_t cols = sw, colsV = sw;
  const RowSumsFn<S> rowSums = PatchRowSumsFor<S>(r);
#if defined(__AVX2__)
  // 8-bit rows outside the pairs (a group's start, an offset alone) in float too.
  const RowsFloatsFn oneFloats = kFloatSums ? PatchRowFloatsOfRowsFor<1>(r) : nullptr;
#endif
  auto horizontal = [&](int32_t dx, int32_t dy, int32_t yy, float* dst) {
#if defined(__AVX2__)
    if (oneFloats) {
      const float* b = floatRow(yy + dy) + xw0 - r + dx;
      return oneFloats(floatRow(yy) + xw0 - r, &b, colsV, floatScratch.data(), &dst);
    }
#endif
    rowSums(srcRow(yy) + xw0 - r, srcRow(yy + dy) + xw0 - r + dx, colsV, r, hs, acc, dst);
  };
  // The rings' slots from tables (a division per slot was a large share of a
  // row's time): column window positions -1 .. last, weight rows -R .. H + R.
  std::vector<int64_t> kSlots(size_t(last + 2)), ySlots(size_t(H + 2 * R + 1));
  for (int32_t k = -1; k <= last; ++k) kSlots[size_t(k + 1)] = int64_t((k + bRows) % bRows) * pw;
  for (int32_t y = -R; y <= H + R; ++y) ySlots[size_t(y + R)] = int64_t((y + R) % wRows) * pw;
  const int64_t* kSlot = kSlots.data() + 1;
  const int64_t* ySlot = ySlots.data() + R;
  auto bslot = [&](int32_t p, int32_t k) { return brings[p] + kSlot[k]; };
#if defined(__AVX2__)
  // A pair's two new patch rows share their own row: one pass for both.
  const RowsSumsFn pairSums = PatchRowQuadsOfRowsFor<2>(r);
  const int64_t accStride = int64_t(pw) + 2 * r + 8;
#endif
  auto wslot = [&](int32_t y) { return ySlot[y]; };
  const bool resumed = r >= 1 && t.resume;

  // The offsets o and o + 1 (pair) or o alone.
  auto group = [&]<int P>(int32_t o) {
    const int32_t dx = -R + o / span, dy0 = -R + o % span;
    cols = std::min(sw, sc - dx);
#if defined(__AVX2__)
    colsV = PaddedColumns(cols);
#else
    colsV = cols;
#endif
    for (int32_t p = 0; p < P; ++p) {
      const int32_t dy = dy0 + p;
      double* v = vs[p];
      if (resumed) {
        for (int32_t k = -1; k < 2 * r; ++k) horizontal(dx, dy, k - r - R, bslot(p, k));
        std::memcpy(v, t.resume + int64_t(o + p) * sw, sizeof(double) * size_t(cols));
        std::fill(v + cols, v + colsV, 0.0);
      } else if (r >= 1) {
        for (int32_t k = 0; k <= 2 * r; ++k) horizontal(dx, dy, k - r - R, bslot(p, k));
        const float* b0 = bslot(p, 0);
        for (int32_t x = 0; x < colsV; ++x) v[x] = double(float(r + 1) * b0[x]);
        for (int32_t j = 0; j < r; ++j) {
          const float* bj = bslot(p, j);
          for (int32_t x = 0; x < colsV; ++x) v[x] += double(bj[x]);
        }
        for (int32_t k = 0; k < r; ++k) {
          const float* add = bslot(p, k + r);
          for (int32_t x = 0; x < colsV; ++x) v[x] += double(add[x] - b0[x]);
        }
      }
    }
    // Result row yt takes the group's additions once weight rows yt, yt - dy0
    // and yt - dy0 - 1 are in, the latest of them being row yt + lag.
    const int32_t lag = std::max(-dy0, 0);
    int32_t yEnd = H - 1 + lag;
    if (r >= 1 && t.keep) yEnd = std::max(yEnd, std::min(t.keepAt, H + R - 1));
    const int32_t sh = -dx;
    const int32_t nm = dx != 0 ? std::max(0, std::min(sc, W - sh - c0)) : 0;
    for (int32_t y = -R; y <= yEnd; ++y) {
      if (r >= 1 && t.keep && y == t.keepAt)
        for (int32_t p = 0; p < P; ++p)
          std::memcpy(t.keep + int64_t(o + p) * sw, vs[p], sizeof(double) * size_t(cols));
      if (kMap) invRow = invRows.data() + int64_t(std::clamp(y, mapTop, mapBottom) - mapTop) * pw;
      const int64_t slot = wslot(y);
      const S* own = srcRow(y) + xw0;
      const int32_t k = y + r + R;
      const bool enters = r >= 1 && k + r <= last && (k > r || resumed);
      bool paired = false;
#if defined(__AVX2__)
      if constexpr (P == 2) {
        if (enters && pairFloats) {
          const float* b[2] = {floatRow(k - R + dy0) + xw0 - r + dx, floatRow(k - R + dy0 + 1) + xw0 - r + dx};
          float* const dst[2] = {bslot(0, k + r), bslot(1, k + r)};
          pairFloats(floatRow(k - R) + xw0 - r, b, colsV, floatScratch.data(), dst);
          paired = true;
        } else if (enters && pairSums) {
          const S* b[2] = {srcRow(k - R + dy0) + xw0 - r + dx, srcRow(k - R + dy0 + 1) + xw0 - r + dx};
          float* const dst[2] = {bslot(0, k + r), bslot(1, k + r)};
          pairSums(srcRow(k - R) + xw0 - r, b, colsV, acc, accStride, dst);
          paired = true;
        }
      }
#endif
      for (int32_t p = 0; p < P; ++p) {
        const int32_t dy = dy0 + p;
        float* fw = frings[p] + slot;
        float* pd = drings[p] + slot;
        float* pm = mrings[p] + slot;
        const S* nb = srcRow(y + dy) + xw0 + dx;
        double* v = vs[p];
        if (r >= 1) {
          const int32_t kin = std::min(k + r, last), kout = resumed ? k - r - 1 : std::max(k - r - 1, 0);
          if (enters && !paired) horizontal(dx, dy, k - R, bslot(p, kin));
#if defined(__AVX2__)
          // Direct products for result rows, mirrored ones for the rows that are
          // some result row's mirrored neighbour (yt - dy), in its columns.
          const bool direct = y >= 0 && y < H, mirrored = nm > 0 && y + dy >= 0 && y + dy < H;
          WeighRow(v, bslot(p, kin), bslot(p, kout), invRow, nb, own, fw, pd, pm, K, invK, colsV,
                   direct ? sc : 0, sh, mirrored ? sh + nm : 0);
#else
          const float* bin = bslot(p, kin);
          const float* bout = bslot(p, kout);
          for (int32_t x = 0; x < cols; ++x) {
            v[x] += double(bin[x] - bout[x]);
            const double D = double(float(v[x]));
            const double wv = (K - D * invRow[x]) * invK;
            wrow[x] = wv > 0.0 ? wv : 0.0;
          }
#pragma GCC ivdep
          for (int32_t x = 0; x < cols; ++x) {
            const double w = wrow[x];
            fw[x] = float(w);
            pd[x] = float(double(nb[x]) * w);
            pm[x] = float(double(own[x]) * w);
          }
#endif
        } else {
          for (int32_t x = 0; x < cols; ++x) {
            const double d = double(int32_t(nb[x]) - int32_t(own[x]));
            const double wv = (K - d * d * invRow[x]) * invK;
            wrow[x] = wv > 0.0 ? wv : 0.0;
          }
          // (The rows are disjoint scratch: no element aliases another.)
#pragma GCC ivdep
          for (int32_t x = 0; x < cols; ++x) {
            const double w = wrow[x];
            fw[x] = float(w);
            pd[x] = float(double(nb[x]) * w);
            pm[x] = float(double(own[x]) * w);
          }
        }
      }
      const int32_t yt = y - lag;
      if (yt < 0 || yt >= H) continue;
      float* wsr = ws + int64_t(yt) * sc;
      float* wtr = wt + int64_t(yt) * sc;
      const int64_t at = wslot(yt);
      const float* fd0 = frings[0] + at;
      const float* qd0 = drings[0] + at;
      int32_t x = 0;
      if constexpr (P == 2) {
        const float* fd1 = frings[1] + at;
        const float* qd1 = drings[1] + at;
        const float *fb0 = nullptr, *qm0 = nullptr, *fb1 = nullptr, *qm1 = nullptr;
        if (nm > 0) {
          const int64_t back0 = wslot(yt - dy0) + sh, back1 = wslot(yt - dy0 - 1) + sh;
          fb0 = frings[0] + back0, qm0 = mrings[0] + back0;
          fb1 = frings[1] + back1, qm1 = mrings[1] + back1;
        }
        AddPairRow(wsr, wtr, qd0, qd1, fd0, fd1, qm0, qm1, fb0, fb1, std::max(nm, 0), sc);
      } else {
        if (nm > 0) {
          const int64_t back = wslot(yt - dy0) + sh;
          const float* fb = frings[0] + back;
          const float* qm = mrings[0] + back;
#pragma GCC ivdep
          for (; x < nm; ++x) {
            wsr[x] = (wsr[x] + qd0[x]) + qm[x];
            wtr[x] = (wtr[x] + fd0[x]) + fb[x];
          }
        }
#pragma GCC ivdep
        for (; x < sc; ++x) {
          wsr[x] += qd0[x];
          wtr[x] += fd0[x];
        }
      }
    }
  };
  for (int32_t column = 0; column <= R; ++column) {
    int32_t o = column * span;
    for (; o + 2 <= (column + 1) * span; o += 2) group.template operator()<2>(o);
    if (o < (column + 1) * span) group.template operator()<1>(o);
  }
  const float top = t.bytes == 2 ? 32768.0f : 255.0f;
  for (int32_t yt = 0; yt < H; ++yt) {
    const float* wsr = ws + int64_t(yt) * sc;
    const float* wtr = wt + int64_t(yt) * sc;
    uint16_t* out = t.out + int64_t(yt) * t.outStride;
    for (int32_t x = 0; x < sc; ++x) {
      float q = wsr[x] / wtr[x];
      if (!(q <= top)) q = top;
      out[x] = uint16_t(int32_t(q));
    }
  }
}

template <class T>
void RunStripAny(const StripTask& t, Scratch& m, int32_t c0, int32_t c1) {
  if (!t.byOffset) return RunStrip<T>(t, m, c0, c1);
  if (t.map) RunStripByOffset<T, true>(t, m, c0, c1);
  else RunStripByOffset<T, false>(t, m, c0, c1);
}

}  // namespace HG_NL_VARIANT
}  // namespace hg_nl
