// Inner loops of the Gaussian blur engine, written once and compiled twice:
// for the baseline processor and, in gaussian_avx2.cpp, for AVX2. Every
// output sample goes through the same operations in the same order in both
// builds (no fused multiply-adds), so both give the same bytes; the vectors
// only put independent samples side by side. Everything here has internal
// linkage so that the two builds never meet at link time.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#ifdef __AVX__
#include <immintrin.h>
#endif

#include "filters/gaussian_simd.h"

namespace Rastergem {

// The 32-byte vectors never cross a call boundary of the baseline build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {
namespace gauss_rows {

typedef float F8 __attribute__((vector_size(32)));
typedef double D4 __attribute__((vector_size(32)));
typedef float F16 __attribute__((vector_size(64)));
typedef double D8 __attribute__((vector_size(64)));
typedef int32_t I8 __attribute__((vector_size(32)));

template <class V, class S>
inline V LoadV(const S* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V, class S>
inline void StoreV(S* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// The direct method's loops run over FV vectors of floats, eight or sixteen
// outputs side by side; the width changes only which outputs share a vector.
template <class FV>
void DirectTaps(const float* __restrict fr, float* __restrict o, int64_t count, const float* __restrict kw, int64_t n)
{
    // 8 (then 4) vectors of outputs held while the taps go by, each output
    // starting from zero and adding its taps in order; eight vectors keep
    // the adders busy while each sum waits for its previous tap.
    constexpr int64_t V = sizeof(FV) / sizeof(float);
    int64_t x = 0;
    for (; x + 8 * V <= count; x += 8 * V) {
        FV a[8] = {};
        const float* p = fr + x;
        for (int64_t k = 0; k < n; ++k) {
            const float wk = kw[k];
            for (int j = 0; j < 8; ++j) a[j] += LoadV<FV>(p + k + V * j) * wk;
        }
        for (int j = 0; j < 8; ++j) StoreV(o + x + V * j, a[j]);
    }
    for (; x + 4 * V <= count; x += 4 * V) {
        FV a[4] = {};
        const float* p = fr + x;
        for (int64_t k = 0; k < n; ++k) {
            const float wk = kw[k];
            for (int j = 0; j < 4; ++j) a[j] += LoadV<FV>(p + k + V * j) * wk;
        }
        for (int j = 0; j < 4; ++j) StoreV(o + x + V * j, a[j]);
    }
    for (; x + V <= count; x += V) {
        FV a = {};
        for (int64_t k = 0; k < n; ++k) a += LoadV<FV>(fr + x + k) * kw[k];
        StoreV(o + x, a);
    }
    for (; x < count; ++x) {
        float s = 0.0f;
        for (int64_t k = 0; k < n; ++k) s += fr[x + k] * kw[k];
        o[x] = s;
    }
}

template <class FV>
void DirectColumn(const float* const* __restrict rows, const float* __restrict wt, int64_t nr, int64_t w, float div,
                  float* __restrict acc)
{
    constexpr int64_t V = sizeof(FV) / sizeof(float);
    const bool divide = div != 1.0f;
    int64_t x = 0;
    for (; x + 4 * V <= w; x += 4 * V) {
        FV a[4] = {};
        for (int64_t k = 0; k < nr; ++k) {
            const float* in = rows[k] + x;
            const float wk = wt[k];
            for (int j = 0; j < 4; ++j) a[j] += LoadV<FV>(in + V * j) * wk;
        }
        for (int j = 0; j < 4; ++j) {
            if (divide) a[j] /= div;
            StoreV(acc + x + V * j, a[j]);
        }
    }
    for (; x < w; ++x) {
        float s = 0.0f;
        for (int64_t k = 0; k < nr; ++k) s += rows[k][x] * wt[k];
        acc[x] = divide ? s / div : s;
    }
}

template <class FV>
void DirectColumn2(const float* const* __restrict rows, const float* __restrict wt, int64_t nr, int64_t w,
                   float* __restrict acc0, float* __restrict acc1)
{
    // Each row read once serves both outputs: tap k of the first, tap k - 1
    // of the second.
    constexpr int64_t V = sizeof(FV) / sizeof(float);
    int64_t x = 0;
    for (; x + 4 * V <= w; x += 4 * V) {
        FV a[4] = {}, b[4] = {};
        for (int64_t k = 0; k <= nr; ++k) {
            const float* in = rows[k] + x;
            FV v[4];
            for (int j = 0; j < 4; ++j) v[j] = LoadV<FV>(in + V * j);
            if (k < nr) {
                const float wk = wt[k];
                for (int j = 0; j < 4; ++j) a[j] += v[j] * wk;
            }
            if (k > 0) {
                const float wk = wt[k - 1];
                for (int j = 0; j < 4; ++j) b[j] += v[j] * wk;
            }
        }
        for (int j = 0; j < 4; ++j) {
            StoreV(acc0 + x + V * j, a[j]);
            StoreV(acc1 + x + V * j, b[j]);
        }
    }
    for (; x < w; ++x) {
        float s = 0.0f, t = 0.0f;
        for (int64_t k = 0; k < nr; ++k) {
            s += rows[k][x] * wt[k];
            t += rows[k + 1][x] * wt[k];
        }
        acc0[x] = s;
        acc1[x] = t;
    }
}

inline void DirectToInt(const float* __restrict v, int64_t w, double offset, double highest, int32_t* __restrict out)
{
    // For values in [0, highest] the selects below are the engine's clamp, a
    // NaN included (it fails v > 0), and truncation needs no saturation.
    for (int64_t x = 0; x < w; ++x) {
        const double d = static_cast<double>(v[x]) + offset;
        const double c0 = d > 0.0 ? d : 0.0;
        out[x] = static_cast<int32_t>(c0 < highest ? c0 : highest);
    }
}

// One channel of a row of whole-number samples, ch samples apart, as floats;
// a fixed channel count lets the loads be shuffled apart in vectors.
template <class T, int C>
inline void DirectLoadN(const T* __restrict row, uint64_t ch, int64_t w, float* __restrict fr)
{
    const uint64_t step = C ? C : ch;
    for (int64_t x = 0; x < w; ++x) fr[x] = static_cast<float>(row[static_cast<uint64_t>(x) * step]);
}

template <class T>
void DirectLoad(const T* row, uint64_t ch, int64_t w, float* fr)
{
    switch (ch) {
    case 1: return DirectLoadN<T, 1>(row, ch, w, fr);
    case 2: return DirectLoadN<T, 2>(row, ch, w, fr);
    case 3: return DirectLoadN<T, 3>(row, ch, w, fr);
    case 4: return DirectLoadN<T, 4>(row, ch, w, fr);
    default: return DirectLoadN<T, 0>(row, ch, w, fr);
    }
}

// DirectToInt's values stored straight into one channel of a row.
template <class T, int C>
inline void DirectStoreN(const float* __restrict v, int64_t w, double offset, double highest, T* __restrict out,
                         uint64_t ch)
{
    const uint64_t step = C ? C : ch;
    for (int64_t x = 0; x < w; ++x) {
        const double d = static_cast<double>(v[x]) + offset;
        const double c0 = d > 0.0 ? d : 0.0;
        out[static_cast<uint64_t>(x) * step] = static_cast<T>(static_cast<int32_t>(c0 < highest ? c0 : highest));
    }
}

template <class T>
void DirectStore(const float* v, int64_t w, double offset, double highest, T* out, uint64_t ch)
{
    switch (ch) {
    case 1: return DirectStoreN<T, 1>(v, w, offset, highest, out, ch);
    case 2: return DirectStoreN<T, 2>(v, w, offset, highest, out, ch);
    case 3: return DirectStoreN<T, 3>(v, w, offset, highest, out, ch);
    case 4: return DirectStoreN<T, 4>(v, w, offset, highest, out, ch);
    default: return DirectStoreN<T, 0>(v, w, offset, highest, out, ch);
    }
}

// Whole numbers or doubles as a vector of doubles. Four 32-bit integers take
// one conversion: GCC would otherwise split the vector's conversion into
// halves and join them.
template <class V, class GV>
inline V Widen(const GV& v)
{
#ifdef __AVX__
    if constexpr (sizeof(V) == 32 && sizeof(GV) == 16 && std::is_integral_v<decltype(v[0] + 0)>) {
        __m128i i;
        std::memcpy(&i, &v, sizeof i);
        const __m256d d = _mm256_cvtepi32_pd(i);
        V r;
        std::memcpy(&r, &d, sizeof r);
        return r;
    }
#endif
    return __builtin_convertvector(v, V);
}

// kDericheLanes lines side by side in vectors of two or four doubles; each lane runs
// exactly the one-line recursion's terms in the one-line order.
// The lines side by side, g[i * kDericheLanes + k] = lane[k][i * step]: the
// lanes themselves where they are the columns of one tile, else a copy in g.
struct LaneCopy {
    template <class G, class Src>
    static const G* Run(const Src* const* lane, uint64_t step, int64_t count, G* __restrict g)
    {
        constexpr int64_t K = kDericheLanes;
        if constexpr (std::is_same_v<G, Src>) {
            bool tile = step == static_cast<uint64_t>(K);
            for (int64_t k = 1; k < K && tile; ++k) tile = lane[k] == lane[0] + k;
            if (tile) return lane[0];
        }
        Fill(lane, step, count, g);
        return g;
    }
    template <class G, class Src>
    static void Fill(const Src* const* lane, uint64_t step, int64_t count, G* __restrict g)
    {
        constexpr int64_t K = kDericheLanes;
        int64_t i = 0;
#ifdef __AVX2__
        if constexpr (std::is_same_v<Src, uint8_t> && std::is_same_v<G, int32_t> && K == 16) {
            switch (step) {
            case 1: i = FillBytes<1>(lane, count, g); break;
            case 2: i = FillBytes<2>(lane, count, g); break;
            case 3: i = FillBytes<3>(lane, count, g); break;
            case 4: i = FillBytes<4>(lane, count, g); break;
            default: break;
            }
        }
#endif
        for (; i < count; ++i) {
            const uint64_t o = static_cast<uint64_t>(i) * step;
            G* gi = g + i * K;
            for (int64_t k = 0; k < K; ++k) gi[k] = static_cast<G>(lane[k][o]);
        }
    }
#ifdef __AVX2__
    // Sixteen samples of each 8-bit line, S bytes apart, picked out of S
    // vectors and turned about the diagonal in vectors; returns the samples
    // done. Every load ends within the line's last sample: the last sixteen
    // or more are left to the caller.
    template <int S>
    static int64_t FillBytes(const uint8_t* const* lane, int64_t count, int32_t* __restrict g)
    {
        __m128i pick[S];
        for (int j = 0; j < S; ++j) {
            alignas(16) uint8_t m[16];
            for (int b = 0; b < 16; ++b) {
                const int at = b * S - 16 * j;
                m[b] = at >= 0 && at < 16 ? static_cast<uint8_t>(at) : 0x80;
            }
            pick[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
        }
        int64_t i = 0;
        for (; i + 17 <= count; i += 16) {
            __m128i x[16];
            for (int k = 0; k < 16; ++k) {
                const uint8_t* p = lane[k] + i * S;
                __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pick[0]);
                for (int j = 1; j < S; ++j)
                    v = _mm_or_si128(v, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j)),
                                                         pick[j]));
                x[k] = v;
            }
            // Four rounds of interleaving rows k and k + 8 transpose the block.
            for (int r = 0; r < 4; ++r) {
                __m128i y[16];
                for (int a = 0; a < 8; ++a) {
                    y[2 * a] = _mm_unpacklo_epi8(x[a], x[a + 8]);
                    y[2 * a + 1] = _mm_unpackhi_epi8(x[a], x[a + 8]);
                }
                for (int a = 0; a < 16; ++a) x[a] = y[a];
            }
            for (int m = 0; m < 16; ++m) {
                int32_t* o = g + (i + m) * 16;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_cvtepu8_epi32(x[m]));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8), _mm256_cvtepu8_epi32(_mm_srli_si128(x[m], 8)));
            }
        }
        return i;
    }
#endif
};

// The defined order costs, per sample of a line, 8 products and 7 sums one
// way and 8 products and 8 sums the other (the last adds the two ways), none
// fused: with both passes 62 operations, 15.5 vector ones at four doubles a
// vector, each sample's terms in turn. The AVX2 build runs about 29
// instructions a sample for the whole 8-bit blur (callgrind, 24 MP RGB):
// the rest are the history's loads and stores and the conversions.
template <class V, class Src, class Copy = LaneCopy>
void DericheLanes(const DericheCoefs& cf, const Src* const* lane, uint64_t step, uint32_t count, double* y,
                  void* scratch)
{
    constexpr int64_t W = sizeof(V) / sizeof(double);
    constexpr int64_t K = kDericheLanes;
    static_assert(K % W == 0, "lanes fill whole vectors");
    const int64_t L = static_cast<int64_t>(count) - 1;
    // The lines are first copied side by side (whole-number samples as 32-bit
    // integers, which become the same doubles), so that both passes read
    // them as whole vectors. Whole numbers become doubles once, in the pass
    // forward, into the front of scratch (the copy lies behind them), and
    // both passes read the samples around the current one from there.
    using G = std::conditional_t<std::is_integral_v<Src>, int32_t, double>;
    constexpr bool kWiden = std::is_integral_v<G>;
    typedef G GV __attribute__((vector_size(W * sizeof(G))));
    double* const wide = static_cast<double*>(scratch);
    G* const copy = kWiden ? reinterpret_cast<G*>(wide + (L + 1) * K) : static_cast<G*>(scratch);
    const G* const g = Copy::Run(lane, step, L + 1, copy);
    const double* const xd = kWiden ? wide : reinterpret_cast<const double*>(g);
    auto X = [g](int64_t i, int64_t k) { return Widen<V>(LoadV<GV>(g + i * K + k)); };
    auto Ld = [](const double* p) { return LoadV<V>(p); };
    auto St = [](double* p, const V& v) { StoreV(p, v); };
    auto Keep = [&](int64_t i, int64_t k, const V& v) {
        if constexpr (kWiden) StoreV(wide + i * K + k, v);
    };
    if (cf.identity) {
        for (int64_t i = 0; i <= L; ++i)
            for (int64_t k = 0; k < K; k += W) St(y + i * K + k, X(i, k) + 0.0);
        return;
    }
    const double n0 = cf.N0, n1 = cf.N1, n2 = cf.N2, n3 = cf.N3, d1 = cf.D1, d2 = cf.D2, d3 = cf.D3, d4 = cf.D4;
    const double m1 = cf.M1, m2 = cf.M2, m3 = cf.M3, m4 = cf.M4;
    const double sN0123 = cf.N0 + cf.N1 + cf.N2 + cf.N3, sBN1234 = cf.BN1 + cf.BN2 + cf.BN3 + cf.BN4;
    const double sN123 = cf.N1 + cf.N2 + cf.N3, sBN234 = cf.BN2 + cf.BN3 + cf.BN4;
    const double sN23 = cf.N2 + cf.N3, sBN34 = cf.BN3 + cf.BN4, bn4 = cf.BN4;
    const double sM1234 = cf.M1 + cf.M2 + cf.M3 + cf.M4, sBM1234 = cf.BM1 + cf.BM2 + cf.BM3 + cf.BM4;
    const double sM234 = cf.M2 + cf.M3 + cf.M4, sBM234 = cf.BM2 + cf.BM3 + cf.BM4;
    const double sM34 = cf.M3 + cf.M4, sBM34 = cf.BM3 + cf.BM4, bm4 = cf.BM4;
    double zr[4 * K];
    for (int64_t k = 0; k < K; k += W) {
        const V x0 = X(0, k), x1 = X(1, k), x2 = X(2, k), x3 = X(3, k);
        const V y0 = sN0123 * x0 - sBN1234 * x0;
        const V y1 = n0 * x1 + sN123 * x0 - d1 * y0 - sBN234 * x0;
        const V y2 = n0 * x2 + n1 * x1 + sN23 * x0 - d1 * y1 - d2 * y0 - sBN34 * x0;
        const V y3 = n0 * x3 + n1 * x2 + n2 * x1 + n3 * x0 - d1 * y2 - d2 * y1 - d3 * y0 - bn4 * x0;
        St(y + k, y0);
        St(y + K + k, y1);
        St(y + 2 * K + k, y2);
        St(y + 3 * K + k, y3);
        Keep(0, k, x0);
        Keep(1, k, x1);
        Keep(2, k, x2);
        Keep(3, k, x3);
    }
    for (int64_t i = 4; i <= L; ++i) {
        double* yi = y + i * K;
        const double* xi1 = xd + (i - 1) * K;
        for (int64_t k = 0; k < K; k += W) {
            const V xi = X(i, k);
            St(yi + k, n0 * xi + n1 * Ld(xi1 + k) + n2 * Ld(xi1 - K + k) + n3 * Ld(xi1 - 2 * K + k) -
                           d1 * Ld(yi - K + k) - d2 * Ld(yi - 2 * K + k) - d3 * Ld(yi - 3 * K + k) -
                           d4 * Ld(yi - 4 * K + k));
            Keep(i, k, xi);
        }
    }
    // Anti-causal pass, its output added to the causal one in place.
    for (int64_t k = 0; k < K; k += W) {
        const double* xl = xd + L * K + k;
        const V xL = Ld(xl), xL1 = Ld(xl - K), xL2 = Ld(xl - 2 * K);
        const V zL = sM1234 * xL - sBM1234 * xL;
        const V zL1 = m1 * xL + sM234 * xL - d1 * zL - sBM234 * xL;
        const V zL2 = m1 * xL1 + m2 * xL + sM34 * xL - d1 * zL1 - d2 * zL - sBM34 * xL;
        const V zL3 = m1 * xL2 + m2 * xL1 + m3 * xL + m4 * xL - d1 * zL2 - d2 * zL1 - d3 * zL - bm4 * xL;
        double* yl = y + L * K + k;
        St(yl, Ld(yl) + zL);
        St(yl - K, Ld(yl - K) + zL1);
        St(yl - 2 * K, Ld(yl - 2 * K) + zL2);
        St(yl - 3 * K, Ld(yl - 3 * K) + zL3);
        St(zr + (L & 3) * K + k, zL);
        St(zr + ((L - 1) & 3) * K + k, zL1);
        St(zr + ((L - 2) & 3) * K + k, zL2);
        St(zr + ((L - 3) & 3) * K + k, zL3);
    }
    for (int64_t i = L - 4; i >= 0; --i) {
        double* yi = y + i * K;
        const double* xi1 = xd + (i + 1) * K;
        const double* z1r = zr + ((i + 1) & 3) * K;
        const double* z2r = zr + ((i + 2) & 3) * K;
        const double* z3r = zr + ((i + 3) & 3) * K;
        double* z4r = zr + (i & 3) * K;  // z[i + 4] leaves, z[i] enters
        for (int64_t k = 0; k < K; k += W) {
            const V zi = m1 * Ld(xi1 + k) + m2 * Ld(xi1 + K + k) + m3 * Ld(xi1 + 2 * K + k) +
                         m4 * Ld(xi1 + 3 * K + k) - d1 * Ld(z1r + k) - d2 * Ld(z2r + k) - d3 * Ld(z3r + k) -
                         d4 * Ld(z4r + k);
            St(z4r + k, zi);
            St(yi + k, Ld(yi + k) + zi);
        }
    }
}

template <class V, class Out>
void DericheToWhole(const double* __restrict res, uint32_t count, Out* __restrict out, uint64_t lineStride,
                    uint64_t laneStep, uint32_t nk, double lo, double hi)
{
    constexpr int64_t W = sizeof(V) / sizeof(double);
    constexpr int64_t K = kDericheLanes;
    typedef int32_t IV __attribute__((vector_size(W * sizeof(int32_t))));
    const V zero = {};
    const V vlo = zero + lo, vhi = zero + hi;
    const bool whole = nk == K && laneStep == 1;
    auto convert = [&](uint32_t i, int32_t* q) {
        for (int64_t k = 0; k < K; k += W) {
            const V v = LoadV<V>(res + static_cast<uint64_t>(i) * K + k);
            V c = v < vlo ? vlo : v;
            c = c > vhi ? vhi : c;
            c = c == c ? c : zero;
            const IV w = __builtin_convertvector(c, IV);
            std::memcpy(q + k, &w, sizeof w);
        }
    };
#ifdef __AVX2__
    if constexpr (std::is_unsigned_v<Out> && sizeof(Out) <= 2) {
        // Values within Out's range pack with unsigned saturation to
        // themselves: sixteen lanes narrowed in vectors.
        // With lo 0 the values below it, NaN among them, need no test (4
        // doubles a vector): truncated they become a negative number or the
        // integer indefinite, and the packing turns both into 0.
        auto convertFewer = [&](uint32_t i, int32_t* q) {
            const __m256d top = _mm256_set1_pd(hi);
            for (int64_t k = 0; k < K; k += 4) {
                const __m256d v = _mm256_loadu_pd(res + static_cast<uint64_t>(i) * K + k);
                // top where v > top, else v, NaN too
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k), _mm256_cvttpd_epi32(_mm256_min_pd(top, v)));
            }
        };
        const bool fewer = sizeof(V) == 32 && lo == 0.0;
        if (whole && lo >= 0.0 && hi <= static_cast<double>(static_cast<Out>(~Out(0)))) {
            for (uint32_t i = 0; i < count; ++i) {
                alignas(16) int32_t q[K];
                if (fewer) convertFewer(i, q);
                else convert(i, q);
                const __m128i* v = reinterpret_cast<const __m128i*>(q);
                const __m128i p0 = _mm_packus_epi32(v[0], v[1]), p1 = _mm_packus_epi32(v[2], v[3]);
                __m128i* o = reinterpret_cast<__m128i*>(out + static_cast<uint64_t>(i) * lineStride);
                if constexpr (sizeof(Out) == 1) {
                    _mm_storeu_si128(o, _mm_packus_epi16(p0, p1));
                } else {
                    _mm_storeu_si128(o, p0);
                    _mm_storeu_si128(o + 1, p1);
                }
            }
            return;
        }
        // Lanes ch samples apart in rows of whole pixels (one channel of a
        // plane of them): the sixteen bytes spread over the row in vectors and
        // blended in, the other channels' bytes left as they are. The row's
        // last vector reaches ch - 1 bytes past the last lane: the caller
        // leaves that much room after the plane.
        if constexpr (sizeof(Out) == 1) {
            if (nk == K && laneStep >= 2 && laneStep <= 4 && lineStride == K * laneStep && lo >= 0.0 && hi <= 255.0) {
                const uint32_t ch = static_cast<uint32_t>(laneStep);
                alignas(16) uint8_t spread[4][16], pick[4][16];
                for (uint32_t j = 0; j < ch; ++j)
                    for (uint32_t b = 0; b < 16; ++b) {
                        const uint32_t at = 16 * j + b;
                        const bool mine = at % ch == 0;
                        spread[j][b] = mine ? static_cast<uint8_t>(at / ch) : 0x80;
                        pick[j][b] = mine ? 0xFF : 0;
                    }
                __m128i sv[4], pv[4];
                for (uint32_t j = 0; j < ch; ++j) {
                    sv[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(spread[j]));
                    pv[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(pick[j]));
                }
                for (uint32_t i = 0; i < count; ++i) {
                    alignas(16) int32_t q[K];
                    if (fewer) convertFewer(i, q);
                    else convert(i, q);
                    const __m128i* v = reinterpret_cast<const __m128i*>(q);
                    const __m128i b8 = _mm_packus_epi16(_mm_packus_epi32(v[0], v[1]), _mm_packus_epi32(v[2], v[3]));
                    __m128i* o = reinterpret_cast<__m128i*>(out + static_cast<uint64_t>(i) * lineStride);
                    for (uint32_t j = 0; j < ch; ++j)
                        _mm_storeu_si128(o + j, _mm_blendv_epi8(_mm_loadu_si128(o + j), _mm_shuffle_epi8(b8, sv[j]), pv[j]));
                }
                return;
            }
        }
    } else if constexpr (std::is_same_v<Out, int32_t>) {
        // A tile's columns (lanes K apart in out): four samples of four lanes
        // turned about their diagonal at a time.
        if (nk == K && lineStride == 1 && laneStep == K) {
            // Over the whole int32 range (4 doubles a vector) the values below
            // it need no test: truncation gives them its lower end.
            auto convertWide = [&](uint32_t i, int32_t* q) {
                const __m256d top = _mm256_set1_pd(hi);
                for (int64_t k = 0; k < K; k += 4) {
                    __m256d v = _mm256_loadu_pd(res + static_cast<uint64_t>(i) * K + k);
                    v = _mm256_and_pd(v, _mm256_cmp_pd(v, v, _CMP_EQ_OQ));  // NaN as 0
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k), _mm256_cvttpd_epi32(_mm256_min_pd(top, v)));
                }
            };
            auto tile = [&](auto conv) {
                uint32_t i = 0;
                for (; i + 4 <= count; i += 4) {
                    alignas(16) int32_t q[4][K];
                    for (int j = 0; j < 4; ++j) conv(i + j, q[j]);
                    for (int64_t k = 0; k < K; k += 4) {
                        __m128i r0 = _mm_load_si128(reinterpret_cast<const __m128i*>(q[0] + k));
                        __m128i r1 = _mm_load_si128(reinterpret_cast<const __m128i*>(q[1] + k));
                        __m128i r2 = _mm_load_si128(reinterpret_cast<const __m128i*>(q[2] + k));
                        __m128i r3 = _mm_load_si128(reinterpret_cast<const __m128i*>(q[3] + k));
                        const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpackhi_epi32(r0, r1);
                        const __m128i t2 = _mm_unpacklo_epi32(r2, r3), t3 = _mm_unpackhi_epi32(r2, r3);
                        r0 = _mm_unpacklo_epi64(t0, t2);
                        r1 = _mm_unpackhi_epi64(t0, t2);
                        r2 = _mm_unpacklo_epi64(t1, t3);
                        r3 = _mm_unpackhi_epi64(t1, t3);
                        int32_t* o = reinterpret_cast<int32_t*>(out) + i + k * K;
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), r0);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + K), r1);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * K), r2);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * K), r3);
                    }
                }
                for (; i < count; ++i) {
                    int32_t q[K];
                    conv(i, q);
                    for (int64_t k = 0; k < K; ++k) reinterpret_cast<int32_t*>(out)[i + k * K] = q[k];
                }
            };
            if (sizeof(V) == 32 && lo == -2147483648.0 && hi == 2147483647.0) tile(convertWide);
            else tile(convert);
            return;
        }
    }
#endif
    for (uint32_t i = 0; i < count; ++i) {
        int32_t q[K];
        convert(i, q);
        Out* o = out + static_cast<uint64_t>(i) * lineStride;
        if (whole) {
            for (int64_t k = 0; k < K; ++k) o[k] = static_cast<Out>(q[k]);
        } else {
            for (uint32_t k = 0; k < nk; ++k) o[k * laneStep] = static_cast<Out>(q[k]);
        }
    }
}

// For 8-bit and 16-bit samples the running sums are whole numbers, exact in
// any order of addition; only the final mean goes through doubles.
template <class Acc>
inline int32_t RoundedMean(Acc acc, double k)
{
    // (v + 0.5) truncated: v <= the largest sample, so 32 bits hold it.
    return static_cast<int32_t>(static_cast<double>(acc) * k + 0.5);
}

// The float form of the same mean (valid only where BoxMean::kf was checked).
template <class Acc>
inline int32_t RoundedMeanF(Acc acc, float kf)
{
    return static_cast<int32_t>(static_cast<float>(acc) * kf + 0.5f);
}

// n means from sums to out, eight side by side in the float form.
template <class T, class Acc>
inline void StoreMeans(const Acc* __restrict sums, T* __restrict out, int64_t n, const BoxMean& m)
{
    if (m.kf != 0.0f) {
        const float kf = m.kf;
        for (int64_t j = 0; j < n; ++j) out[j] = static_cast<T>(RoundedMeanF(sums[j], kf));
    } else {
        const double k = m.k;
        for (int64_t j = 0; j < n; ++j) out[j] = static_cast<T>(RoundedMean(sums[j], k));
    }
}

// A narrow box sums its 2R + 1 taps directly, many samples side by side: the
// same whole numbers as the running sum, without its chain from sample to
// sample. The line holds at least 2R + 1 samples; taps past its ends repeat
// the end samples.
template <int R, class T, class Acc, class Mean>
inline void BoxRowTaps(const T* __restrict x, T* __restrict out, int64_t w, Mean mean)
{
    auto edge = [&](int64_t j) {
        Acc s = 0;
        for (int64_t k = j - R; k <= j + R; ++k) s += x[k < 0 ? 0 : (k > w - 1 ? w - 1 : k)];
        out[j] = static_cast<T>(mean(s));
    };
    for (int64_t j = 0; j < R; ++j) edge(j);
    for (int64_t j = R; j < w - R; ++j) {
        Acc s = x[j - R];
        for (int k = 1 - R; k <= R; ++k) s += x[j + k];
        out[j] = static_cast<T>(mean(s));
    }
    for (int64_t j = w - R > R ? w - R : R; j < w; ++j) edge(j);
}

// The whole-number mean of BoxMean::mul16; s + add16 stays below 2^16.
inline uint8_t Mean16(uint16_t s, uint16_t add, uint16_t mul)
{
    return static_cast<uint8_t>((static_cast<uint32_t>(static_cast<uint16_t>(s + add)) * mul) >> 16);
}

template <int R, class T, class Acc>
inline void BoxRowNarrow(const T* __restrict x, T* __restrict out, int64_t w, const BoxMean& m)
{
    if constexpr (sizeof(T) == 1) {
        // Sums of at most 11 bytes fit 16 bits: twice the lanes of 32-bit sums.
        if (m.mul16 != 0 && R > 0) {
            const uint16_t mul = m.mul16, add = m.add16;
            BoxRowTaps<R, T, uint16_t>(x, out, w, [mul, add](uint16_t s) { return Mean16(s, add, mul); });
            return;
        }
    }
    if (m.kf != 0.0f) {
        const float kf = m.kf;
        BoxRowTaps<R, T, Acc>(x, out, w, [kf](Acc s) { return RoundedMeanF(s, kf); });
    } else {
        const double k = m.k;
        BoxRowTaps<R, T, Acc>(x, out, w, [k](Acc s) { return RoundedMean(s, k); });
    }
}

// The running sums of one line go to sums[], then all become samples at once.
template <class T, class Acc = int32_t>
void BoxRow(const T* __restrict x, T* __restrict out, int64_t w, int64_t r, const BoxMean& m, Acc* __restrict sums)
{
    if constexpr (sizeof(Acc) == 4) {
        switch (r) {
        case 0: return BoxRowNarrow<0, T, Acc>(x, out, w, m);
        case 1: return BoxRowNarrow<1, T, Acc>(x, out, w, m);
        case 2: return BoxRowNarrow<2, T, Acc>(x, out, w, m);
        case 3: return BoxRowNarrow<3, T, Acc>(x, out, w, m);
        case 4: return BoxRowNarrow<4, T, Acc>(x, out, w, m);
        case 5: return BoxRowNarrow<5, T, Acc>(x, out, w, m);
        default: break;
        }
    }
    const Acc first = x[0], last = x[w - 1];
    Acc acc = static_cast<Acc>(r + 1) * first;
    for (int64_t j = 0; j < r; ++j) acc += x[j];
    for (int64_t j = 0; j <= r; ++j) {
        acc += static_cast<Acc>(x[j + r]) - first;
        sums[j] = acc;
    }
    // Inside the line the sums are a running total of differences: the
    // differences side by side, then the total eight at a time.
    const int64_t j0 = r + 1, j1 = w - r;
    for (int64_t j = j0; j < j1; ++j) sums[j] = static_cast<Acc>(x[j + r]) - static_cast<Acc>(x[j - r - 1]);
    int64_t i = j0;
    if constexpr (sizeof(Acc) == 4) {
        const I8 zero = {};
        I8 carry = zero + acc;  // the total so far in every lane
        for (; i + 8 <= j1; i += 8) {
            I8 v = LoadV<I8>(sums + i);
            v += __builtin_shufflevector(v, zero, 8, 0, 1, 2, 3, 4, 5, 6);
            v += __builtin_shufflevector(v, zero, 8, 8, 0, 1, 2, 3, 4, 5);
            v += __builtin_shufflevector(v, zero, 8, 8, 8, 8, 0, 1, 2, 3);
            v += carry;
            StoreV(sums + i, v);
            carry = __builtin_shufflevector(v, v, 7, 7, 7, 7, 7, 7, 7, 7);
    }
        acc = carry[0];
    }
    for (; i < j1; ++i) {
        acc += sums[i];
        sums[i] = acc;
    }
    for (int64_t j = (w - r > r + 1 ? w - r : r + 1); j < w; ++j) {
        acc += last - static_cast<Acc>(x[j - r - 1]);
        sums[j] = acc;
    }
    StoreMeans(sums, out, w, m);
}

// nb columns from src (rows stride samples apart, h rows), each with its own
// running sum, rows read in order; results to dst at its own stride.
template <class T, class Acc = int32_t>
void BoxColumns(const T* src, uint64_t srcStride, T* dst, uint64_t dstStride, int64_t h, uint32_t nb, int64_t r,
                const BoxMean& m, Acc* __restrict acc)
{
    auto in = [&](int64_t j) { return src + static_cast<uint64_t>(j) * srcStride; };
    const T* __restrict firstRow = in(0);
    const T* __restrict lastRow = in(h - 1);
    for (uint32_t i = 0; i < nb; ++i) acc[i] = static_cast<Acc>(r + 1) * firstRow[i];
    for (int64_t j = 0; j < r; ++j) {
        const T* __restrict s = in(j);
        for (uint32_t i = 0; i < nb; ++i) acc[i] += s[i];
    }
    auto emit = [&](int64_t j) {
        T* __restrict out = dst + static_cast<uint64_t>(j) * dstStride;
        StoreMeans(acc, out, nb, m);
    };
    for (int64_t j = 0; j <= r; ++j) {
        const T* __restrict add = in(j + r);
        for (uint32_t i = 0; i < nb; ++i) acc[i] += static_cast<Acc>(add[i]) - static_cast<Acc>(firstRow[i]);
        emit(j);
    }
    for (int64_t j = r + 1; j <= h - r - 1; ++j) {
        const T* __restrict add = in(j + r);
        const T* __restrict sub = in(j - r - 1);
        for (uint32_t i = 0; i < nb; ++i) acc[i] += static_cast<Acc>(add[i]) - static_cast<Acc>(sub[i]);
        emit(j);
    }
    for (int64_t j = (h - r > r + 1 ? h - r : r + 1); j < h; ++j) {
        const T* __restrict sub = in(j - r - 1);
        for (uint32_t i = 0; i < nb; ++i) acc[i] += static_cast<Acc>(lastRow[i]) - static_cast<Acc>(sub[i]);
        emit(j);
    }
}

template <class T>
void BoxDown(const T* __restrict add, const T* __restrict sub, int32_t* __restrict acc, T* __restrict out, int64_t w,
             const BoxMean& m)
{
    for (int64_t x = 0; x < w; ++x) acc[x] += static_cast<int32_t>(add[x]) - static_cast<int32_t>(sub[x]);
    StoreMeans(acc, out, w, m);
}

inline void BoxDownU8x16(const uint8_t* __restrict add, const uint8_t* __restrict sub, uint16_t* __restrict acc,
                         uint8_t* __restrict out, int64_t w, const BoxMean& m)
{
    // The running sums stay within [0, 2^16) and the differences wrap back
    // into it, so 16-bit sums are the 32-bit ones.
    const uint16_t mul = m.mul16, a = m.add16;
    for (int64_t x = 0; x < w; ++x) {
        const uint16_t s = static_cast<uint16_t>(acc[x] + add[x] - sub[x]);
        acc[x] = s;
        out[x] = Mean16(s, a, mul);
    }
}

template <class V, class FV = F8, class Copy = LaneCopy>
constexpr GaussKernels MakeGaussKernels()
{
    return GaussKernels{DirectTaps<FV>,
                        DirectColumn<FV>,
                        DirectColumn2<FV>,
                        DirectToInt,
                        DirectLoad<uint8_t>,
                        DirectLoad<uint16_t>,
                        DirectStore<uint8_t>,
                        DirectStore<uint16_t>,
                        DericheLanes<V, uint8_t, Copy>,
                        DericheLanes<V, uint16_t, Copy>,
                        DericheLanes<V, float, Copy>,
                        DericheLanes<V, double, Copy>,
                        DericheLanes<V, int32_t, Copy>,
                        DericheToWhole<V, uint8_t>,
                        DericheToWhole<V, uint16_t>,
                        DericheToWhole<V, int32_t>,
                        BoxRow<uint8_t>,
                        BoxRow<uint16_t>,
                        BoxColumns<uint8_t>,
                        BoxColumns<uint16_t>,
                        BoxDown<uint8_t>,
                        BoxDown<uint16_t>,
                        BoxDownU8x16};
}

}  // namespace gauss_rows
}  // namespace

}  // namespace Rastergem
