// AVX2 form of the 8-bit bilinear resize, sample by sample: each source row
// is first spread out to the output's samples (its left and right taps, by
// byte shuffles where a group of 16 taps lies within 16 source bytes), then
// every output row is four such rows times the weights, four samples to a
// register of doubles. The multiplications and additions are those of the
// portable row, in the same order, so both give the same bytes. Compiled
// with -mavx2 and without fused multiply-adds; reached only through the
// feature word. The blended rows at the end reach the same bytes in floats.
#include <immintrin.h>

#include <algorithm>

#include "geometry/resize_bilinear_spread.h"

namespace Rastergem {
namespace geo {

namespace {
inline void StoreDoubles16(double* d, __m128i bytes)
{
    _mm256_storeu_pd(d, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bytes)));
    _mm256_storeu_pd(d + 4, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 4))));
    _mm256_storeu_pd(d + 8, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 8))));
    _mm256_storeu_pd(d + 12, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 12))));
}
}  // namespace

void ExpandBilinearRowAVX2(const uint8_t* row, const BilinearSampleTable& t, uint32_t s0, uint32_t s1, double* l,
                           double* r)
{
    SpreadBilinearRow(row, t, s0, s1, l, r, StoreDoubles16);
}

namespace {
inline __m256d Samples4(const double* p) { return _mm256_loadu_pd(p); }

// Four output samples as truncated 32-bit integers. The taps are bytes and
// the weights lie in [0, 1], so the sum stays within [0, 256): truncation
// alone is the portable clamp-and-truncate.
inline __m128i Four(const double* ul, const double* ur, const double* ll, const double* lr, const double* fx,
                    const double* gx, __m256d fy, __m256d gy)
{
    const __m256d f = _mm256_loadu_pd(fx), g = _mm256_loadu_pd(gx);
    const __m256d w01 = _mm256_mul_pd(f, gy), w00 = _mm256_mul_pd(g, gy);
    const __m256d w11 = _mm256_mul_pd(f, fy), w10 = _mm256_mul_pd(g, fy);
    __m256d v = _mm256_add_pd(_mm256_mul_pd(Samples4(ur), w01), _mm256_mul_pd(Samples4(ul), w00));
    v = _mm256_add_pd(v, _mm256_mul_pd(Samples4(lr), w11));
    v = _mm256_add_pd(v, _mm256_mul_pd(Samples4(ll), w10));
    return _mm256_cvttpd_epi32(v);
}
}  // namespace

void BilinearSamplesAVX2(const double* ul, const double* ur, const double* ll, const double* lr,
                         const BilinearSampleTable& t, double fy, uint32_t s0, uint32_t s1, uint8_t* o)
{
    const double gy = 1 - fy;
    const __m256d vfy = _mm256_set1_pd(fy), vgy = _mm256_set1_pd(gy);
    const double* fx = t.fx.get() + s0;
    const double* gx = t.gx.get() + s0;
    o += s0;
    const uint32_t n = s1 - s0, vecEnd = n & ~15u;
    uint32_t s = 0;
    for (; s < vecEnd; s += 16) {
        const __m128i a = Four(ul + s, ur + s, ll + s, lr + s, fx + s, gx + s, vfy, vgy);
        const __m128i b = Four(ul + s + 4, ur + s + 4, ll + s + 4, lr + s + 4, fx + s + 4, gx + s + 4, vfy, vgy);
        const __m128i c = Four(ul + s + 8, ur + s + 8, ll + s + 8, lr + s + 8, fx + s + 8, gx + s + 8, vfy, vgy);
        const __m128i d = Four(ul + s + 12, ur + s + 12, ll + s + 12, lr + s + 12, fx + s + 12, gx + s + 12, vfy, vgy);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + s), bytes);
    }
    for (; s < n; ++s) {
        const double w01 = fx[s] * gy, w00 = gx[s] * gy, w11 = fx[s] * fy, w10 = gx[s] * fy;
        const double v = ((ur[s] * w01 + ul[s] * w00) + lr[s] * w11) + ll[s] * w10;
        o[s] = StoreTruncClamp<uint8_t>(v);
    }
}

namespace {
// Eight taps' bytes (the low ones of v) as floats.
inline __m256 Floats8(__m128i v) { return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v)); }
}  // namespace

// The spread of SpreadBilinearRow, blended as it goes: 16 samples a group.
void BlendBilinearRowAVX2(const uint8_t* row, const BilinearSampleTable& t, uint32_t s0, uint32_t s1, float* blend)
{
    const uint32_t* base = t.base.get();
    const uint8_t* mask = t.mask.get();
    const uint32_t* ls = t.left.get();
    const uint32_t* rs = t.right.get();
    const float* fx = t.fxf.get();
    const float* gx = t.gxf.get();
    blend -= s0;
    uint32_t s = s0;
    // The groups wholly within [s0, s1), the bound held in a register (the
    // stores to blend could otherwise alias the table).
    const uint32_t gEnd = std::min(t.groups, s1 / 16);
    for (uint32_t g = s0 / 16; g < gEnd; ++g, s += 16) {
        if (base[2 * g] == kGatherGroup) {
            for (uint32_t k = s; k < s + 16; ++k) blend[k] = float(row[ls[k]]) * gx[k] + float(row[rs[k]]) * fx[k];
            continue;
        }
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[2 * g]));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[2 * g + 1]));
        const __m128i l = _mm_shuffle_epi8(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + size_t(g) * 32)));
        const __m128i r =
            _mm_shuffle_epi8(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + size_t(g) * 32 + 16)));
        _mm256_storeu_ps(blend + s, _mm256_add_ps(_mm256_mul_ps(Floats8(l), _mm256_loadu_ps(gx + s)),
                                                  _mm256_mul_ps(Floats8(r), _mm256_loadu_ps(fx + s))));
        _mm256_storeu_ps(blend + s + 8,
                         _mm256_add_ps(_mm256_mul_ps(Floats8(_mm_srli_si128(l, 8)), _mm256_loadu_ps(gx + s + 8)),
                                       _mm256_mul_ps(Floats8(_mm_srli_si128(r, 8)), _mm256_loadu_ps(fx + s + 8))));
    }
    for (; s < s1; ++s) blend[s] = float(row[ls[s]]) * gx[s] + float(row[rs[s]]) * fx[s];
}

// Why the float bytes are the doubles' bytes. With the real weights of the
// doubles, the sum R = (ul gx + ur fx) gy + (ll gx + lr fx) fy has nonnegative
// terms and is at most 255 (1 + 2^-52). The doubles' sum is within 5 roundings
// of R, under 2^-42. The float sum takes six roundings on every path from a tap
// to the sum (gx or fx, gy or fy rounded, two products, two additions), so it
// is within ((1 + 2^-24)^6 - 1) R < 9.2e-5 of R. Its value less and plus 2^-13
// (1.22e-4, each rounded by at most 2^-17) then bracket the doubles' sum, and
// where the two truncate alike so does the doubles' sum; the sum is below 256,
// so truncating is the clamp too.
// Where fx and fy both have at most 8 binary digits, every weight, product
// and sum of either row is exact (taps of 8 bits, sums below 256 in 1/2^16
// steps fit a float's 24 bits), so both sums are R itself and an open
// sample's byte is the float sum's own truncation (not the bracket's upper
// end: R may lie a step of 2^-16 below a whole value).
uint32_t BilinearSamplesBlendedAVX2(const float* upper, const float* lower, const uint8_t* upRow, const uint8_t* loRow,
                                    const BilinearSampleTable& t, double fy, uint32_t s0, uint32_t s1, uint8_t* o,
                                    uint32_t* left)
{
    uint32_t leftCount = 0;
    const double gy = 1 - fy;
    const __m256 vfy = _mm256_set1_ps(float(fy)), vgy = _mm256_set1_ps(float(gy)), bound = _mm256_set1_ps(0x1p-13f);
    const double* fx = t.fx.get();
    const double* gx = t.gx.get();
    const uint32_t* ls = t.left.get();
    const uint32_t* rs = t.right.get();
    // The portable row's sum of one sample (index within the row).
    const auto exact = [&](uint32_t s) {
        const double w01 = fx[s] * gy, w00 = gx[s] * gy, w11 = fx[s] * fy, w10 = gx[s] * fy;
        const double v = ((double(upRow[rs[s]]) * w01 + double(upRow[ls[s]]) * w00) + double(loRow[rs[s]]) * w11) +
                         double(loRow[ls[s]]) * w10;
        o[s] = StoreTruncClamp<uint8_t>(v);
    };
    const uint16_t* few = FewBinaryDigits(fy) ? t.fewDigits.get() + s0 / 16 : nullptr;
    const uint32_t n = s1 - s0, vecEnd = n & ~15u;
    const float ffy = float(fy), fgy = float(gy);
    // A group's open samples: one by one, or the group left to the doubles;
    // those whose float sums are exact from the float sum itself.
    const auto settle = [&](uint32_t s, uint32_t openBits) {
        const uint32_t exactFloats = few ? openBits & few[s / 16] : 0, open = openBits & ~exactFloats;
        for (uint32_t m = exactFloats; m; m &= m - 1) {
            const uint32_t k = s + uint32_t(__builtin_ctz(m));
            o[s0 + k] = uint8_t(int32_t(upper[k] * fgy + lower[k] * ffy));
        }
        if (!open) return;
        if (__builtin_popcount(open) <= 2) {
            for (uint32_t m = open; m; m &= m - 1) exact(s0 + s + uint32_t(__builtin_ctz(m)));
        } else {
            // Many open (flat areas, whose sums fall on whole values): left to the double rows.
            left[leftCount++] = s;
        }
    };
    const auto sums = [&](uint32_t s) {
        return _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(upper + s), vgy), _mm256_mul_ps(_mm256_loadu_ps(lower + s), vfy));
    };
    // Two groups a step: one store of 32 bytes, and the open test on all four
    // registers at once (the bounds truncate alike in almost every sample).
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    uint32_t s = 0;
    for (; s + 32 <= vecEnd; s += 32) {
        const __m256 a0 = sums(s), a1 = sums(s + 8), a2 = sums(s + 16), a3 = sums(s + 24);
        const __m256i l0 = _mm256_cvttps_epi32(_mm256_sub_ps(a0, bound)), h0 = _mm256_cvttps_epi32(_mm256_add_ps(a0, bound));
        const __m256i l1 = _mm256_cvttps_epi32(_mm256_sub_ps(a1, bound)), h1 = _mm256_cvttps_epi32(_mm256_add_ps(a1, bound));
        const __m256i l2 = _mm256_cvttps_epi32(_mm256_sub_ps(a2, bound)), h2 = _mm256_cvttps_epi32(_mm256_add_ps(a2, bound));
        const __m256i l3 = _mm256_cvttps_epi32(_mm256_sub_ps(a3, bound)), h3 = _mm256_cvttps_epi32(_mm256_add_ps(a3, bound));
        // Per 128-bit half the four registers' words of 4 samples in turn; put in order by 32-bit blocks.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(h0, h1), _mm256_packs_epi32(h2, h3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + s0 + s), _mm256_permutevar8x32_epi32(bytes, order));
        const __m256i differ = _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(l0, h0), _mm256_xor_si256(l1, h1)),
                                               _mm256_or_si256(_mm256_xor_si256(l2, h2), _mm256_xor_si256(l3, h3)));
        if (_mm256_testz_si256(differ, differ)) continue;
        const auto same = [](__m256i l, __m256i h) {
            return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(l, h))));
        };
        const uint32_t openA = ~(same(l0, h0) | same(l1, h1) << 8) & 0xFFFFu;
        const uint32_t openB = ~(same(l2, h2) | same(l3, h3) << 8) & 0xFFFFu;
        if (openA) settle(s, openA);
        if (openB) settle(s + 16, openB);
    }
    for (; s < vecEnd; s += 16) {
        const __m256 a = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(upper + s), vgy),
                                       _mm256_mul_ps(_mm256_loadu_ps(lower + s), vfy));
        const __m256 b = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(upper + s + 8), vgy),
                                       _mm256_mul_ps(_mm256_loadu_ps(lower + s + 8), vfy));
        const __m256i aLo = _mm256_cvttps_epi32(_mm256_sub_ps(a, bound)), aHi = _mm256_cvttps_epi32(_mm256_add_ps(a, bound));
        const __m256i bLo = _mm256_cvttps_epi32(_mm256_sub_ps(b, bound)), bHi = _mm256_cvttps_epi32(_mm256_add_ps(b, bound));
        // Per 128-bit half a's and b's words side by side; the 64-bit blocks in order, then bytes.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(aHi, bHi), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + s0 + s),
                         _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
        const uint32_t open =
            ~uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(aLo, aHi))) |
                      (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(bLo, bHi))) << 8)) & 0xFFFFu;
        if (open) settle(s, open);
    }
    for (uint32_t s = s0 + vecEnd; s < s1; ++s) exact(s);
    return leftCount;
}

}  // namespace geo
}  // namespace Rastergem
