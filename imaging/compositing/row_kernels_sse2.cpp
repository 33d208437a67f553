// The byte and float row conversions in 128-bit SSE2 vectors.
#include <emmintrin.h>

#include "compositing/row_kernels.h"
#include "core/library.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {
// Converts rows between bytes and scaled floats, 16 elements per block and the rest one by one.
// Both conversions pass through Need first, which lets them run or stores the error code, and then
// walk the row with one index shared by the block and remainder loops. They keep no state between
// calls.
constexpr uint32_t kSSE2 = 2;
// code is written just on failure, so a success leaves the caller's earlier value in place.
bool Need(uint32_t& code)
{
    if (HasSimdFeature(kSSE2)) return true;
    code = kRgNoSimd;
    return false;
}
}  // namespace

bool IntegerToFloatRowSSE(uint32_t& code, const uint8_t* src, uint64_t count, float* dst, float scale)
{
    if (!Need(code)) return false;
    const __m128 vs = _mm_set1_ps(scale);
    // A scale of exactly 1 lets the blocks skip a multiplication that would change nothing.
    const bool unit = scale == 1.0f;
    const __m128i zero = _mm_setzero_si128();
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        // Two rounds of interleaving with zero widen 16 bytes to four vectors of 32-bit integers
        // in source order, so q[k] belongs at dst + i + 4k.
        const __m128i q[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                              _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
        for (int k = 0; k < 4; ++k) {
            __m128 f = _mm_cvtepi32_ps(q[k]);
            if (!unit) f = _mm_mul_ps(f, vs);
            _mm_storeu_ps(dst + i + 4 * k, f);
        }
    }
    for (; i + 4 <= count; i += 4)
        for (uint64_t k = 0; k < 4; ++k) dst[i + k] = float(src[i + k]) * scale;
    for (; i < count; ++i) dst[i] = float(src[i]) * scale;
    return true;
}

bool FloatToIntegerRowSSE41(uint32_t& code, const float* src, uint64_t count, uint8_t* dst, float scale)
{
    if (!Need(code)) return false;
    const __m128 vs = _mm_set1_ps(scale), top = _mm_set1_ps(255.0f);
    const bool unit = scale == 1.0f;
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i q[4];
        for (int k = 0; k < 4; ++k) {
            __m128 p = _mm_loadu_ps(src + i + 4 * k);
            if (!unit) p = _mm_mul_ps(p, vs);
            // Capped before the conversion, which turns large values and NaN into the
            // integer indefinite; min(255, NaN) keeps the NaN, which then packs to 0.
            q[k] = _mm_cvtps_epi32(_mm_min_ps(top, p));
        }
        // Both packs saturate: -70000 becomes -32768 and then 0, so negative values need no lower
        // clamp before the conversion.
        const __m128i w0 = _mm_packs_epi32(q[0], q[1]), w1 = _mm_packs_epi32(q[2], q[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(w0, w1));
    }
    for (; i < count; ++i) {
        const float p = src[i] * scale;
        // The upper test keeps the cast in range, since converting a float too large for a byte is
        // undefined. The cast truncates: 127.5 gives 127 here, while a block rounds it to 128.
        dst[i] = p > 0.0f ? uint8_t(p < 255.0f ? p : 255.0f) : 0;  // NaN fails the test: 0
    }
    return true;
}

}  // namespace Rastergem
