// RGB to Lab estimates four pixels at a time, compiled for AVX2 (chosen at run
// time). The same element-wise IEEE operations in the same order as the SSE2
// form in hl_colour.cpp; no fused multiply-adds.
#include "products/huelave/engine/hl_colour_rows.h"

#include <immintrin.h>

#include <cstring>

namespace hl_rows {

// Estimates Lab for runs of pixels four at a time and reports which pixels need the slower direct
// conversion. HuelaveRgbRowToLab checks that these estimates exist and that the processor has
// AVX2, and only then passes blocks of up to 64 pixels with its cube-root table. It must then run
// RgbToLab over the pixels whose bits come back set, because the integers written here for those
// may differ from the direct result.
bool HaveAvx2Estimates() { return true; }

// n may not exceed 64, since the answer has one bit per pixel, and pixels past the last multiple
// of 4 are neither written nor reported.
uint64_t EstimateLabAvx2(const uint8_t* p, int32_t n, const double* pairs, int32_t* q) {
  const __m256d round = _mm256_set1_pd(kRoundToInteger);
  const __m256d sign = _mm256_set1_pd(-0.0), guard = _mm256_set1_pd(kRowGuard), knee = _mm256_set1_pd(kLabKnee);
  const __m256d slope = _mm256_set1_pd(kLabSlope), offset = _mm256_set1_pd(kSixteenOver116);
  const __m256d scale = _mm256_set1_pd(kRootScale);
  auto f = [&](__m256d t) {
    const __m256d at = _mm256_mul_pd(t, scale);
    // Truncation acts as floor because t is never negative. With t = 0.5 the position is about
    // 30840.47, so node 30840 is used with a fraction of 0.47.
    const __m128i i = _mm256_cvttpd_epi32(at);
    const __m256d frac = _mm256_sub_pd(at, _mm256_cvtepi32_pd(i));
    // Four (root, step) pairs by plain loads: faster than gathers on many processors.
    alignas(16) int32_t node[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(node), i);
    // The unpacks below work within 128-bit halves, so nodes 0 and 2 share one register and 1 and
    // 3 the other; the results then come out in pixel order 0, 1, 2, 3.
    const __m256d low = _mm256_set_m128d(_mm_loadu_pd(pairs + 2 * node[2]), _mm_loadu_pd(pairs + 2 * node[0]));
    const __m256d high = _mm256_set_m128d(_mm_loadu_pd(pairs + 2 * node[3]), _mm_loadu_pd(pairs + 2 * node[1]));
    const __m256d here = _mm256_unpacklo_pd(low, high), step = _mm256_unpackhi_pd(low, high);
    const __m256d root = _mm256_add_pd(here, _mm256_mul_pd(frac, step));
    const __m256d linear = _mm256_add_pd(_mm256_mul_pd(slope, t), offset);
    const __m256d above = _mm256_cmp_pd(t, knee, _CMP_GT_OQ);
    return _mm256_or_pd(_mm256_and_pd(above, root), _mm256_andnot_pd(above, linear));
  };
  auto mix = [](const double* c, __m256d r, __m256d g, __m256d b, double inverse) {
    const __m256d s = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(c[0]), r), _mm256_mul_pd(_mm256_set1_pd(c[1]), g)),
        _mm256_mul_pd(_mm256_set1_pd(c[2]), b));
    return _mm256_mul_pd(s, _mm256_set1_pd(inverse));
  };
  // Four pixels' twelve bytes, each channel spread to 32-bit lanes.
  const __m128i pickR = _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
  const __m128i pickG = _mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
  const __m128i pickB = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  uint64_t near = 0;
  alignas(16) int32_t whole[3][4];
  for (int32_t i = 0; i + 4 <= n; i += 4) {
    const uint8_t* u = p + 3 * i;
    // Exactly twelve bytes: the row's last pixels are never read past.
    int32_t tail;
    std::memcpy(&tail, u + 8, 4);
    const __m128i bytes = _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)), tail, 2);
    const __m256d r = _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, pickR));
    const __m256d g = _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, pickG));
    const __m256d b = _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, pickB));
    const __m256d Y = mix(kLabY, r, g, b, kInverseY), X = mix(kLabX, r, g, b, kInverseX),
                  Z = mix(kLabZ, r, g, b, kInverseZ);
    const __m256d fy = f(Y), fx = f(X), fz = f(Z), aboveY = _mm256_cmp_pd(Y, knee, _CMP_GT_OQ);
    const __m256d l = _mm256_or_pd(
        _mm256_and_pd(aboveY, _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(116.0), fy), _mm256_set1_pd(16.0))),
        _mm256_andnot_pd(aboveY, _mm256_mul_pd(_mm256_set1_pd(903.3), Y)));
    const __m256d v[3] = {_mm256_mul_pd(l, _mm256_set1_pd(2.56)),
                          _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(500.0), _mm256_sub_pd(fx, fy)), _mm256_set1_pd(128.0)),
                          _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(200.0), _mm256_sub_pd(fy, fz)), _mm256_set1_pd(128.0))};
    int pixels = 0;
    for (int32_t c = 0; c < 3; ++c) {
      // The add and subtract give the nearest integer, so d is the distance to it: 127.99995 lies
      // 0.00005 from 128 and is flagged, since truncation gives 127 where the direct form might
      // reach 128.
      const __m256d d = _mm256_andnot_pd(sign, _mm256_sub_pd(v[c], _mm256_sub_pd(_mm256_add_pd(v[c], round), round)));
      pixels |= _mm256_movemask_pd(_mm256_cmp_pd(d, guard, _CMP_LT_OQ));
      _mm_store_si128(reinterpret_cast<__m128i*>(whole[c]), _mm256_cvttpd_epi32(v[c]));
    }
    int32_t* out = q + 3 * i;
    for (int32_t k = 0; k < 4; ++k) out[3 * k] = whole[0][k], out[3 * k + 1] = whole[1][k], out[3 * k + 2] = whole[2][k];
    // Lane k of this step is pixel i + k, so lane 2 at i = 8 sets bit 10.
    near |= uint64_t(pixels) << i;
  }
  return near;
}

}  // namespace hl_rows
