// 2 x 2 truncating block means of 3- or 4-channel 8-bit pixels (AVX2): the
// SSSE3 pairs' arithmetic on eight output pixels a step.
#include <immintrin.h>

#include "geometry/resize_simd.h"

namespace Rastergem {
namespace geo {

uint32_t AreaHalfPixelsAVX2(const uint8_t* r0, const uint8_t* r1, uint8_t* o, uint32_t width, uint32_t channels,
                            size_t span)
{
    const __m256i ones = _mm256_set1_epi8(1);
    const ptrdiff_t down = r1 - r0;
    // Pair sums of both rows, halved twice: lanes as the shuffle leaves them.
    const auto means = [&](__m256i a, __m256i b, __m256i mask) {
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(a, mask), ones),
                                                  _mm256_maddubs_epi16(_mm256_shuffle_epi8(b, mask), ones)),
                                 2);
    };
    const auto halves = [](const uint8_t* lo, const uint8_t* hi) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
    };
    // Three-channel rows: both source rows fetched a kilobyte ahead; on one
    // thread the halving otherwise waits on its loads (measured, 3 channels).
    const auto ahead = [&](const uint8_t* p) {
        _mm_prefetch(reinterpret_cast<const char*>(p + 1024), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(p + down + 1024), _MM_HINT_T0);
    };
    uint32_t x = 0;
    if (channels == 3) {
        // Each half reads 16 bytes for two output pixels (12 used), as the SSSE3 form:
        // pixels 0-1 | 4-5 in one vector and 2-3 | 6-7 in the other, so that the pack
        // puts 0-3 in the low half and 4-7 in the high one.
        const __m256i mask = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1, 0, 3, 1, 4, 2, 5,
                                              6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
        const __m256i pack = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3, 4,
                                              5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
        const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        for (; size_t(x + 8) * 6 + 4 <= span && x + 8 <= width; x += 8) {
            const uint8_t* p = r0 + size_t(x) * 6;
            ahead(p);
            const __m256i a = means(halves(p, p + 24), halves(p + down, p + down + 24), mask);
            const __m256i b = means(halves(p + 12, p + 36), halves(p + down + 12, p + down + 36), mask);
            const __m256i v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_packus_epi16(a, b), pack), join);
            uint8_t* d = o + size_t(x) * 3;
            // 24 bytes; a whole vector while later pixels overwrite its last eight.
            if (x + 11 <= width) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(v));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(v, 1));
            }
        }
    } else if (channels == 4) {
        const __m256i mask = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6,
                                              3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
        for (; size_t(x + 8) * 8 <= span && x + 8 <= width; x += 8) {
            const uint8_t* p = r0 + size_t(x) * 8;
            const auto load = [](const uint8_t* q) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)); };
            const __m256i a = means(load(p), load(p + down), mask);
            const __m256i b = means(load(p + 32), load(p + down + 32), mask);
            // Pixels 0-1 4-5 | 2-3 6-7 after the pack: quarters put back in order.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + size_t(x) * 4),
                                _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8));
        }
    }
    // The rest through the SSSE3 form, from pixel x on.
    const size_t at = size_t(x) * 2 * channels;
    if (x < width && at < span)
        x += AreaHalfPixelsSSSE3(r0 + at, r1 + at, o + size_t(x) * channels, width - x, channels, span - at);
    return x;
}

}  // namespace geo
}  // namespace Rastergem
