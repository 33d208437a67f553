// The Gaussian engine's kernels for processors with 512-bit vectors and byte
// masks: the shared loops over vectors twice as wide, and 8-bit loads and
// stores that read and write one channel of an interleaved row sixteen
// samples at a time through byte permutes and masked moves, touching only
// that channel's bytes. The arithmetic is the baseline's, operation for
// operation: max and min take their operands in the order that gives the
// engine's comparisons, NaN included, and nothing is fused.
// The conversion intrinsics pass an undefined vector through, which GCC
// takes for an uninitialised read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "core/library.h"
#include "filters/gaussian_rows.h"

namespace Rastergem {

namespace {

// Byte j of the result takes byte j / step of the source where j % step is
// 0; the mask picks those bytes, n of them.
struct Spread {
    __m512i index;
    __mmask64 mask;
};

Spread SpreadFor(uint64_t step, uint32_t n)
{
    alignas(64) uint8_t idx[64] = {};
    __mmask64 mask = 0;
    for (uint32_t k = 0; k < n; ++k) {
        idx[k * step] = static_cast<uint8_t>(k);
        mask |= __mmask64(1) << (k * step);
    }
    return Spread{_mm512_load_si512(idx), mask};
}

// Byte k of the result takes byte k * step of the source, for k < 16.
__m512i GatherIndex(uint64_t step)
{
    alignas(64) uint8_t idx[64] = {};
    for (uint32_t k = 0; k < 16; ++k) idx[k] = static_cast<uint8_t>(k * step);
    return _mm512_load_si512(idx);
}

// (double)v + offset, then d > 0 ? d : 0 and c < top ? c : top, truncated.
inline __m256i DirectInts(const float* v, __m512d off, __m512d top)
{
    const __m512d d = _mm512_add_pd(_mm512_cvtps_pd(_mm256_loadu_ps(v)), off);
    return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(d, _mm512_setzero_pd()), top));
}

// DirectInts for the 8-bit bounds in float lanes, sixteen at a time: with
// offset 0 or 0.5 and a top of 255 the double sum, clamp and truncation give
// the clamped float's whole part, plus one where its fraction (exact in
// float below 256) is at least the offset's half.
inline __m128i DirectBytesF(const float* v, bool round)
{
    const __m512 c = _mm512_min_ps(_mm512_max_ps(_mm512_loadu_ps(v), _mm512_set1_ps(round ? -0.5f : 0.0f)),
                                   _mm512_set1_ps(round ? 254.5f : 255.0f));
    __m512i i = _mm512_cvttps_epi32(c);
    if (round) {
        const __mmask16 up = _mm512_cmp_ps_mask(_mm512_sub_ps(c, _mm512_cvtepi32_ps(i)), _mm512_set1_ps(0.5f), _CMP_GE_OQ);
        i = _mm512_mask_add_epi32(i, up, i, _mm512_set1_epi32(1));
    }
    return _mm512_cvtepi32_epi8(i);
}

void DirectStoreU8Wide(const float* v, int64_t w, double offset, double highest, uint8_t* out, uint64_t ch)
{
    int64_t x = 0;
    if (ch >= 1 && ch <= 4 && highest == 255.0 && (offset == 0.0 || offset == 0.5)) {
        const bool round = offset != 0.0;
        const Spread sp = SpreadFor(ch, 16);
        for (; x + 16 <= w; x += 16) {
            const __m128i b = DirectBytesF(v + x, round);
            uint8_t* o = out + static_cast<uint64_t>(x) * ch;
            if (ch == 1) _mm_storeu_si128(reinterpret_cast<__m128i*>(o), b);
            else _mm512_mask_storeu_epi8(o, sp.mask, _mm512_permutexvar_epi8(sp.index, _mm512_castsi128_si512(b)));
        }
    } else if (ch >= 1 && ch <= 4) {
        const __m512d off = _mm512_set1_pd(offset), top = _mm512_set1_pd(highest);
        const Spread sp = SpreadFor(ch, 16);
        for (; x + 16 <= w; x += 16) {
            const __m512i q = _mm512_inserti64x4(_mm512_castsi256_si512(DirectInts(v + x, off, top)),
                                                 DirectInts(v + x + 8, off, top), 1);
            const __m128i b = _mm512_cvtepi32_epi8(q);
            uint8_t* o = out + static_cast<uint64_t>(x) * ch;
            if (ch == 1) _mm_storeu_si128(reinterpret_cast<__m128i*>(o), b);
            else _mm512_mask_storeu_epi8(o, sp.mask, _mm512_permutexvar_epi8(sp.index, _mm512_castsi128_si512(b)));
        }
    }
    for (; x < w; ++x) {
        const double d = static_cast<double>(v[x]) + offset;
        const double c0 = d > 0.0 ? d : 0.0;
        out[static_cast<uint64_t>(x) * ch] = static_cast<uint8_t>(static_cast<int32_t>(c0 < highest ? c0 : highest));
    }
}

void DirectLoadU8Wide(const uint8_t* row, uint64_t ch, int64_t w, float* fr)
{
    int64_t x = 0;
    if (ch >= 1 && ch <= 4) {
        // Only the channel's own bytes are read, so the last block never
        // reaches past the row's last sample.
        const __mmask64 mask = SpreadFor(ch, 16).mask;
        const __m512i gather = GatherIndex(ch);
        for (; x + 16 <= w; x += 16) {
            const uint8_t* p = row + static_cast<uint64_t>(x) * ch;
            const __m512i raw = _mm512_maskz_loadu_epi8(mask, p);
            const __m128i b = _mm512_castsi512_si128(_mm512_permutexvar_epi8(gather, raw));
            _mm512_storeu_ps(fr + x, _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(b)));
        }
    }
    for (; x < w; ++x) fr[x] = static_cast<float>(row[static_cast<uint64_t>(x) * ch]);
}

void (*gDericheToU8Narrow)(const double*, uint32_t, uint8_t*, uint64_t, uint64_t, uint32_t, double, double);

// v < lo ? lo : v, then c > hi ? hi : c, NaN as 0, truncated.
inline __m256i DericheInts(const double* p, __m512d lo, __m512d hi)
{
    __m512d c = _mm512_min_pd(hi, _mm512_max_pd(lo, _mm512_loadu_pd(p)));
    c = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(c, c, _CMP_ORD_Q), c);
    return _mm512_cvttpd_epi32(c);
}

inline __m512i DericheInts16(const double* r, __m512d lo, __m512d hi)
{
    return _mm512_inserti64x4(_mm512_castsi256_si512(DericheInts(r, lo, hi)), DericheInts(r + 8, lo, hi), 1);
}

void DericheToU8Wide(const double* res, uint32_t count, uint8_t* out, uint64_t lineStride, uint64_t laneStep,
                     uint32_t nk, double lo, double hi)
{
    static_assert(kDericheLanes == 16, "one 512-bit vector of int32 per line sample");
    if (laneStep < 1 || laneStep > 4 || nk > 16) {
        gDericheToU8Narrow(res, count, out, lineStride, laneStep, nk, lo, hi);
        return;
    }
    const __m512d vlo = _mm512_set1_pd(lo), vhi = _mm512_set1_pd(hi);
    const Spread sp = SpreadFor(laneStep, nk);
    for (uint32_t i = 0; i < count; ++i) {
        const __m512i q = DericheInts16(res + static_cast<uint64_t>(i) * 16, vlo, vhi);
        const __m512i b = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(q));
        _mm512_mask_storeu_epi8(out + static_cast<uint64_t>(i) * lineStride, sp.mask,
                                _mm512_permutexvar_epi8(sp.index, b));
    }
}

// Sixteen rows of sixteen 32-bit values turned about their diagonal, one
// bit of the row and column numbers swapped per step.
inline __attribute__((always_inline)) void Transpose16(__m512i* r)
{
    struct Steps {
        __m512i lo[4], hi[4];
        Steps()
        {
            for (int j = 0; j < 4; ++j) {
                alignas(64) int32_t a[16], b[16];
                const int d = 1 << j;
                for (int c = 0; c < 16; ++c) {
                    const bool up = c & d;
                    a[c] = up ? 16 + c - d : c;
                    b[c] = up ? 16 + c : c + d;
                }
                lo[j] = _mm512_load_si512(a);
                hi[j] = _mm512_load_si512(b);
            }
        }
    };
    static const Steps steps;
    for (int j = 0; j < 4; ++j) {
        const int d = 1 << j;
        for (int a = 0; a < 16; ++a) {
            if (a & d) continue;
            const __m512i x = r[a], y = r[a + d];
            r[a] = _mm512_permutex2var_epi32(x, steps.lo[j], y);
            r[a + d] = _mm512_permutex2var_epi32(x, steps.hi[j], y);
        }
    }
}

void (*gDericheToI32Narrow)(const double*, uint32_t, int32_t*, uint64_t, uint64_t, uint32_t, double, double);

// A whole tile of the intermediate, sample i of lane k to out[i + 16 k].
void DericheToI32Wide(const double* res, uint32_t count, int32_t* out, uint64_t lineStride, uint64_t laneStep,
                      uint32_t nk, double lo, double hi)
{
    if (count != 16 || nk != 16 || lineStride != 1 || laneStep != 16) {
        gDericheToI32Narrow(res, count, out, lineStride, laneStep, nk, lo, hi);
        return;
    }
    const __m512d vlo = _mm512_set1_pd(lo), vhi = _mm512_set1_pd(hi);
    __m512i r[16];
    for (int i = 0; i < 16; ++i) r[i] = DericheInts16(res + i * 16, vlo, vhi);
    Transpose16(r);
    for (int k = 0; k < 16; ++k) _mm512_storeu_si512(out + k * 16, r[k]);
}

GaussKernels MakeWide()
{
    GaussKernels k = gauss_rows::MakeGaussKernels<gauss_rows::D8, gauss_rows::F16>();
    // The recursion's 8-bit lines across stay on 256-bit vectors: with their
    // copy into lanes (masked byte loads, a transpose of sixteen vectors a
    // block) and the recursion over them in 512-bit ones, the whole 8-bit
    // blur took a quarter longer here.
    k.dericheU8 = GaussKernelsAVX2().dericheU8;
    gDericheToU8Narrow = k.dericheToU8;
    gDericheToI32Narrow = k.dericheToI32;
    k.dericheToI32 = DericheToI32Wide;
    k.directStoreU8 = DirectStoreU8Wide;
    k.directLoadU8 = DirectLoadU8Wide;
    k.dericheToU8 = DericheToU8Wide;
    return k;
}

}  // namespace

const GaussKernels& GaussKernelsWide()
{
    static const GaussKernels table = MakeWide();
    return table;
}

}  // namespace Rastergem
