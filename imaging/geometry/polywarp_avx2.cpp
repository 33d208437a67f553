// AVX2 form of the perspective warp's 8-bit bilinear samples: a pixel's three
// or four channels are the lanes of one register of doubles, so the four taps
// are four loads and the weights four broadcasts. Each lane performs the
// multiplications and additions of the portable row in the same order, so
// both give the same bytes. Compiled with -mavx2 and without fused
// multiply-adds; reached only through the feature word.
#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "geometry/polywarp_simd.h"

namespace Rastergem {
namespace polywarp {

namespace {
inline __m256d Tap(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(v))));
}

template <uint32_t ch>
uint32_t BilinearRow(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, const double* sxr, const double* syr,
                     uint8_t* d, uint32_t n, uint32_t* rest)
{
    const int64_t iw = w, ih = h;
    const double W = w, H = h;
    // Bytes readable from the source's start: four are read at every tap.
    const uint64_t readable = uint64_t(h - 1) * ss + uint64_t(w) * ch;
    const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0), one = _mm256_set1_pd(1.0);
    uint32_t left = 0;
    for (uint32_t i = 0; i < n; ++i, d += ch) {
        const double sx = sxr[i], sy = syr[i];
        if (sx >= 0 && sy >= 0 && sx < W && sy < H) {
            const double fx0 = std::floor(sx), fy0 = std::floor(sy);
            const int64_t x0 = int64_t(fx0), y0 = int64_t(fy0);
            const int64_t x1 = int64_t(sx + 1), y1 = int64_t(sy + 1);
            if (x1 < iw && y1 < ih && uint64_t(y1) * ss + uint64_t(x1) * ch + 4 <= readable) {
                const __m256d fx = _mm256_set1_pd(sx - fx0), fy = _mm256_set1_pd(sy - fy0);
                const __m256d aa = _mm256_sub_pd(one, fx), b = _mm256_sub_pd(one, aa);
                const __m256d c = _mm256_sub_pd(one, fy), dd = _mm256_sub_pd(one, c);
                const uint8_t* r0 = src + uint64_t(y0) * ss;
                const uint8_t* r1 = src + uint64_t(y1) * ss;
                const __m256d s00 = Tap(r0 + uint64_t(x0) * ch), s01 = Tap(r0 + uint64_t(x1) * ch);
                const __m256d s10 = Tap(r1 + uint64_t(x0) * ch), s11 = Tap(r1 + uint64_t(x1) * ch);
                __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(s10, dd), aa),
                                          _mm256_mul_pd(_mm256_mul_pd(s00, c), aa));
                v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(s01, c), b));
                v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(s11, dd), b));
                // The portable store: above 0 else 0, below 255 else 255, truncated.
                v = _mm256_min_pd(_mm256_max_pd(v, zero), top);
                const __m128i q = _mm256_cvttpd_epi32(v);
                const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q)));
                std::memcpy(d, &bytes, ch);
                continue;
            }
        }
        rest[left++] = i;
    }
    return left;
}
}  // namespace

uint32_t BilinearRowU8AVX2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint32_t ch, const double* sxr,
                           const double* syr, uint8_t* d, uint32_t n, uint32_t* rest)
{
    return ch == 3 ? BilinearRow<3>(src, w, h, ss, sxr, syr, d, n, rest)
                   : BilinearRow<4>(src, w, h, ss, sxr, syr, d, n, rest);
}

}  // namespace polywarp
}  // namespace Rastergem
