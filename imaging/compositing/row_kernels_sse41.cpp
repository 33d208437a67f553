// The pixel row kernels in 128-bit SSE4.1 vectors: 16 three-byte pixels are three
// vectors, their per-pixel weights spread to every byte by a byte shuffle.
#include <smmintrin.h>

#include "compositing/row_kernels.h"
#include "core/library.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {
// Blends a fixed colour or an RGBA row into an RGB row in place, each pixel weighted by one byte.
// Both exported kernels run Check, build the PixelIndex shuffles, and push 48 destination bytes
// per 16 pixels through Blend16. BlendExact finishes the last pixels with the same formula, so a
// pixel's result does not depend on which loop reached it.
constexpr uint32_t kSSE41 = 5;

bool Check(uint32_t& code, const void* a, const void* b)
{
    // Pointers are tested before the feature, so a null row reports the parameter error on every
    // processor.
    if (!a || !b) {
        code = kRgBadParameter;
        return false;
    }
    if (HasSimdFeature(kSSE41)) return true;
    code = kRgNoSimd;
    return false;
}

// Byte j of vector k (of three) belongs to pixel (16k + j) / 3.
__m128i PixelIndex(int k)
{
    alignas(16) int8_t idx[16];
    // Pixels straddle the vector borders: byte 15 of vector 0 and bytes 0 and 1 of vector 1 all
    // give index 5, and the last byte of vector 2 gives 47 / 3 = 15.
    for (int j = 0; j < 16; ++j) idx[j] = int8_t((16 * k + j) / 3);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(idx));
}

// floor(((255 - a) p + a c) / 255) on 16 bytes, in 16-bit lanes.
__m128i Blend16(__m128i p, __m128i c, __m128i a)
{
    const __m128i k255 = _mm_set1_epi16(255), one = _mm_set1_epi16(1);
    auto half = [&](__m128i pv, __m128i cv, __m128i av) {
        const __m128i t =
            _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, av), pv), _mm_mullo_epi16(av, cv));
        // Exact division by 255 without a divide: (t + 1 + (t >> 8)) >> 8. For p = 100, c = 200, a
        // = 128, t is 38300 and (38300 + 1 + 149) >> 8 = 150. The added 1 makes exact multiples
        // come out right, as 255 would otherwise give 0. The sum peaks at 65025 + 1 + 254 = 65280,
        // within 16 bits.
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = half(_mm_cvtepu8_epi16(p), _mm_cvtepu8_epi16(c), _mm_cvtepu8_epi16(a));
    // The widening reads just the low 8 bytes, so the upper 8 are shifted down first.
    const __m128i hi = half(_mm_cvtepu8_epi16(_mm_srli_si128(p, 8)), _mm_cvtepu8_epi16(_mm_srli_si128(c, 8)),
                            _mm_cvtepu8_epi16(_mm_srli_si128(a, 8)));
    return _mm_packus_epi16(lo, hi);
}

inline uint8_t BlendExact(uint32_t p, uint32_t c, uint32_t a)
{
    // The two ends are shortcuts; the formula below would give the same p or c.
    if (a == 0) return uint8_t(p);
    if (a == 255) return uint8_t(c);
    return uint8_t(((255 - a) * p + a * c) / 255);
}
}  // namespace

bool BlendColorRowSSE41(uint32_t& code, uint8_t* rgb, const uint8_t* mask, uint32_t count, uint32_t colour)
{
    if (!Check(code, rgb, mask)) return false;
    // The top byte of colour is not used.
    const uint8_t c[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    __m128i idx[3], col[3];
    for (int k = 0; k < 3; ++k) {
        idx[k] = PixelIndex(k);
        alignas(16) uint8_t cv[16];
        // The channel pattern runs on across the vectors: vector 0 ends on channel 0, so vector 1
        // starts on channel 1 (16 % 3). Each vector therefore needs its own colour constant.
        for (int j = 0; j < 16; ++j) cv[j] = c[(16 * k + j) % 3];
        col[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(cv));
    }
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
        // i is widened before the multiplication, since three times a large 32-bit index could
        // wrap.
        uint8_t* p = rgb + size_t(i) * 3;
        for (int k = 0; k < 3; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), Blend16(v, col[k], _mm_shuffle_epi8(m, idx[k])));
        }
    }
    for (; i < count; ++i) {
        uint8_t* p = rgb + size_t(i) * 3;
        for (int k = 0; k < 3; ++k) p[k] = BlendExact(p[k], c[k], mask[i]);
    }
    return true;
}

bool BlendRGBAOverRGBRowSSE41(uint32_t& code, const uint8_t* rgba, uint8_t* rgb, uint32_t count)
{
    if (!Check(code, rgba, rgb)) return false;
    // An index of -1 makes the shuffle write a zero byte, so the 12 packed colour bytes can be
    // shifted and ORed with their neighbours without disturbing them.
    const __m128i toRgb = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i toA = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i idx[3] = {PixelIndex(0), PixelIndex(1), PixelIndex(2)};
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint8_t* s = rgba + size_t(i) * 4;
        __m128i v[4], c[4], a[4];
        for (int j = 0; j < 4; ++j) {
            v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * j));
            c[j] = _mm_shuffle_epi8(v[j], toRgb);
            a[j] = _mm_shuffle_epi8(v[j], toA);
        }
        // 12 + 4 | 8 + 8 | 4 + 12 colour bytes into the three vectors of 16 RGB pixels.
        const __m128i src[3] = {_mm_or_si128(c[0], _mm_slli_si128(c[1], 12)),
                                _mm_or_si128(_mm_srli_si128(c[1], 4), _mm_slli_si128(c[2], 8)),
                                _mm_or_si128(_mm_srli_si128(c[2], 8), _mm_slli_si128(c[3], 4))};
        // Each a[j] holds four alphas in its lowest 4 bytes; the unpacks join them into 16 in
        // pixel order, the layout the PixelIndex shuffles expect.
        const __m128i alpha =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(a[0], a[1]), _mm_unpacklo_epi32(a[2], a[3]));
        uint8_t* d = rgb + size_t(i) * 3;
        for (int k = 0; k < 3; ++k) {
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * k),
                             Blend16(dv, src[k], _mm_shuffle_epi8(alpha, idx[k])));
        }
    }
    for (; i < count; ++i) {
        const uint8_t* s = rgba + size_t(i) * 4;
        uint8_t* d = rgb + size_t(i) * 3;
        // The source colour is multiplied by its alpha here, so it is taken as not premultiplied.
        for (int k = 0; k < 3; ++k) d[k] = BlendExact(d[k], s[k], s[3]);
    }
    return true;
}

}  // namespace Rastergem
