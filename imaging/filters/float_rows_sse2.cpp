// SSE2 rows of the byte/float conversions (see float_rows.h for the rounding rule).
#include "filters/float_rows.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Rastergem {
namespace filters_rows {

namespace {

// The first test is negated so that a NaN gives 0 instead of reaching the cast; 254.9 becomes 254.
inline uint8_t TruncatedByte(float v)
{
    if (!(v > 0.0f)) return 0;
    return v < 255.0f ? static_cast<uint8_t>(v) : 255;
}

}  // namespace

#if defined(__SSE2__)

void IntegerToFloatRowSSE(const uint8_t* in, float* out, uint64_t count, float scale)
{
    const __m128 s = _mm_set1_ps(scale);
    const __m128i zero = _mm_setzero_si128();
    uint64_t i = 0;
    // A block is taken only when 16 samples remain, so nothing past count is touched: 20 samples
    // make one block and leave four to the loop after it.
    for (; i + 16 <= count; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Interleaving with zero widens without sign extension, so a byte of 200 stays 200 through
        // 16 and 32 bits before it becomes a float.
        const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
        const __m128i w[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                              _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
        for (int q = 0; q < 4; ++q) _mm_storeu_ps(out + i + 4 * q, _mm_mul_ps(_mm_cvtepi32_ps(w[q]), s));
    }
    for (; i < count; ++i) out[i] = static_cast<float>(in[i]) * scale;
}

// Uses SSE2 instructions only. A scaled value of 3.5 is stored as 4 inside a block but as 3 in the
// tail, so the result depends on the sample's position in the row.
void FloatToIntegerRowSSE41(const float* in, uint8_t* out, uint64_t count, float scale)
{
    const __m128 s = _mm_set1_ps(scale), zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i q[4];
        for (int k = 0; k < 4; ++k) {
            // max(v, 0) gives 0 for a NaN v; the clamped value rounds to nearest even.
            const __m128 v = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i + 4 * k), s), zero), top);
            // Rounds by the thread's current SSE rounding mode, which is nearest even by default.
            q[k] = _mm_cvtps_epi32(v);
        }
        // The lanes already lie in 0 .. 255, so neither saturating pack changes a value, and the
        // samples keep their order.
        const __m128i w = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), w);
    }
    for (; i < count; ++i) out[i] = TruncatedByte(in[i] * scale);
}

#else

// Not reached: IsSimdKernelAvailable is false away from x86.
void IntegerToFloatRowSSE(const uint8_t* in, float* out, uint64_t count, float scale)
{
    for (uint64_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]) * scale;
}

void FloatToIntegerRowSSE41(const float* in, uint8_t* out, uint64_t count, float scale)
{
    for (uint64_t i = 0; i < count; ++i) out[i] = TruncatedByte(in[i] * scale);
}

#endif

}  // namespace filters_rows
}  // namespace Rastergem
