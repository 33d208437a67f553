// 4 x 4 truncating block means of four 8-bit rows (SSSE3 pair sums, SSE4.1 packing).
#include <smmintrin.h>

#include "geometry/resize_simd.h"

namespace Rastergem {
namespace geo {

// Turns each 4 x 4 block of samples into one truncated mean: the vector loop goes first and the
// scalar loop finishes the remaining whole blocks. Returns 1, or 0 without touching dst when an
// instruction set is absent.
int32_t DecimateRowSSE41(uint32_t* code, const uint8_t* r0, uint8_t* dst, uint32_t width, uint32_t stride)
{
    // The vector loop needs both instruction sets.
    if (!HasSimdFeature(4) || !HasSimdFeature(5)) {
        if (code) *code = kRgNoSimd;
        return 0;
    }
    const uint8_t* rows[4] = {r0, r0 + stride, r0 + 2 * size_t(stride), r0 + 3 * size_t(stride)};
    const uint32_t w4 = width & ~3u;
    // For width 70 the vector loop covers columns 0 to 63 and the scalar loop 64 to 67; columns 68
    // and 69 give no output.
    const uint32_t vecEnd = width & ~63u;
    const __m128i ones8 = _mm_set1_epi8(1);
    const __m128i ones16 = _mm_set1_epi16(1);
    uint32_t x = 0;
    for (; x < vecEnd; x += 64) {
        __m128i quads[4];
        for (int part = 0; part < 4; ++part) {
            __m128i pairs = _mm_setzero_si128();
            for (int r = 0; r < 4; ++r)
                pairs = _mm_add_epi16(pairs, _mm_maddubs_epi16(
                                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x + part * 16)), ones8));
            // A lane of pairs is at most 8 * 255 = 2040, so the signed multiply-add cannot see a
            // negative value.
            quads[part] = _mm_madd_epi16(pairs, ones16);  // four 32-bit sums of 16 samples
        }
        // A block sum is at most 16 * 255 = 4080, so packing to 16 bits loses nothing before the
        // division by 16.
        const __m128i lo = _mm_srli_epi16(_mm_packus_epi32(quads[0], quads[1]), 4);
        const __m128i hi = _mm_srli_epi16(_mm_packus_epi32(quads[2], quads[3]), 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x / 4), _mm_packus_epi16(lo, hi));
    }
    for (; x < w4; x += 4) {
        uint32_t s = 0;
        for (int r = 0; r < 4; ++r) s += rows[r][x] + rows[r][x + 1] + rows[r][x + 2] + rows[r][x + 3];
        dst[x / 4] = uint8_t(s >> 4);
    }
    return 1;
}

}  // namespace geo
}  // namespace Rastergem
