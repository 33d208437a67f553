// 2 x 2 truncating block means of 8-bit rows (SSSE3): one channel, and
// 3- or 4-channel pixels; every other pixel of a row.
#include <tmmintrin.h>

#include <cstring>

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

// Neighbouring pixels are shuffled next to each other channel by channel, so
// that one multiply-add against ones gives the pair sums of a row.
uint32_t AreaHalfPixelsSSSE3(const uint8_t* r0, const uint8_t* r1, uint8_t* o, uint32_t width, uint32_t channels,
                             size_t span)
{
    const __m128i ones = _mm_set1_epi8(1);
    const auto pairs = [&](const uint8_t* p, __m128i mask) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + (r1 - r0)));
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(a, mask), ones), _mm_maddubs_epi16(_mm_shuffle_epi8(b, mask), ones)),
            2);
    };
    uint32_t x = 0;
    if (channels == 3) {
        const __m128i mask = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
        const __m128i pack = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
        // Four output pixels read 28 source bytes and write 12 (16 while the
        // next pixels still follow).
        for (; size_t(x + 4) * 6 + 4 <= span && x + 4 <= width; x += 4) {
            const uint8_t* p = r0 + size_t(x) * 6;
            const __m128i v = _mm_shuffle_epi8(_mm_packus_epi16(pairs(p, mask), pairs(p + 12, mask)), pack);
            uint8_t* d = o + size_t(x) * 3;
            if (x + 6 <= width) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
                const int tail = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
                std::memcpy(d + 8, &tail, 4);
            }
        }
    } else if (channels == 4) {
        const __m128i mask = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
        for (; size_t(x + 4) * 8 <= span && x + 4 <= width; x += 4) {
            const uint8_t* p = r0 + size_t(x) * 8;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + size_t(x) * 4),
                             _mm_packus_epi16(pairs(p, mask), pairs(p + 16, mask)));
        }
    }
    return x;
}

// A few instructions per source line, and the source a kilobyte ahead: the
// picks of a pixel at a time kept too few lines in flight to fill the time
// the row takes to arrive.
uint32_t PickEveryOtherPixelSSSE3(const uint8_t* r, uint8_t* o, uint32_t width, uint32_t channels, size_t rowBytes)
{
    const auto load = [r](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + at)); };
    const auto store = [o](size_t at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at), v); };
    const auto ahead = [r](size_t at) { _mm_prefetch(reinterpret_cast<const char*>(r + at + 1024), _MM_HINT_T0); };
    uint32_t x = 0;
    if (channels == 1) {
        const __m128i low = _mm_set1_epi16(0xFF);
        for (; x + 16 <= width && size_t(x) * 2 + 32 <= rowBytes; x += 16) {
            ahead(size_t(x) * 2);
            store(x, _mm_packus_epi16(_mm_and_si128(load(size_t(x) * 2), low),
                                      _mm_and_si128(load(size_t(x) * 2 + 16), low)));
        }
    } else if (channels == 3) {
        // Three pixels from each 16 bytes; a store of 16 whose last seven the next one overwrites.
        const __m128i mask = _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
        for (; size_t(x + 12) * 3 + 7 <= size_t(width) * 3 && size_t(x + 12) * 6 + 4 <= rowBytes; x += 12) {
            const size_t at = size_t(x) * 6;
            ahead(at);
            for (size_t k = 0; k < 4; ++k) store(size_t(x) * 3 + 9 * k, _mm_shuffle_epi8(load(at + 18 * k), mask));
        }
    } else if (channels == 4) {
        for (; x + 4 <= width && size_t(x) * 8 + 32 <= rowBytes; x += 4) {
            ahead(size_t(x) * 8);
            store(size_t(x) * 4, _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(load(size_t(x) * 8)),
                                                                 _mm_castsi128_ps(load(size_t(x) * 8 + 16)),
                                                                 _MM_SHUFFLE(2, 0, 2, 0))));
        }
    }
    return x;
}

}  // namespace geo
}  // namespace Rastergem
