// AVX2 form of the perspective warp's 8-bit nearest and bilinear samples. A
// bilinear group of four pixels wholly inside has one channel's four pixels in
// the lanes of a register of doubles; a lone pixel has its three or four
// channels there, its weights broadcast. Each lane performs the
// multiplications and additions of the portable row in the same order, so
// both give the same bytes; the group of four tries a float sum first and
// keeps it only where its error cannot change the truncation. Compiled with
// -mavx2 and without fused multiply-adds; reached only through the feature
// word.
#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "geometry/bicubic_calc.h"
#include "geometry/polywarp_simd.h"

namespace Rastergem {
namespace polywarp {

namespace {
inline __m256d Tap(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(v))));
}

// One pixel from its taps' row offsets and its weights (each broadcast).
template <uint32_t ch>
inline void Blend(const uint8_t* r0, const uint8_t* r1, uint64_t o0, uint64_t o1, __m256d aa, __m256d b, __m256d c,
                  __m256d dd, uint8_t* d)
{
    const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0);
    const __m256d s00 = Tap(r0 + o0), s01 = Tap(r0 + o1), s10 = Tap(r1 + o0), s11 = Tap(r1 + o1);
    __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(s10, dd), aa), _mm256_mul_pd(_mm256_mul_pd(s00, c), aa));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(s01, c), b));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(s11, dd), b));
    // The portable store: above 0 else 0, below 255 else 255, truncated.
    v = _mm256_min_pd(_mm256_max_pd(v, zero), top);
    const __m128i q = _mm256_cvttpd_epi32(v);
    const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q)));
    std::memcpy(d, &bytes, ch);
}

// Blend's sum and store for taps already loaded; `spill` lets a three-channel
// pixel store four bytes when the next pixel is written after it.
template <uint32_t ch>
inline void BlendTaps(__m256d s00, __m256d s01, __m256d s10, __m256d s11, __m256d aa, __m256d b, __m256d c,
                      __m256d dd, uint8_t* d, bool spill)
{
    const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0);
    __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(s10, dd), aa), _mm256_mul_pd(_mm256_mul_pd(s00, c), aa));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(s01, c), b));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(s11, dd), b));
    v = _mm256_min_pd(_mm256_max_pd(v, zero), top);
    const __m128i q = _mm256_cvttpd_epi32(v);
    const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q)));
    if (ch == 4 || spill) std::memcpy(d, &bytes, 4);
    else std::memcpy(d, &bytes, ch);
}

// The four bytes at offset o[j] in lane j.
inline __m128i Gather4(const uint8_t* p, const uint64_t o[4])
{
    uint32_t v[4];
    for (int j = 0; j < 4; ++j) std::memcpy(v + j, p + o[j], 4);
    return _mm_setr_epi32(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}

// The taps at o[j] and o[j] + ch of four pixels from one 8-byte load each, as
// Gather4 of p and of p + ch would give them: four bytes in lane j.
template <uint32_t ch>
inline void Pairs4(const uint8_t* p, const uint64_t o[4], __m128i& left, __m128i& right)
{
    const auto two = [&](int j) {
        const __m128d lo = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + o[j])));
        return _mm_castpd_si128(_mm_loadh_pd(lo, reinterpret_cast<const double*>(p + o[j + 1])));
    };
    const __m128i a = two(0), b = two(2);
    left = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    if (ch == 4) {
        right = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
    } else {
        const __m128 ra = _mm_castsi128_ps(_mm_srli_epi64(a, 8 * ch)), rb = _mm_castsi128_ps(_mm_srli_epi64(b, 8 * ch));
        right = _mm_castps_si128(_mm_shuffle_ps(ra, rb, _MM_SHUFFLE(2, 0, 2, 0)));
    }
}

// Blend's sum for taps already loaded, truncated to 32 bits: the terms are
// bytes times weights in [0, 1] whose column and row pairs each sum to 1, so
// the sum lies in [0, 256) and the portable clamp changes nothing.
inline __m128i SumTaps(__m256d s00, __m256d s01, __m256d s10, __m256d s11, __m256d aa, __m256d b, __m256d c, __m256d dd)
{
    __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(s10, dd), aa), _mm256_mul_pd(_mm256_mul_pd(s00, c), aa));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(s01, c), b));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(s11, dd), b));
    return _mm256_cvttpd_epi32(v);
}

// Byte 4j of each pixel's four to 32 bits in lane j (a channel's index added).
inline __m128i Spread(uint32_t k)
{
    return _mm_add_epi8(_mm_setr_epi8(0, -128, -128, -128, 4, -128, -128, -128, 8, -128, -128, -128, 12, -128, -128,
                                      -128),
                        _mm_set1_epi8(char(k)));
}

// SumTaps' truncations of ch channels' four pixels, from sums in floats, or
// false where they may differ. The weights come from the fractions fx, fy
// rounded to floats: 1 - fx and 1 - fy rounded again stand for aa and c, fx
// and fy for b and dd (each within 2^-24 + 2^-53 of the double), and their
// products, rounded, lie within about 2^-24 (u + v) + 2^-25 uv of the doubles'
// products uv; over the four weights that is about 2^-22 + 2^-25, so under
// 7e-5 on the sum of taps below 256. The float sum's own four roundings add
// at most 6.1e-5 and the double sum lies within 2^-40 of the exact one, so
// where the float sum less and plus 2^-12 (2.4e-4, each rounded by at most
// 2^-17) truncate alike, that is the double sum's truncation too.
inline bool FloatSums(__m128i t00, __m128i t01, __m128i t10, __m128i t11, __m128 fx, __m128 fy, uint32_t ch,
                      __m128i q[4])
{
    const __m128 one = _mm_set1_ps(1.0f), aa = _mm_sub_ps(one, fx), c = _mm_sub_ps(one, fy);
    const __m128 w00 = _mm_mul_ps(c, aa), w10 = _mm_mul_ps(fy, aa);
    const __m128 w01 = _mm_mul_ps(c, fx), w11 = _mm_mul_ps(fy, fx);
    const __m128 margin = _mm_set1_ps(1.0f / 4096);
    __m128i apart = _mm_setzero_si128();
    for (uint32_t k = 0; k < ch; ++k) {
        const __m128i sel = Spread(k);
        __m128 v = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(t10, sel)), w10),
                              _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(t00, sel)), w00));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(t01, sel)), w01));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(t11, sel)), w11));
        q[k] = _mm_cvttps_epi32(_mm_add_ps(v, margin));
        apart = _mm_or_si128(apart, _mm_xor_si128(q[k], _mm_cvttps_epi32(_mm_sub_ps(v, margin))));
    }
    return _mm_testz_si128(apart, apart);
}

template <uint32_t ch>
uint32_t BilinearRow(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, const double* sxr, const double* syr,
                     uint8_t* d, uint32_t n, uint32_t* rest)
{
    static_assert(ch == 3 || ch == 4, "a spare byte is the next pixel's first");
    const int64_t iw = w, ih = h;
    const double W = w, H = h;
    // Bytes readable from the source's start: four are read at every tap.
    const uint64_t readable = uint64_t(h - 1) * ss + uint64_t(w) * ch;
    const __m256d one = _mm256_set1_pd(1.0);
    uint32_t left = 0, i = 0, doubles = 0;
    // Four positions at a time while every whole coordinate fits 32 bits: the
    // floors, fractions and weights of Bilinear's per-pixel form, lane by lane.
    if (w < 0x7FFFFFFFu && h < 0x7FFFFFFFu) {
        const __m256d vw = _mm256_set1_pd(W), vh = _mm256_set1_pd(H), zero = _mm256_setzero_pd();
        const __m256d vlast = _mm256_set1_pd(H - 1);
        alignas(32) double wa[4], wb[4], wc[4], wd[4];
        alignas(16) int32_t x0s[4], y0s[4], x1s[4], y1s[4];
        for (; i + 4 <= n; i += 4) {
            const __m256d sx = _mm256_loadu_pd(sxr + i), sy = _mm256_loadu_pd(syr + i);
            const __m256d fx0 = _mm256_floor_pd(sx), fy0 = _mm256_floor_pd(sy);
            // s + 1 before its truncation: for s >= 0 it is below a whole size
            // exactly when its truncation is, and the conversions truncate.
            const __m256d x1 = _mm256_add_pd(sx, one), y1 = _mm256_add_pd(sy, one);
            // s < size follows from s + 1 < size (rounding is monotone).
            const __m256d in =
                _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(sx, zero, _CMP_GE_OQ), _mm256_cmp_pd(sy, zero, _CMP_GE_OQ)),
                              _mm256_and_pd(_mm256_cmp_pd(x1, vw, _CMP_LT_OQ), _mm256_cmp_pd(y1, vh, _CMP_LT_OQ)));
            const int mask = _mm256_movemask_pd(in);
            const __m256d fx = _mm256_sub_pd(sx, fx0), fy = _mm256_sub_pd(sy, fy0);
            // Bilinear's weights in doubles, for the paths that sum in doubles.
            const auto exact = [&](__m256d& aa, __m256d& b, __m256d& c, __m256d& dd) {
                aa = _mm256_sub_pd(one, fx), c = _mm256_sub_pd(one, fy);
                b = _mm256_sub_pd(one, aa), dd = _mm256_sub_pd(one, c);
            };
            // Lone pixels take their weights from memory, broadcast.
            auto spill = [&] {
                __m256d aa, b, c, dd;
                exact(aa, b, c, dd);
                _mm256_store_pd(wa, aa);
                _mm256_store_pd(wb, b);
                _mm256_store_pd(wc, c);
                _mm256_store_pd(wd, dd);
            };
            // Lanes outside are never read: their conversions may overflow.
            const __m128i x0i = _mm256_cvttpd_epi32(_mm256_and_pd(fx0, in));
            const __m128i y0i = _mm256_cvttpd_epi32(_mm256_and_pd(fy0, in));
            const __m128i y1i = _mm256_cvttpd_epi32(_mm256_and_pd(y1, in));
            // Neighbouring columns (x1 = x0 + 1, as almost always): the taps come
            // as two pairs from the two rows' offsets, taken in 64 bits.
            // x0 + 1 <= sx + 1 always, so the truncation is x0 + 1 below x0 + 2.
            const int pairs =
                mask & _mm256_movemask_pd(_mm256_cmp_pd(x1, _mm256_add_pd(fx0, _mm256_set1_pd(2.0)), _CMP_LT_OQ));
            if (pairs == 0xF) {
                // The offsets in general registers: moving 64-bit lanes out of
                // vectors costs more than the multiplies.
                _mm_store_si128(reinterpret_cast<__m128i*>(x0s), x0i);
                _mm_store_si128(reinterpret_cast<__m128i*>(y0s), y0i);
                _mm_store_si128(reinterpret_cast<__m128i*>(y1s), y1i);
                uint64_t a0[4], a1[4];
                for (int j = 0; j < 4; ++j) {
                    const uint64_t col = uint64_t(uint32_t(x0s[j])) * ch;
                    a0[j] = uint64_t(uint32_t(y0s[j])) * ss + col;
                    a1[j] = uint64_t(uint32_t(y1s[j])) * ss + col;
                }
                // Eight bytes are read at each pixel's tap pair of the group
                // (a1 + 8 <= readable), four at each lone tap (a1 + ch + 4);
                // both hold on every lower tap row but the source's last.
                int ok = _mm256_movemask_pd(_mm256_cmp_pd(y1, vlast, _CMP_LT_OQ)), pairsOk = ok;
                if (ok != 0xF) {
                    ok = pairsOk = 0;
                    for (int j = 0; j < 4; ++j) {
                        ok |= int(a1[j] + ch + 4 <= readable) << j;
                        pairsOk |= int(a1[j] + 8 <= readable) << j;
                    }
                }
                if (pairsOk == 0xF) {
                    // All four, a channel's four pixels in the lanes: the sums of
                    // SumTaps lane by lane (or FloatSums' where they are sure),
                    // without the fourth lane a pixel of three channels leaves
                    // idle or the weights' broadcasts.
                    __m128i t00, t01, t10, t11;
                    Pairs4<ch>(src, a0, t00, t01);
                    Pairs4<ch>(src, a1, t10, t11);
                    // After a group the doubles had to decide, the next few go
                    // straight to them: on flat runs the floats would fail again.
                    __m128i q[4];
                    bool sure = false;
                    if (doubles) --doubles;
                    else if (!(sure = FloatSums(t00, t01, t10, t11, _mm256_cvtpd_ps(fx), _mm256_cvtpd_ps(fy), ch, q)))
                        doubles = 16;
                    if (!sure) {
                        __m256d aa, b, c, dd;
                        exact(aa, b, c, dd);
                        for (uint32_t k = 0; k < ch; ++k) {
                            const __m128i sel = Spread(k);
                            q[k] = SumTaps(_mm256_cvtepi32_pd(_mm_shuffle_epi8(t00, sel)),
                                           _mm256_cvtepi32_pd(_mm_shuffle_epi8(t01, sel)),
                                           _mm256_cvtepi32_pd(_mm_shuffle_epi8(t10, sel)),
                                           _mm256_cvtepi32_pd(_mm_shuffle_epi8(t11, sel)), aa, b, c, dd);
                        }
                    }
                    // Channel k of pixel j is byte 4k + j here.
                    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(q[0], q[1]),
                                                           _mm_packus_epi32(q[2], ch == 4 ? q[3] : q[2]));
                    uint8_t* o = d + uint64_t(i) * ch;
                    if (ch == 4) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                                         _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10,
                                                                               14, 3, 7, 11, 15)));
                    } else {
                        // The four pixels' 12 bytes together: 8 and then 4.
                        const __m128i packed = _mm_shuffle_epi8(
                            bytes, _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1));
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), packed);
                        const uint32_t last = uint32_t(_mm_extract_epi32(packed, 2));
                        std::memcpy(o + 8, &last, 4);
                    }
                    continue;
                }
                spill();
                for (int j = 0; j < 4; ++j) {
                    if (!((ok >> j) & 1)) {
                        rest[left++] = i + j;
                        continue;
                    }
                    const uint8_t *p0 = src + a0[j], *p1 = src + a1[j];
                    BlendTaps<ch>(Tap(p0), Tap(p0 + ch), Tap(p1), Tap(p1 + ch), _mm256_broadcast_sd(wa + j),
                                  _mm256_broadcast_sd(wb + j),
                                  _mm256_broadcast_sd(wc + j), _mm256_broadcast_sd(wd + j), d + uint64_t(i + j) * ch,
                                  j < 3 && ((ok >> (j + 1)) & 1));
                }
                continue;
            }
            spill();
            _mm_store_si128(reinterpret_cast<__m128i*>(x0s), x0i);
            _mm_store_si128(reinterpret_cast<__m128i*>(y0s), y0i);
            _mm_store_si128(reinterpret_cast<__m128i*>(x1s), _mm256_cvttpd_epi32(_mm256_and_pd(x1, in)));
            _mm_store_si128(reinterpret_cast<__m128i*>(y1s), y1i);
            for (int j = 0; j < 4; ++j) {
                const uint64_t o0 = uint64_t(uint32_t(x0s[j])) * ch, o1 = uint64_t(uint32_t(x1s[j])) * ch;
                const uint64_t row1 = uint64_t(uint32_t(y1s[j])) * ss;
                if (!((mask >> j) & 1) || row1 + o1 + 4 > readable) {
                    rest[left++] = i + j;
                    continue;
                }
                Blend<ch>(src + uint64_t(uint32_t(y0s[j])) * ss, src + row1, o0, o1, _mm256_broadcast_sd(wa + j),
                          _mm256_broadcast_sd(wb + j), _mm256_broadcast_sd(wc + j), _mm256_broadcast_sd(wd + j),
                          d + uint64_t(i + j) * ch);
            }
        }
    }
    for (; i < n; ++i) {
        const double sx = sxr[i], sy = syr[i];
        if (sx >= 0 && sy >= 0 && sx < W && sy < H) {
            const double fx0 = std::floor(sx), fy0 = std::floor(sy);
            const int64_t x0 = int64_t(fx0), y0 = int64_t(fy0);
            const int64_t x1 = int64_t(sx + 1), y1 = int64_t(sy + 1);
            if (x1 < iw && y1 < ih && uint64_t(y1) * ss + uint64_t(x1) * ch + 4 <= readable) {
                const __m256d aa = _mm256_set1_pd(1 - (sx - fx0)), c = _mm256_set1_pd(1 - (sy - fy0));
                Blend<ch>(src + uint64_t(y0) * ss, src + uint64_t(y1) * ss, uint64_t(x0) * ch, uint64_t(x1) * ch, aa,
                          _mm256_sub_pd(one, aa), c, _mm256_sub_pd(one, c), d + uint64_t(i) * ch);
                continue;
            }
        }
        rest[left++] = i;
    }
    return left;
}
// The cubic sampler's SSE block sum, for every channel of a pixel at once:
// each lane forms row sums as (t0 + t1) + (t2 + t3), weighs them by the row
// weights and adds (v0 + v1) + (v2 + v3), as the horizontal adds do. The taps'
// rows and columns and the weights are found for four positions together
// first, so that each pixel's sum starts from loads whose addresses are ready.
template <uint32_t ch>
uint32_t BicubicRow(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, const double* sxr, const double* syr,
                    uint8_t* d, uint32_t n, uint32_t* rest)
{
    uint32_t left = 0;
    // Whole coordinates held in 32 bits.
    if (w >= 0x7FFFFFFFu || h >= 0x7FFFFFFFu) {
        for (uint32_t i = 0; i < n; ++i) rest[left++] = i;
        return left;
    }
    const uint64_t readable = uint64_t(h - 1) * ss + uint64_t(w) * ch;
    const __m256d lo = _mm256_set1_pd(1.0), hiX = _mm256_set1_pd(double(w) - 2), hiY = _mm256_set1_pd(double(h) - 2);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.f);
    alignas(32) double px[4], py[4];
    alignas(16) int32_t col[4][4], row[4][4];
    alignas(16) float wx[4][4], wy[4][4];
    // CubicWeights of four fractions, lane by lane, as floats.
    auto weights = [&](__m256d t, float out[4][4]) {
        const __m256d t2 = _mm256_mul_pd(t, t), tm1 = _mm256_sub_pd(t, one);
        const __m256d w0 = _mm256_mul_pd(_mm256_mul_pd(tm1, t), _mm256_sub_pd(one, t));
        const __m256d w1 = _mm256_add_pd(_mm256_sub_pd(one, _mm256_mul_pd(_mm256_add_pd(t, t), t)), _mm256_mul_pd(t2, t));
        const __m256d w2 = _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(t, one), t2), t);
        const __m256d w3 = _mm256_mul_pd(t2, tm1);
        _mm_store_ps(out[0], _mm256_cvtpd_ps(w0));
        _mm_store_ps(out[1], _mm256_cvtpd_ps(w1));
        _mm_store_ps(out[2], _mm256_cvtpd_ps(w2));
        _mm_store_ps(out[3], _mm256_cvtpd_ps(w3));
    };
    // The sampler's fraction of a position of at least 1: its float less
    // the float's truncation.
    auto fraction = [](__m256d s) {
        const __m128 f = _mm256_cvtpd_ps(s);
        return _mm256_cvtps_pd(_mm_sub_ps(f, _mm_round_ps(f, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
    };
    for (uint32_t i = 0; i < n; i += 4) {
        const uint32_t count = n - i < 4 ? n - i : 4;
        __m256d sx, sy;
        if (count == 4) {
            sx = _mm256_loadu_pd(sxr + i), sy = _mm256_loadu_pd(syr + i);
        } else {
            // The last few: lanes beyond the row are NaN and fail every test.
            for (uint32_t j = 0; j < 4; ++j) px[j] = j < count ? sxr[i + j] : NAN, py[j] = j < count ? syr[i + j] : NAN;
            sx = _mm256_load_pd(px), sy = _mm256_load_pd(py);
        }
        // Every tap inside the source: 1 <= s < size - 2 on both axes.
        const __m256d in = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(sx, lo, _CMP_GE_OQ), _mm256_cmp_pd(sx, hiX, _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(sy, lo, _CMP_GE_OQ), _mm256_cmp_pd(sy, hiY, _CMP_LT_OQ)));
        const int mask = _mm256_movemask_pd(in);
        if (mask != 0) {
            // Tap k at (s + k) - 1, truncated; lanes outside are never read.
            for (int k = 0; k < 4; ++k) {
                const __m256d kk = _mm256_set1_pd(double(k));
                _mm_store_si128(reinterpret_cast<__m128i*>(col[k]),
                                _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_sub_pd(_mm256_add_pd(sx, kk), one), in)));
                _mm_store_si128(reinterpret_cast<__m128i*>(row[k]),
                                _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_sub_pd(_mm256_add_pd(sy, kk), one), in)));
            }
            weights(fraction(_mm256_and_pd(sx, in)), wx);
            weights(fraction(_mm256_and_pd(sy, in)), wy);
        }
        for (uint32_t j = 0; j < count; ++j) {
            if (!((mask >> j) & 1) || uint64_t(uint32_t(row[3][j])) * ss + uint64_t(uint32_t(col[3][j])) * ch + 4 > readable) {
                rest[left++] = i + j;
                continue;
            }
            __m128 acc[4];
            for (int k = 0; k < 4; ++k) {
                const uint8_t* r = src + uint64_t(uint32_t(row[k][j])) * ss;
                __m128 t[4];
                for (int l = 0; l < 4; ++l) {
                    uint32_t v;
                    std::memcpy(&v, r + uint64_t(uint32_t(col[l][j])) * ch, 4);
                    t[l] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(v)))),
                                      _mm_broadcast_ss(&wx[l][j]));
                }
                const __m128 sum = _mm_add_ps(_mm_add_ps(t[0], t[1]), _mm_add_ps(t[2], t[3]));
                acc[k] = _mm_mul_ps(sum, _mm_broadcast_ss(&wy[k][j]));
            }
            __m128 v = _mm_add_ps(_mm_add_ps(acc[0], acc[1]), _mm_add_ps(acc[2], acc[3]));
            // nearbyint, then 0 unless above 0, 255 from 255 on.
            v = _mm_min_ps(_mm_max_ps(_mm_round_ps(v, _MM_FROUND_CUR_DIRECTION), zero), top);
            const __m128i q = _mm_cvttps_epi32(v);
            const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q)));
            std::memcpy(d + uint64_t(i + j) * ch, &bytes, ch);
        }
    }
    return left;
}
}  // namespace

// Nearest samples, four positions at a time: the portable row's tests and
// truncations lane by lane, and four pixels inside copied together.
template <uint32_t ch>
void NearestRow(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, const double* sxr, const double* syr,
                uint8_t* d, uint32_t n)
{
    const double W = w, H = h;
    // Bytes readable from the source's start: a three-channel pixel is read as four.
    const uint64_t readable = uint64_t(h - 1) * ss + uint64_t(w) * ch;
    uint32_t i = 0;
    if (w < 0x7FFFFFFFu && h < 0x7FFFFFFFu) {
        const __m256d vw = _mm256_set1_pd(W), vh = _mm256_set1_pd(H), low = _mm256_set1_pd(-1.0);
        const __m256i vss = _mm256_set1_epi64x(int64_t(ss)), vch = _mm256_set1_epi64x(ch);
        const __m256i last = _mm256_set1_epi64x(int64_t(readable) - 4);
        for (; i + 4 <= n; i += 4) {
            const __m256d sx = _mm256_loadu_pd(sxr + i), sy = _mm256_loadu_pd(syr + i);
            const __m256d in = _mm256_and_pd(
                _mm256_and_pd(_mm256_cmp_pd(sx, low, _CMP_GT_OQ), _mm256_cmp_pd(sx, vw, _CMP_LT_OQ)),
                _mm256_and_pd(_mm256_cmp_pd(sy, low, _CMP_GT_OQ), _mm256_cmp_pd(sy, vh, _CMP_LT_OQ)));
            const int mask = _mm256_movemask_pd(in);
            if (mask == 0) continue;
            // Lanes outside are never read: their conversions may overflow.
            const __m256i xi = _mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(_mm256_and_pd(sx, in)));
            const __m256i yi = _mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(_mm256_and_pd(sy, in)));
            const __m256i off = _mm256_add_epi64(_mm256_mul_epu32(yi, vss), _mm256_mul_epu32(xi, vch));
            alignas(32) uint64_t o[4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(o), off);
            uint8_t* out = d + uint64_t(i) * ch;
            // Four bytes at every offset readable (compared signed: offsets stay far below 2^63).
            const bool wide = mask == 0xF && (ch == 4 || _mm256_movemask_pd(_mm256_castsi256_pd(
                                                               _mm256_cmpgt_epi64(off, last))) == 0);
            if (wide) {
                const __m128i px = Gather4(src, o);
                if (ch == 4) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), px);
                } else {
                    const __m128i packed =
                        _mm_shuffle_epi8(px, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
                    const uint32_t tail = uint32_t(_mm_extract_epi32(packed, 2));
                    std::memcpy(out + 8, &tail, 4);
                }
                continue;
            }
            for (int j = 0; j < 4; ++j)
                if ((mask >> j) & 1) std::memcpy(out + j * ch, src + o[j], ch);
        }
    }
    for (; i < n; ++i) {
        const double sx = sxr[i], sy = syr[i];
        if (!(sx > -1 && sx < W && sy > -1 && sy < H)) continue;
        std::memcpy(d + uint64_t(i) * ch, src + uint64_t(int64_t(sy)) * ss + uint64_t(int64_t(sx)) * ch, ch);
    }
}

uint32_t BilinearRowU8AVX2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint32_t ch, const double* sxr,
                           const double* syr, uint8_t* d, uint32_t n, uint32_t* rest)
{
    return ch == 3 ? BilinearRow<3>(src, w, h, ss, sxr, syr, d, n, rest)
                   : BilinearRow<4>(src, w, h, ss, sxr, syr, d, n, rest);
}

void NearestRowU8AVX2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint32_t ch, const double* sxr,
                      const double* syr, uint8_t* d, uint32_t n)
{
    if (ch == 3) NearestRow<3>(src, w, h, ss, sxr, syr, d, n);
    else NearestRow<4>(src, w, h, ss, sxr, syr, d, n);
}

}  // namespace polywarp
}  // namespace Rastergem

namespace Rastergem {
namespace polywarp {
uint32_t BicubicRowU8AVX2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint32_t ch, const double* sxr,
                          const double* syr, uint8_t* d, uint32_t n, uint32_t* rest)
{
    return ch == 3 ? BicubicRow<3>(src, w, h, ss, sxr, syr, d, n, rest)
                   : BicubicRow<4>(src, w, h, ss, sxr, syr, d, n, rest);
}
}  // namespace polywarp
}  // namespace Rastergem

namespace Rastergem {
namespace polywarp {
void MapRowAVX2(const double m[9], uint32_t left, uint32_t n, uint32_t y, double* sx, double* sy)
{
    const double yd = y, y3 = yd * m[3], y4 = yd * m[4], y5 = yd * m[5];
    const __m256d m0 = _mm256_set1_pd(m[0]), m1 = _mm256_set1_pd(m[1]), m2 = _mm256_set1_pd(m[2]);
    const __m256d m6 = _mm256_set1_pd(m[6]), m7 = _mm256_set1_pd(m[7]), m8 = _mm256_set1_pd(m[8]);
    const __m256d v3 = _mm256_set1_pd(y3), v4 = _mm256_set1_pd(y4), v5 = _mm256_set1_pd(y5);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), minus = _mm256_set1_pd(-1.0);
    const __m256d four = _mm256_set1_pd(4.0);
    __m256d x = _mm256_add_pd(_mm256_set1_pd(double(left)), _mm256_set_pd(3, 2, 1, 0));
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4, x = _mm256_add_pd(x, four)) {
        const __m256d X = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, m0), v3), m6);
        const __m256d Y = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, m1), v4), m7);
        const __m256d W = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, m2), v5), m8);
        const __m256d z = _mm256_cmp_pd(W, zero, _CMP_EQ_OQ);
        const __m256d Wd = _mm256_blendv_pd(W, one, z);
        _mm256_storeu_pd(sx + i, _mm256_blendv_pd(_mm256_div_pd(X, Wd), X, z));
        _mm256_storeu_pd(sy + i, _mm256_blendv_pd(_mm256_div_pd(Y, Wd), minus, z));
    }
    for (; i < n; ++i) {
        const double xd = double(left + i);
        const double X = xd * m[0] + y3 + m[6];
        const double Y = xd * m[1] + y4 + m[7];
        const double W = xd * m[2] + y5 + m[8];
        const bool z = W == 0;
        const double qx = X / (z ? 1.0 : W), qy = Y / (z ? 1.0 : W);
        sx[i] = z ? X : qx;
        sy[i] = z ? -1.0 : qy;
    }
}
}  // namespace polywarp
}  // namespace Rastergem
