// The 8-bit bilinear resize rows of resize_bilinear_avx2.cpp over 512-bit
// vectors: eight samples to a register of doubles, the same multiplications
// and additions in the same order, and the same clamp of the truncated sums
// to bytes, so the bytes are those of the portable row. Compiled without
// fused multiply-adds; reached only where the processor has the wide
// vectors.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // the intrinsics' undefined pass-through vectors
#endif
#include <immintrin.h>

#include "geometry/resize_bilinear_spread.h"

namespace Rastergem {
namespace geo {

namespace {
inline void StoreDoubles16(double* d, __m128i bytes)
{
    const __m512i q = _mm512_cvtepu8_epi32(bytes);
    _mm512_storeu_pd(d, _mm512_cvtepi32_pd(_mm512_castsi512_si256(q)));
    _mm512_storeu_pd(d + 8, _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(q, 1)));
}
}  // namespace

void ExpandBilinearRowWide(const uint8_t* row, const BilinearSampleTable& t, uint32_t s0, uint32_t s1, double* l,
                           double* r)
{
    SpreadBilinearRow(row, t, s0, s1, l, r, StoreDoubles16);
}

namespace {
// Eight output samples as truncated 32-bit integers, the sum of the AVX2 row.
inline __m256i Eight(const double* ul, const double* ur, const double* ll, const double* lr, const double* fx,
                     const double* gx, __m512d fy, __m512d gy)
{
    const __m512d f = _mm512_loadu_pd(fx), g = _mm512_loadu_pd(gx);
    const __m512d w01 = _mm512_mul_pd(f, gy), w00 = _mm512_mul_pd(g, gy);
    const __m512d w11 = _mm512_mul_pd(f, fy), w10 = _mm512_mul_pd(g, fy);
    __m512d v = _mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(ur), w01), _mm512_mul_pd(_mm512_loadu_pd(ul), w00));
    v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_loadu_pd(lr), w11));
    v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_loadu_pd(ll), w10));
    return _mm512_cvttpd_epi32(v);
}
}  // namespace

void BilinearSamplesWide(const double* ul, const double* ur, const double* ll, const double* lr,
                         const BilinearSampleTable& t, double fy, uint32_t s0, uint32_t s1, uint8_t* o)
{
    const double gy = 1 - fy;
    const __m512d vfy = _mm512_set1_pd(fy), vgy = _mm512_set1_pd(gy);
    const double* fx = t.fx.get() + s0;
    const double* gx = t.gx.get() + s0;
    o += s0;
    const uint32_t n = s1 - s0, vecEnd = n & ~15u;
    uint32_t s = 0;
    for (; s < vecEnd; s += 16) {
        const __m256i a = Eight(ul + s, ur + s, ll + s, lr + s, fx + s, gx + s, vfy, vgy);
        const __m256i b = Eight(ul + s + 8, ur + s + 8, ll + s + 8, lr + s + 8, fx + s + 8, gx + s + 8, vfy, vgy);
        // Clamped to [0, 255] as the AVX2 row's signed and unsigned packs do.
        const __m512i q = _mm512_max_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1), _mm512_setzero_si512());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + s), _mm512_cvtusepi32_epi8(q));
    }
    for (; s < n; ++s) {
        const double w01 = fx[s] * gy, w00 = gx[s] * gy, w11 = fx[s] * fy, w10 = gx[s] * fy;
        const double v = ((ur[s] * w01 + ul[s] * w00) + lr[s] * w11) + ll[s] * w10;
        o[s] = StoreTruncClamp<uint8_t>(v);
    }
}

}  // namespace geo
}  // namespace Rastergem
