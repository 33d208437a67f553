// SSSE3 row kernel: RGBA pixels into RGB pixels and an alpha plane.
#include "compositing/compositing_ops.h"
#include "core/rgerrors.h"

#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

namespace Rastergem {

// Runs whole blocks of 16 pixels through SSSE3 where the build has it and the rest one by one.
// Either output may be null and is then skipped; code is written only on failure.
bool SplitRGBARowSSSE3(uint32_t& code, const uint8_t* rgba, uint8_t* rgb, uint8_t* alpha, uint32_t count)
{
    if (!rgba || (!rgb && !alpha)) {
        code = kRgBadParameter;
        return false;
    }
    uint32_t i = 0;
#if defined(__SSSE3__)
    // Each 16-byte load holds four pixels: gather their 12 colour bytes and 4 alphas.
    const __m128i toRgb = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // An index of -1 makes the shuffle write zero, and the ORs and unpacks below rely on those
    // zeros.
    const __m128i toA = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    for (; i + 16 <= count; i += 16) {
        // Widened before the multiply: from 2^30 pixels on, i * 4 would wrap in 32 bits.
        const uint8_t* s = rgba + size_t(i) * 4;
        __m128i v[4];
        for (int j = 0; j < 4; ++j) v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * j));
        if (rgb) {
            const __m128i c0 = _mm_shuffle_epi8(v[0], toRgb), c1 = _mm_shuffle_epi8(v[1], toRgb),
                          c2 = _mm_shuffle_epi8(v[2], toRgb), c3 = _mm_shuffle_epi8(v[3], toRgb);
            // 12 + 4 | 8 + 8 | 4 + 12 bytes into three stores.
            const __m128i o0 = _mm_or_si128(c0, _mm_slli_si128(c1, 12));
            const __m128i o1 = _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8));
            const __m128i o2 = _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4));
            uint8_t* d = rgb + size_t(i) * 3;
            // The three stores fill exactly 48 bytes, 16 pixels of 3, so nothing past the block is
            // written.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), o0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), o1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), o2);
        }
        if (alpha) {
            const __m128i a0 = _mm_shuffle_epi8(v[0], toA), a1 = _mm_shuffle_epi8(v[1], toA),
                          a2 = _mm_shuffle_epi8(v[2], toA), a3 = _mm_shuffle_epi8(v[3], toA);
            // Each input has its four alphas in the lowest 32 bits: lo gathers pixels 0 to 7, hi 8
            // to 15.
            const __m128i lo = _mm_unpacklo_epi32(a0, a1), hi = _mm_unpacklo_epi32(a2, a3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + i), _mm_unpacklo_epi64(lo, hi));
        }
    }
#endif
    // Continues at i: with count = 20 the blocks end at 16 and this takes pixels 16 to 19; without
    // SSSE3 it takes the whole row.
    for (; i < count; ++i) {
        const uint8_t* s = rgba + size_t(i) * 4;
        if (rgb) {
            rgb[3 * size_t(i)] = s[0];
            rgb[3 * size_t(i) + 1] = s[1];
            rgb[3 * size_t(i) + 2] = s[2];
        }
        if (alpha) alpha[i] = s[3];
    }
    return true;
}

}  // namespace Rastergem
