// AVX2 form of the palette bilinear row: a pixel's red, green and blue are
// three lanes of one register, so each tap is one load from the colour table
// and each weight one broadcast. Compiled with -mavx2 and without fused
// multiply-adds; reached only through the feature word.
#include <immintrin.h>

#include <cstring>

#include "geometry/resize_palette_avx2.h"

namespace Rastergem {
namespace palette {

namespace {
// The portable store clamps to [0, 255] and truncates. Every term is a
// colour byte times nonnegative weights that sum to 1 within a few roundings,
// so a sum is never below 0 and under 256; truncating alone gives the same
// value, and the packs keep it.
inline __m128i Trunc(__m256d v) { return _mm256_cvttpd_epi32(v); }

// Pixels [0, n) through pixel(x) -> four 32-bit values, two pixels packed to
// bytes together: four bytes are stored per pixel, the fourth being
// overwritten by the next pixel, and the last pixel stores three.
template <class Pixel>
inline void Row(uint32_t n, uint8_t* d, Pixel&& pixel)
{
    if (n == 0) return;
    uint32_t x = 0;
    for (; x + 2 < n; x += 2, d += 6) {
        const __m128i w = _mm_packus_epi32(pixel(x), pixel(x + 1));
        const uint64_t bytes = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(w, w)));
        const uint32_t first = uint32_t(bytes), second = uint32_t(bytes >> 32);
        std::memcpy(d, &first, 4);
        std::memcpy(d + 3, &second, 4);
    }
    for (; x < n; ++x, d += 3) {
        const __m128i w = _mm_packus_epi32(pixel(x), _mm_setzero_si128());
        const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
        std::memcpy(d, &bytes, x + 1 < n ? 4 : 3);
    }
}

// Pixels [0, n) through pixel(x) -> packed bytes, one by one (for rows where
// most pixels are an entry's bytes as they are).
template <class Pixel>
inline void BytesRow(uint32_t n, uint8_t* d, Pixel&& pixel)
{
    if (n == 0) return;
    for (uint32_t x = 0; x + 1 < n; ++x, d += 3) {
        const uint32_t bytes = pixel(x);
        std::memcpy(d, &bytes, 4);
    }
    const uint32_t bytes = pixel(n - 1);
    std::memcpy(d, &bytes, 3);
}

inline uint32_t Bytes(__m128i q) { return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q))); }

// The left and right colours of a pixel side by side in 16-bit lanes: red,
// red, green, green, blue, blue, 0, 0.
inline __m128i ColourPair(const uint32_t* bytes, const uint8_t* s, uint32_t l, uint32_t r)
{
    return _mm_cvtepu8_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes[s[l]])), _mm_cvtsi32_si128(int(bytes[s[r]]))));
}
}  // namespace

void BilinearRowAVX2(const double (*colours)[4], const uint32_t* bytes, const uint8_t* s0, const uint8_t* s1, const uint32_t* c0s,
                     const uint32_t* c1s, const double* gr, const double* fr, const uint32_t* w128, uint32_t n,
                     double fy, uint8_t* d)
{
    if (fy == 0) {
        // colour x (1 - fx) + colour x fx, as the single-row form sums them;
        // at a whole column that is the entry's bytes (x 1, plus +0).
        BytesRow(n, d, [&](uint32_t x) {
            if (fr[x] == 0) return bytes[s0[c0s[x]]];
            // In 128ths the doubles' sum is exact (15 bits): the same quotient.
            if (w128)
                return Bytes(
                    _mm_srli_epi32(_mm_madd_epi16(ColourPair(bytes, s0, c0s[x], c1s[x]), _mm_set1_epi32(int(w128[x]))), 7));
            const __m256d q0 = _mm256_loadu_pd(colours[s0[c0s[x]]]);
            const __m256d g = _mm256_set1_pd(gr[x]), f = _mm256_set1_pd(fr[x]);
            const __m256d q1 = _mm256_loadu_pd(colours[s0[c1s[x]]]);
            return Bytes(Trunc(_mm256_add_pd(_mm256_mul_pd(q0, g), _mm256_mul_pd(q1, f))));
        });
        return;
    }
    if (const uint32_t wy = w128 ? Weight128Pair(fy) : 0) {
        // Weights of whole 128ths: every product and sum of the doubles is
        // exact (colour 8 bits, weight products 14, sums below 256 in steps
        // of 2^-14 take 22 bits), so their truncation is the integer sum's
        // quotient by 2^14. Left and right colours side by side in 16-bit
        // lanes, each pair times its weights in one multiply-add.
        const __m128i gy = _mm_set1_epi16(int16_t(wy & 0xFFFF)), fyv = _mm_set1_epi16(int16_t(wy >> 16));
        Row(n, d, [&](uint32_t x) {
            const __m128i w = _mm_set1_epi32(int(w128[x]));
            const uint32_t l = c0s[x], r = c1s[x];
            const __m128i top = _mm_madd_epi16(ColourPair(bytes, s0, l, r), _mm_mullo_epi16(w, gy));
            const __m128i bottom = _mm_madd_epi16(ColourPair(bytes, s1, l, r), _mm_mullo_epi16(w, fyv));
            return _mm_srli_epi32(_mm_add_epi32(top, bottom), 14);
        });
        return;
    }
    const __m256d gy = _mm256_set1_pd(1 - fy), fyv = _mm256_set1_pd(fy);
    Row(n, d, [&](uint32_t x) {
        const __m256d g = _mm256_set1_pd(gr[x]), f = _mm256_set1_pd(fr[x]);
        const uint32_t l = c0s[x], r = c1s[x];
        const __m256d a0 = _mm256_mul_pd(_mm256_loadu_pd(colours[s0[l]]), g);
        const __m256d b0 = _mm256_mul_pd(_mm256_loadu_pd(colours[s0[r]]), f);
        const __m256d a1 = _mm256_mul_pd(_mm256_loadu_pd(colours[s1[l]]), g);
        const __m256d b1 = _mm256_mul_pd(_mm256_loadu_pd(colours[s1[r]]), f);
        __m256d v = _mm256_add_pd(_mm256_mul_pd(a0, gy), _mm256_mul_pd(b0, gy));
        v = _mm256_add_pd(v, _mm256_mul_pd(b1, fyv));
        v = _mm256_add_pd(v, _mm256_mul_pd(a1, fyv));
        return Trunc(v);
    });
}

}  // namespace palette
}  // namespace Rastergem
