// The spread of one source row to the output's samples, for the vector forms
// of the 8-bit bilinear resize. Included by each form's own file, which is
// compiled for its vectors and hands in how it widens 16 bytes to doubles.
#pragma once

#include <immintrin.h>

#include "geometry/resize_simd.h"

namespace Rastergem {
namespace geo {
namespace {

// Left and right taps of samples [s0, s1): by byte shuffles where a group of
// 16 taps lies within 16 source bytes, one by one elsewhere.
template <typename Store16>
inline void SpreadBilinearRow(const uint8_t* row, const BilinearSampleTable& t, uint32_t s0, uint32_t s1, double* l,
                              double* r, Store16 store16)
{
    const uint32_t* base = t.base.get();
    const uint8_t* mask = t.mask.get();
    const uint32_t* ls = t.left.get();
    const uint32_t* rs = t.right.get();
    uint32_t s = s0;
    for (uint32_t g = s0 / 16; g < t.groups && (g + 1) * 16 <= s1; ++g, s += 16) {
        if (base[2 * g] != kGatherGroup) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[2 * g]));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[2 * g + 1]));
            const __m128i ma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + size_t(g) * 32));
            const __m128i mb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + size_t(g) * 32 + 16));
            store16(l + (s - s0), _mm_shuffle_epi8(a, ma));
            store16(r + (s - s0), _mm_shuffle_epi8(b, mb));
        } else {
            for (uint32_t k = s; k < s + 16; ++k) {
                l[k - s0] = row[ls[k]];
                r[k - s0] = row[rs[k]];
            }
        }
    }
    for (; s < s1; ++s) {
        l[s - s0] = row[ls[s]];
        r[s - s0] = row[rs[s]];
    }
}

}  // namespace
}  // namespace geo
}  // namespace Rastergem
