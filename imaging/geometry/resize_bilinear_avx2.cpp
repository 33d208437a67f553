// AVX2 row of the 8-bit bilinear resize for 3 and 4 channels: the channels
// of one pixel share a register of doubles and go through the same
// multiplications and additions, in the same order, as the portable row, so
// both give the same bytes. Compiled with -mavx2 and without fused
// multiply-adds; reached only through the feature word.
#include <immintrin.h>

#include <cstring>

#include "geometry/resize_simd.h"

namespace Rastergem {
namespace geo {

namespace {
inline __m256d PixelToDoubles(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(w))));
}
}  // namespace

// Columns [0, vecEnd) may load 4 bytes at every tap; the caller does the rest.
void BilinearRowAVX2(const uint8_t* up, const uint8_t* lo, uint8_t* o, uint32_t vecEnd, uint32_t channels,
                     const double* fxs, const double* gxs, const uint32_t* ls, const uint32_t* rs, double fy)
{
    const double gy = 1 - fy;
    const __m256d vfy = _mm256_set1_pd(fy), vgy = _mm256_set1_pd(gy);
    const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0);
    for (uint32_t x = 0; x < vecEnd; ++x, o += channels) {
        const __m256d fx = _mm256_set1_pd(fxs[x]), gx = _mm256_set1_pd(gxs[x]);
        const __m256d w01 = _mm256_mul_pd(fx, vgy), w00 = _mm256_mul_pd(gx, vgy);
        const __m256d w11 = _mm256_mul_pd(fx, vfy), w10 = _mm256_mul_pd(gx, vfy);
        __m256d v = _mm256_add_pd(_mm256_mul_pd(PixelToDoubles(up + rs[x]), w01),
                                  _mm256_mul_pd(PixelToDoubles(up + ls[x]), w00));
        v = _mm256_add_pd(v, _mm256_mul_pd(PixelToDoubles(lo + rs[x]), w11));
        v = _mm256_add_pd(v, _mm256_mul_pd(PixelToDoubles(lo + ls[x]), w10));
        // Clamp as the portable store does (NaN cannot occur: weights and samples are finite).
        v = _mm256_min_pd(_mm256_max_pd(v, zero), top);
        const __m128i i32 = _mm256_cvttpd_epi32(v);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(i32, i32), _mm_setzero_si128());
        const uint32_t word = uint32_t(_mm_cvtsi128_si32(bytes));
        // Three channels store a whole word too where the next pixel's write
        // covers the spare byte: a 3-byte store costs more than the pixel.
        if (channels == 4 || x + 1 < vecEnd) std::memcpy(o, &word, 4);
        else std::memcpy(o, &word, 3);
    }
}

}  // namespace geo
}  // namespace Rastergem
