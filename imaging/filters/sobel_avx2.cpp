// AVX2 run of the 8-bit Sobel magnitude (see sobel_rows.h), 16 samples at a time.
#include <immintrin.h>

#include <cmath>

#include "filters/sobel_rows.h"

namespace Rastergem {

namespace {
// Zero-extends 16 bytes to 16-bit lanes. The load is unaligned, since e - ch, e and e + ch can
// fall on any address.
inline __m256i Widen(const uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The madd squares and adds each neighbouring (gx, gy) pair into one 32-bit lane, so g must come
// interleaved. The sum is at most 2 * 1020² = 2080800, under 2^24, so the float holds it exactly;
// (3, 4) gives 25, then 5.
inline __m256i Root(__m256i g)
{
    return _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(g, g))));
}
}  // namespace

void SobelRunAVX2(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, uint64_t ch, uint64_t e0, uint64_t e1,
                  uint16_t* out)
{
    uint64_t e = e0;
    for (; e + 16 <= e1; e += 16) {
        const __m256i a = Widen(p0 + e - ch), b = Widen(p0 + e), c = Widen(p0 + e + ch);
        const __m256i d = Widen(p1 + e - ch), f = Widen(p1 + e + ch);
        const __m256i g = Widen(p2 + e - ch), h = Widen(p2 + e), i = Widen(p2 + e + ch);
        const __m256i gx = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(c, i), _mm256_add_epi16(f, f)),
                                            _mm256_add_epi16(_mm256_add_epi16(a, g), _mm256_add_epi16(d, d)));
        const __m256i gy = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(g, i), _mm256_add_epi16(h, h)),
                                            _mm256_add_epi16(_mm256_add_epi16(a, c), _mm256_add_epi16(b, b)));
        // (gx, gy) pairs: lanes 0-3 and 8-11, then 4-7 and 12-15; the pack puts them back in order.
        const __m256i lo = Root(_mm256_unpacklo_epi16(gx, gy)), hi = Root(_mm256_unpackhi_epi16(gx, gy));
        // The roots stay below 1443, so the unsigned pack never saturates.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + e), _mm256_packus_epi32(lo, hi));
    }
    // The last 0 to 15 samples, where a block of 16 would read past e1 + ch - 1. The cast
    // truncates as Root does: (1, 1) gives 1 in both loops.
    for (; e < e1; ++e) {
        const int gx = p0[e + ch] + 2 * p1[e + ch] + p2[e + ch] - p0[e - ch] - 2 * p1[e - ch] - p2[e - ch];
        const int gy = p2[e - ch] + 2 * p2[e] + p2[e + ch] - p0[e - ch] - 2 * p0[e] - p0[e + ch];
        out[e] = uint16_t(std::sqrt(float(gx * gx + gy * gy)));
    }
}

}  // namespace Rastergem
