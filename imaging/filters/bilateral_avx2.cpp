// AVX2 sums of the bilateral kernels, eight pixels at a time: a gathered range
// weight times the spatial weight, the sample times that, then the additions,
// each rounded as the scalar code rounds it.
#include <immintrin.h>

#include "filters/bilateral_rows.h"

namespace Rastergem {

namespace {
// Four weights at 32-bit offsets (the masked form, every lane taken, so that
// no lane starts undefined).
inline __m256d Gather(const double* table, __m128i index)
{
#ifdef RG_HW_GATHER
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, all, 8);
#else
    const int64_t lo = _mm_cvtsi128_si64(index), hi = _mm_extract_epi64(index, 1);
    const __m128d a = _mm_loadh_pd(_mm_load_sd(table + int32_t(lo)), table + (lo >> 32));
    const __m128d b = _mm_loadh_pd(_mm_load_sd(table + int32_t(hi)), table + (hi >> 32));
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(a), b, 1);
#endif
}
}  // namespace

void BilateralSumsAVX2(const int32_t* const* rows, uint32_t rowCount, uint32_t taps, const int32_t* centre,
                       int64_t x0, int64_t n, const double* spatial, const double* range, int32_t top,
                       int32_t* values)
{
    const __m256d zero = _mm256_setzero_pd(), limit = _mm256_set1_pd(double(top));
    // The mean rule of the one-sample loops on four lanes: the centre where the
    // total is not above 0 or the mean not at least 0 (NaN included), else the
    // mean truncated, at most top.
    auto mean = [&](__m256d v, __m256d total, __m128i p) {
        const __m256d use = _mm256_and_pd(_mm256_cmp_pd(total, zero, _CMP_GT_OQ), _mm256_cmp_pd(v, zero, _CMP_GE_OQ));
        return _mm256_cvttpd_epi32(_mm256_blendv_pd(_mm256_cvtepi32_pd(p), _mm256_min_pd(v, limit), use));
    };
    const int64_t half = taps / 2;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int64_t x = x0 + i;
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + x));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + x + 4));
        __m256d s0 = _mm256_setzero_pd(), s1 = s0, t0 = s0, t1 = s0;
        const double* sp = spatial;
        for (uint32_t r = 0; r < rowCount; ++r) {
            const int32_t* q = rows[r] + x - half;
            for (uint32_t t = 0; t < taps; ++t, ++sp) {
                const __m256d spw = _mm256_broadcast_sd(sp);
                const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + t));
                const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + t + 4));
                const __m256d w0 = _mm256_mul_pd(Gather(range, _mm_sub_epi32(p0, q0)), spw);
                const __m256d w1 = _mm256_mul_pd(Gather(range, _mm_sub_epi32(p1, q1)), spw);
                s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_cvtepi32_pd(q0), w0));
                s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_cvtepi32_pd(q1), w1));
                t0 = _mm256_add_pd(t0, w0);
                t1 = _mm256_add_pd(t1, w1);
            }
        }
        const __m256d half = _mm256_set1_pd(0.5);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i),
                         mean(_mm256_add_pd(_mm256_div_pd(s0, t0), half), t0, p0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i + 4),
                         mean(_mm256_add_pd(_mm256_div_pd(s1, t1), half), t1, p1));
    }
    for (; i < n; ++i) {
        const int64_t x = x0 + i;
        const int32_t p = centre[x];
        double sum = 0, total = 0;
        const double* sp = spatial;
        for (uint32_t r = 0; r < rowCount; ++r)
            for (uint32_t t = 0; t < taps; ++t, ++sp) {
                const int32_t q = rows[r][x + t - half];
                const double wt = range[p - q] * *sp;
                sum += q * wt;
                total += wt;
            }
        const double v = sum / total + 0.5;
        values[i] = !(total > 0) || !(v >= 0) ? p : v >= top ? top : int32_t(v);
    }
}

}  // namespace Rastergem
