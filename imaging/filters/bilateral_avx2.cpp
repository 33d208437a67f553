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
    // A lane is loaded when the top bit of its mask is set, so minus one in every lane takes all
    // four. The scale 8 is the size of a double, which lets the indexes count table entries.
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, all, 8);
#else
    // Two 64-bit moves bring out the four indexes. The cast sign-extends the lower one of a pair
    // and the arithmetic shift the upper one, since differences may be negative: the pair (-3, 5)
    // arrives as 0x00000005FFFFFFFD and gives back -3 and 5.
    const int64_t lo = _mm_cvtsi128_si64(index), hi = _mm_extract_epi64(index, 1);
    const __m128d a = _mm_loadh_pd(_mm_load_sd(table + int32_t(lo)), table + (lo >> 32));
    const __m128d b = _mm_loadh_pd(_mm_load_sd(table + int32_t(hi)), table + (hi >> 32));
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(a), b, 1);
#endif
}

// The same from offsets that are never negative: the halves of each 64-bit
// pair are taken with plain moves and shifts, no sign extension.
inline __m256d GatherUnsigned(const double* table, __m128i index)
{
    // The cast and the unsigned shift zero-extend, so an index of -1 would become 4294967295 and
    // read far outside the table. Callers therefore add top to the difference and take top off the
    // table pointer.
    const uint64_t lo = uint64_t(_mm_cvtsi128_si64(index)), hi = uint64_t(_mm_extract_epi64(index, 1));
    const __m128d a = _mm_loadh_pd(_mm_load_sd(table + uint32_t(lo)), table + (lo >> 32));
    const __m128d b = _mm_loadh_pd(_mm_load_sd(table + uint32_t(hi)), table + (hi >> 32));
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(a), b, 1);
}

// The mean rule of the one-sample loops on four lanes: the centre where the
// total is not above 0 or the mean not at least 0 (NaN included), else the
// mean truncated, at most top.
inline __m128i Mean(__m256d sum, __m256d total, __m128i centre, __m256d limit)
{
    const __m256d zero = _mm256_setzero_pd();
    // A total of 0 gives a NaN or an infinity here; the division still runs in every lane and the
    // mask below discards such results.
    const __m256d v = _mm256_add_pd(_mm256_div_pd(sum, total), _mm256_set1_pd(0.5));
    // Ordered compares are false for NaN, so a NaN in either operand clears the lane and leaves
    // the centre sample in place.
    const __m256d use = _mm256_and_pd(_mm256_cmp_pd(total, zero, _CMP_GT_OQ), _mm256_cmp_pd(v, zero, _CMP_GE_OQ));
    // The limit is applied before the conversion: a mean of 255 becomes 255.5 with the rounding
    // half, is cut to 255 and stays 255. The centre passes through double unchanged, as every
    // 32-bit integer fits exactly.
    return _mm256_cvttpd_epi32(_mm256_blendv_pd(_mm256_cvtepi32_pd(centre), _mm256_min_pd(v, limit), use));
}

// The one-pixel form of Mean, which must keep giving the same result, because the tail pixels of a
// row come through here. The tests run before the cast so that a NaN, a negative or a too large
// value never reaches the conversion to int32_t.
inline int32_t MeanOne(double sum, double total, int32_t p, int32_t top)
{
    const double v = sum / total + 0.5;
    return !(total > 0) || !(v >= 0) ? p : v >= top ? top : int32_t(v);
}

inline __m128i Load4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Taps [from, to) of sixteen pixels from i with their stored weights: s += q w, t += w.
inline void AddStoredTaps16(const int32_t* const* q, const double* const* w, uint32_t from, uint32_t to, int64_t i,
                            __m256d* s, __m256d* t)
{
    // The taps form the outer loop, so each pixel still adds its own taps in ascending order;
    // floating-point sums depend on that order. The sums continue from what s and t already hold,
    // and from equal to to adds nothing.
    for (uint32_t j = from; j < to; ++j) {
        const int32_t* qj = q[j] + i;
        const double* wj = w[j] + i;
        for (int k = 0; k < 4; ++k) {
            const __m256d wt = _mm256_loadu_pd(wj + 4 * k);
            s[k] = _mm256_add_pd(s[k], _mm256_mul_pd(_mm256_cvtepi32_pd(Load4(qj + 4 * k)), wt));
            t[k] = _mm256_add_pd(t[k], wt);
        }
    }
}
}  // namespace

void BilateralSumsAVX2(const int32_t* const* rows, uint32_t rowCount, uint32_t taps, const int32_t* centre,
                       int64_t x0, int64_t n, const double* spatial, const double* range, int32_t top,
                       int32_t* values)
{
    const __m256d limit = _mm256_set1_pd(double(top));
    // For an odd taps the window reaches half samples to each side, so every row must be readable
    // from x0 - half to x0 + n - 1 + half. With taps 5 a block at x reads x - 2 to x + 9, no
    // further than its last pixel x + 7 needs.
    const int64_t half = taps / 2;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int64_t x = x0 + i;
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + x));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + x + 4));
        __m256d s0 = _mm256_setzero_pd(), s1 = s0, t0 = s0, t1 = s0;
        // One pointer walks the spatial table row by row through both tap loops, so it has to
        // start again for each block of pixels.
        const double* sp = spatial;
        for (uint32_t r = 0; r < rowCount; ++r) {
            const int32_t* q = rows[r] + x - half;
            for (uint32_t t = 0; t < taps; ++t, ++sp) {
                const __m256d spw = _mm256_broadcast_sd(sp);
                const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + t));
                const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + t + 4));
                // The index is centre minus sample and can have either sign, hence the signed
                // gather around the middle of the range table. The range weight is multiplied by
                // the spatial weight before the sample is, as in the tail loop; another grouping
                // could round differently.
                const __m256d w0 = _mm256_mul_pd(Gather(range, _mm_sub_epi32(p0, q0)), spw);
                const __m256d w1 = _mm256_mul_pd(Gather(range, _mm_sub_epi32(p1, q1)), spw);
                s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_cvtepi32_pd(q0), w0));
                s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_cvtepi32_pd(q1), w1));
                t0 = _mm256_add_pd(t0, w0);
                t1 = _mm256_add_pd(t1, w1);
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), Mean(s0, t0, p0, limit));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i + 4), Mean(s1, t1, p1, limit));
    }
    // The last n % 8 pixels, with the taps in the same row-then-column order as the blocks above.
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
        values[i] = MeanOne(sum, total, p, top);
    }
}

void BilateralPairWeightsAVX2(const int32_t* p, const int32_t* q, int64_t n, const double* range, int32_t top,
                              double weight, double* out)
{
    const __m256d w = _mm256_set1_pd(weight);
    // Adding top moves the difference from -top .. top to 0 .. 2 * top, as GatherUnsigned
    // requires. With top 255, p 10 and q 200, the index is 65 and the entry read is range - 255 +
    // 65, that is range[-190].
    const __m128i bias = _mm_set1_epi32(top);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i p0 = _mm_add_epi32(Load4(p + i), bias), p1 = _mm_add_epi32(Load4(p + i + 4), bias);
        const __m256d a = GatherUnsigned(range - top, _mm_sub_epi32(p0, Load4(q + i)));
        const __m256d b = GatherUnsigned(range - top, _mm_sub_epi32(p1, Load4(q + i + 4)));
        _mm256_storeu_pd(out + i, _mm256_mul_pd(a, w));
        _mm256_storeu_pd(out + i + 4, _mm256_mul_pd(b, w));
    }
    // The plain subscript takes a negative difference as it is, so the tail needs no bias.
    for (; i < n; ++i) out[i] = range[p[i] - q[i]] * weight;
}

void BilateralWeightedMeansAVX2(const int32_t* const* q, const double* const* w, uint32_t taps,
                                const int32_t* centre, int64_t n, int32_t top, int32_t* values)
{
    const __m256d limit = _mm256_set1_pd(double(top));
    int64_t i = 0;
    // Sixteen pixels side by side: eight chains of additions in flight.
    for (; i + 16 <= n; i += 16) {
        __m256d s[4], t[4];
        for (int k = 0; k < 4; ++k) s[k] = t[k] = _mm256_setzero_pd();
        AddStoredTaps16(q, w, 0, taps, i, s, t);
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i + 4 * k),
                             Mean(s[k], t[k], Load4(centre + i + 4 * k), limit));
    }
    // What the wide loop leaves: of 39 pixels, 32 go sixteen at a time, 4 go here and 3 go one by
    // one below. The split does not affect the values, as each pixel has its own sums.
    for (; i + 4 <= n; i += 4) {
        __m256d s = _mm256_setzero_pd(), t = s;
        for (uint32_t j = 0; j < taps; ++j) {
            const __m256d wt = _mm256_loadu_pd(w[j] + i);
            s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_cvtepi32_pd(Load4(q[j] + i)), wt));
            t = _mm256_add_pd(t, wt);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), Mean(s, t, Load4(centre + i), limit));
    }
    for (; i < n; ++i) {
        double sum = 0, total = 0;
        for (uint32_t j = 0; j < taps; ++j) {
            sum += q[j][i] * w[j][i];
            total += w[j][i];
        }
        values[i] = MeanOne(sum, total, centre[i], top);
    }
}

void BilateralMirroredMeansAVX2(const int32_t* const* q, double* const* w, const double* spatial, uint32_t before,
                                uint32_t row, uint32_t after, const int32_t* centre, int64_t n, const double* range,
                                int32_t top, int32_t* values)
{
    const __m256d limit = _mm256_set1_pd(double(top));
    // The taps are numbered through the three groups, and this numbering indexes q, w and spatial
    // alike. The w entries of the middle group are not touched. Rows written for the last group
    // must not overlap rows of the first group that later pixels still read.
    const uint32_t taps = before + row + after;
    int64_t i = 0;
    // Sixteen pixels side by side: eight chains of additions in flight.
    for (; i + 16 <= n; i += 16) {
        __m128i p[4], pt[4];
        __m256d s[4], t[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = Load4(centre + i + 4 * k);
            // The centre is biased by top once per block, so each tap needs only one subtraction
            // to get an offset that is not negative.
            pt[k] = _mm_add_epi32(p[k], _mm_set1_epi32(top));
            s[k] = t[k] = _mm256_setzero_pd();
        }
        // The stored taps come first because they are the lowest numbered; adding them after the
        // others would change the rounding of the sums.
        AddStoredTaps16(q, w, 0, before, i, s, t);
        uint32_t j = before;
        for (; j < taps; ++j) {
            const int32_t* qj = q[j] + i;
            const __m256d spw = _mm256_broadcast_sd(spatial + j);
            for (int k = 0; k < 4; ++k) {
                const __m128i qk = Load4(qj + 4 * k);
                // The difference plus top: an offset from the table's start.
                const __m256d wt = _mm256_mul_pd(GatherUnsigned(range - top, _mm_sub_epi32(pt[k], qk)), spw);
                // The finished product is stored, spatial weight included, so a later row can add
                // it without any table lookup.
                if (j >= before + row) _mm256_storeu_pd(w[j] + i + 4 * k, wt);
                s[k] = _mm256_add_pd(s[k], _mm256_mul_pd(_mm256_cvtepi32_pd(qk), wt));
                t[k] = _mm256_add_pd(t[k], wt);
            }
        }
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i + 4 * k), Mean(s[k], t[k], p[k], limit));
    }
    // Up to 15 pixels remain, as there is no four-wide step here. They must store their weights
    // for the last group too, or the rows below would read stale values at the right end.
    for (; i < n; ++i) {
        const int32_t p = centre[i];
        double sum = 0, total = 0;
        for (uint32_t j = 0; j < taps; ++j) {
            const int32_t v = q[j][i];
            double wt;
            if (j < before) {
                wt = w[j][i];
            } else {
                wt = range[p - v] * spatial[j];
                if (j >= before + row) w[j][i] = wt;
            }
            sum += v * wt;
            total += wt;
        }
        values[i] = MeanOne(sum, total, p, top);
    }
}

}  // namespace Rastergem
