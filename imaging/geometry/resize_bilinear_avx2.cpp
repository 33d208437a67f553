// AVX2 form of the 8-bit bilinear resize, sample by sample: each source row
// is first spread out to the output's samples (its left and right taps, by
// byte shuffles where a group of 16 taps lies within 16 source bytes), then
// every output row is four such rows times the weights, four samples to a
// register of doubles. The multiplications and additions are those of the
// portable row, in the same order, so both give the same bytes. Compiled
// with -mavx2 and without fused multiply-adds; reached only through the
// feature word.
#include <immintrin.h>

#include "geometry/resize_bilinear_spread.h"

namespace Rastergem {
namespace geo {

namespace {
inline void StoreDoubles16(double* d, __m128i bytes)
{
    _mm256_storeu_pd(d, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bytes)));
    _mm256_storeu_pd(d + 4, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 4))));
    _mm256_storeu_pd(d + 8, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 8))));
    _mm256_storeu_pd(d + 12, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 12))));
}
}  // namespace

void ExpandBilinearRowAVX2(const uint8_t* row, const BilinearSampleTable& t, uint32_t s0, uint32_t s1, double* l,
                           double* r)
{
    SpreadBilinearRow(row, t, s0, s1, l, r, StoreDoubles16);
}

namespace {
inline __m256d Samples4(const double* p) { return _mm256_loadu_pd(p); }

// Four output samples as truncated 32-bit integers. The taps are bytes and
// the weights lie in [0, 1], so the sum stays within [0, 256): truncation
// alone is the portable clamp-and-truncate.
inline __m128i Four(const double* ul, const double* ur, const double* ll, const double* lr, const double* fx,
                    const double* gx, __m256d fy, __m256d gy)
{
    const __m256d f = _mm256_loadu_pd(fx), g = _mm256_loadu_pd(gx);
    const __m256d w01 = _mm256_mul_pd(f, gy), w00 = _mm256_mul_pd(g, gy);
    const __m256d w11 = _mm256_mul_pd(f, fy), w10 = _mm256_mul_pd(g, fy);
    __m256d v = _mm256_add_pd(_mm256_mul_pd(Samples4(ur), w01), _mm256_mul_pd(Samples4(ul), w00));
    v = _mm256_add_pd(v, _mm256_mul_pd(Samples4(lr), w11));
    v = _mm256_add_pd(v, _mm256_mul_pd(Samples4(ll), w10));
    return _mm256_cvttpd_epi32(v);
}
}  // namespace

void BilinearSamplesAVX2(const double* ul, const double* ur, const double* ll, const double* lr,
                         const BilinearSampleTable& t, double fy, uint32_t s0, uint32_t s1, uint8_t* o)
{
    const double gy = 1 - fy;
    const __m256d vfy = _mm256_set1_pd(fy), vgy = _mm256_set1_pd(gy);
    const double* fx = t.fx.get() + s0;
    const double* gx = t.gx.get() + s0;
    o += s0;
    const uint32_t n = s1 - s0, vecEnd = n & ~15u;
    uint32_t s = 0;
    for (; s < vecEnd; s += 16) {
        const __m128i a = Four(ul + s, ur + s, ll + s, lr + s, fx + s, gx + s, vfy, vgy);
        const __m128i b = Four(ul + s + 4, ur + s + 4, ll + s + 4, lr + s + 4, fx + s + 4, gx + s + 4, vfy, vgy);
        const __m128i c = Four(ul + s + 8, ur + s + 8, ll + s + 8, lr + s + 8, fx + s + 8, gx + s + 8, vfy, vgy);
        const __m128i d = Four(ul + s + 12, ur + s + 12, ll + s + 12, lr + s + 12, fx + s + 12, gx + s + 12, vfy, vgy);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + s), bytes);
    }
    for (; s < n; ++s) {
        const double w01 = fx[s] * gy, w00 = gx[s] * gy, w11 = fx[s] * fy, w10 = gx[s] * fy;
        const double v = ((ur[s] * w01 + ul[s] * w00) + lr[s] * w11) + ll[s] * w10;
        o[s] = StoreTruncClamp<uint8_t>(v);
    }
}

}  // namespace geo
}  // namespace Rastergem
