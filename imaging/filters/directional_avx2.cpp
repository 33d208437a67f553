// AVX2 rows of the motion blur: 32 samples at a time in four registers, the taps
// in table order, each product and sum rounded on its own (this file is built
// without contraction); a weight of 1 skips its exact product.
#include <immintrin.h>

#include <cmath>
#include <type_traits>

#include "filters/directional_rows.h"

namespace Rastergem {

namespace {

inline __m256 Quotient(__m256 sum, __m256 total)
{
    return _mm256_round_ps(_mm256_div_ps(sum, total), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

inline void Put(float* out, __m256 q, __m256) { _mm256_storeu_ps(out, q); }

inline __m128i Words(__m256 q, __m256 top)
{
    const __m256i v = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(q, _mm256_setzero_ps()), top));
    return _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

inline void Put(uint16_t* out, __m256 q, __m256 top)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Words(q, top));
}

inline void Put(uint8_t* out, __m256 q, __m256 top)
{
    const __m128i w = Words(q, top);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(w, w));
}

template <class O>
inline O Scalar(float q, float top)
{
    if constexpr (std::is_same_v<O, float>) return q;
    else return O(q < 0 ? 0.0f : (q > top ? top : q));
}

template <bool kUnit, class O>
void Sums(const float* const* taps, const float* w, uint32_t count, int64_t n, float total, O* out)
{
    const float topValue = sizeof(O) == 1 ? 255.0f : 65535.0f;
    const __m256 vt = _mm256_set1_ps(total), top = _mm256_set1_ps(topValue);
    int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (uint32_t k = 0; k < count; ++k) {
            const float* p = taps[k] + i;
            __m256 s0 = _mm256_loadu_ps(p), s1 = _mm256_loadu_ps(p + 8), s2 = _mm256_loadu_ps(p + 16),
                   s3 = _mm256_loadu_ps(p + 24);
            if constexpr (!kUnit) {
                const __m256 wk = _mm256_broadcast_ss(w + k);
                s0 = _mm256_mul_ps(wk, s0);
                s1 = _mm256_mul_ps(wk, s1);
                s2 = _mm256_mul_ps(wk, s2);
                s3 = _mm256_mul_ps(wk, s3);
            }
            a0 = _mm256_add_ps(a0, s0);
            a1 = _mm256_add_ps(a1, s1);
            a2 = _mm256_add_ps(a2, s2);
            a3 = _mm256_add_ps(a3, s3);
        }
        Put(out + i, Quotient(a0, vt), top);
        Put(out + i + 8, Quotient(a1, vt), top);
        Put(out + i + 16, Quotient(a2, vt), top);
        Put(out + i + 24, Quotient(a3, vt), top);
    }
    for (; i + 8 <= n; i += 8) {
        __m256 a = _mm256_setzero_ps();
        for (uint32_t k = 0; k < count; ++k) {
            __m256 s = _mm256_loadu_ps(taps[k] + i);
            if constexpr (!kUnit) s = _mm256_mul_ps(_mm256_broadcast_ss(w + k), s);
            a = _mm256_add_ps(a, s);
        }
        Put(out + i, Quotient(a, vt), top);
    }
    for (; i < n; ++i) {
        float a = 0;
        for (uint32_t k = 0; k < count; ++k) a += kUnit ? taps[k][i] : w[k] * taps[k][i];
        out[i] = Scalar<O>(std::trunc(a / total), topValue);
    }
}

template <class O>
void Dispatch(const float* const* taps, const float* w, uint32_t count, int64_t n, float total, O* out)
{
    bool unit = true;
    for (uint32_t k = 0; k < count; ++k) unit = unit && w[k] == 1.0f;
    if (unit) Sums<true>(taps, w, count, n, total, out);
    else Sums<false>(taps, w, count, n, total, out);
}

}  // namespace

void MotionSumsAVX2(const float* const* taps, const float* w, uint32_t count, int64_t n, float total, float* out)
{
    Dispatch(taps, w, count, n, total, out);
}

void MotionSumsAVX2(const float* const* taps, const float* w, uint32_t count, int64_t n, float total, uint8_t* out)
{
    Dispatch(taps, w, count, n, total, out);
}

void MotionSumsAVX2(const float* const* taps, const float* w, uint32_t count, int64_t n, float total,
                    uint16_t* out)
{
    Dispatch(taps, w, count, n, total, out);
}

void WidenRowAVX2(const uint8_t* in, int64_t n, float* out)
{
    for (int64_t i = 0; i < n; ++i) out[i] = float(in[i]);
}

void WidenRowAVX2(const uint16_t* in, int64_t n, float* out)
{
    for (int64_t i = 0; i < n; ++i) out[i] = float(in[i]);
}

}  // namespace Rastergem
