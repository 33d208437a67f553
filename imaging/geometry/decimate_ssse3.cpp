// 2 x 2 truncating block means of a pair of 8-bit rows (SSSE3).
#include <tmmintrin.h>

#include "geometry/resize_simd.h"

namespace Rastergem {
namespace geo {

int32_t DecimateRowSSSE3(uint32_t* code, const uint8_t* r0, uint8_t* dst, uint32_t width, uint32_t stride)
{
    if (!HasSimdFeature(4)) {
        if (code) *code = kRgNoSimd;
        return 0;
    }
    const uint8_t* r1 = r0 + stride;
    const uint32_t w2 = width & ~1u;
    const uint32_t vecEnd = width & ~31u;
    const __m128i ones = _mm_set1_epi8(1);
    uint32_t x = 0;
    for (; x < vecEnd; x += 32) {
        const __m128i a0 = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x)), ones);
        const __m128i a1 = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x + 16)), ones);
        const __m128i b0 = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x)), ones);
        const __m128i b1 = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x + 16)), ones);
        const __m128i s0 = _mm_srli_epi16(_mm_adds_epu16(a0, b0), 2);
        const __m128i s1 = _mm_srli_epi16(_mm_adds_epu16(a1, b1), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x / 2), _mm_packus_epi16(s0, s1));
    }
    for (; x < w2; x += 2) dst[x / 2] = uint8_t((r0[x] + r0[x + 1] + r1[x] + r1[x + 1]) >> 2);
    return 1;
}

}  // namespace geo
}  // namespace Rastergem
