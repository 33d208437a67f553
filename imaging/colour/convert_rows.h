// The colour converters' vector kernels, written once over the vector width and
// compiled per instruction set (convert_sse41.cpp, convert_avx2.cpp,
// convert_avx512.cpp) without fused multiply-adds. Each lane repeats the scalar
// converter's operations in its order; the converter's cases become selects. Internal linkage only, so that the builds
// never meet at link time.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
#include <utility>

#include "colour/convert_kernels.h"
#include "colour/converters.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace Rastergem::CRGColorConversion {
namespace {
namespace colour_rows {

template <int N>
struct Lanes {
    typedef double V __attribute__((vector_size(N * 8)));
    typedef int64_t M __attribute__((vector_size(N * 8)));
    typedef uint64_t U __attribute__((vector_size(N * 8)));
    typedef int32_t I __attribute__((vector_size(N * 4)));
};

template <class V>
inline V Load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
inline void Store(double* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class V>
inline V Splat(double x)
{
    V v;
    for (unsigned j = 0; j < sizeof(V) / 8; ++j) v[j] = x;
    return v;
}

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef int32_t Words4 __attribute__((vector_size(16)));
typedef int32_t Words2 __attribute__((vector_size(8)));
typedef float Floats4 __attribute__((vector_size(16)));

// Four pixels' channels a, b, c interleaved: a0 b0 c0 a1 | b1 c1 a2 b2 | c2 a3 b3 c3.
inline void InterleaveFloats3(const Floats4& a, const Floats4& b, const Floats4& c, Floats4 out[3])
{
    out[0] = __builtin_shufflevector(__builtin_shufflevector(a, b, 0, 4, 1, 5), c, 0, 1, 4, 2);
    out[1] = __builtin_shufflevector(__builtin_shufflevector(b, c, 1, 5, 2, 6), a, 0, 1, 6, 2);
    out[2] = __builtin_shufflevector(__builtin_shufflevector(a, b, 3, 7, 3, 7), c, 6, 0, 1, 7);
}

// A copy of a matrix the loops read: the pointer could alias what they write,
// which would make every pass reload it.
struct Matrix3 {
    explicit Matrix3(const double* m) { std::memcpy(v, m, sizeof v); }
    double operator[](int i) const { return v[i]; }
    double v[9];
};

// Interleaved samples of pixels x .. x + N - 1 into three vectors; lanes past n
// repeat the last pixel (their results are never stored).
template <int N, class T>
inline void Gather3(const T* s, uint32_t ic, uint32_t x, uint32_t n, typename Lanes<N>::V& a,
                    typename Lanes<N>::V& b, typename Lanes<N>::V& c)
{
    if constexpr (sizeof(T) == 1) {
        // Packed bytes with a whole load's worth left: one load, spread to the lanes by shuffles.
        if constexpr (N == 4) {
            if (ic == 3 && x + 6 <= n) {
                Bytes16 v;
                std::memcpy(&v, s + size_t(x) * 3, 16);
                const Bytes16 z = {};
                auto lane = [](const Bytes16& w) {
                    return __builtin_convertvector(std::bit_cast<Words4>(w), typename Lanes<N>::V);
                };
                a = lane(__builtin_shufflevector(v, z, 0, 16, 16, 16, 3, 16, 16, 16, 6, 16, 16, 16, 9, 16, 16, 16));
                b = lane(__builtin_shufflevector(v, z, 1, 16, 16, 16, 4, 16, 16, 16, 7, 16, 16, 16, 10, 16, 16, 16));
                c = lane(__builtin_shufflevector(v, z, 2, 16, 16, 16, 5, 16, 16, 16, 8, 16, 16, 16, 11, 16, 16, 16));
                return;
            }
        } else {
            if (ic == 3 && x + 3 <= n) {
                Bytes8 v;
                std::memcpy(&v, s + size_t(x) * 3, 8);
                const Bytes8 z = {};
                auto lane = [](const Bytes8& w) {
                    return __builtin_convertvector(std::bit_cast<Words2>(w), typename Lanes<N>::V);
                };
                a = lane(__builtin_shufflevector(v, z, 0, 8, 8, 8, 3, 8, 8, 8));
                b = lane(__builtin_shufflevector(v, z, 1, 8, 8, 8, 4, 8, 8, 8));
                c = lane(__builtin_shufflevector(v, z, 2, 8, 8, 8, 5, 8, 8, 8));
                return;
            }
        }
    }
    for (int j = 0; j < N; ++j) {
        const uint32_t i = x + j < n ? x + j : n - 1;
        const T* p = s + size_t(i) * ic;
        a[j] = p[0];
        b[j] = p[1];
        c[j] = p[2];
    }
}

// The table's values for the samples of pixels x .. x + N - 1 (as Gather3).
template <int N, class T>
inline void Lookup3(const T* s, uint32_t ic, uint32_t x, uint32_t n, const double* table, typename Lanes<N>::V& a,
                    typename Lanes<N>::V& b, typename Lanes<N>::V& c)
{
    const T* p = s + size_t(x) * ic;
    if (x + N <= n) {
        for (int j = 0; j < N; ++j, p += ic) {
            a[j] = table[p[0]];
            b[j] = table[p[1]];
            c[j] = table[p[2]];
        }
        return;
    }
    for (int j = 0; j < N; ++j) {
        const T* q = s + size_t(x + j < n ? x + j : n - 1) * ic;
        a[j] = table[q[0]];
        b[j] = table[q[1]];
        c[j] = table[q[2]];
    }
}

// Whole numbers back to doubles, in one instruction where GCC's generic
// conversion would split the vector.
template <int N>
inline typename Lanes<N>::V ToDoubles(const typename Lanes<N>::I& i)
{
    if constexpr (N == 4) return _mm256_cvtepi32_pd(std::bit_cast<__m128i>(i));
    else return __builtin_convertvector(i, typename Lanes<N>::V);
}

template <int N>
inline void StoreBytes(uint8_t* d, uint32_t oc, uint32_t x, uint32_t n, const typename Lanes<N>::I& r,
                       const typename Lanes<N>::I& g, const typename Lanes<N>::I& b)
{
    if (oc == 3 && x + N <= n) {
        // Packed pixels: the low bytes interleaved by shuffles, one store.
        if constexpr (N == 4) {
            const Bytes16 R = std::bit_cast<Bytes16>(r), G = std::bit_cast<Bytes16>(g), B = std::bit_cast<Bytes16>(b);
            const Bytes16 rg = __builtin_shufflevector(R, G, 0, 16, 4, 20, 8, 24, 12, 28, 0, 0, 0, 0, 0, 0, 0, 0);
            const Bytes16 out = __builtin_shufflevector(rg, B, 0, 1, 16, 2, 3, 20, 4, 5, 24, 6, 7, 28, 0, 0, 0, 0);
            // With two more pixels in the row the whole vector goes: the next pixels overwrite its tail.
            if (x + 6 <= n) std::memcpy(d + size_t(x) * 3, &out, 16);
            else std::memcpy(d + size_t(x) * 3, &out, 12);
        } else {
            const Bytes8 R = std::bit_cast<Bytes8>(r), G = std::bit_cast<Bytes8>(g), B = std::bit_cast<Bytes8>(b);
            const Bytes8 rg = __builtin_shufflevector(R, G, 0, 8, 4, 12, 0, 0, 0, 0);
            const Bytes8 out = __builtin_shufflevector(rg, B, 0, 1, 8, 2, 3, 12, 0, 0);
            std::memcpy(d + size_t(x) * 3, &out, 6);
        }
        return;
    }
    for (int j = 0; j < N && x + j < n; ++j) {
        uint8_t* p = d + size_t(x + j) * oc;
        p[0] = static_cast<uint8_t>(r[j]);
        p[1] = static_cast<uint8_t>(g[j]);
        p[2] = static_cast<uint8_t>(b[j]);
    }
}

// Element type, width and int32 lanes of any vector of doubles or floats.
template <class V>
using ElemOf = std::remove_cvref_t<decltype(std::declval<V>()[0])>;
template <class V>
constexpr int kWidthOf = int(sizeof(V) / sizeof(ElemOf<V>));
template <class V>
struct IntsOf {
    typedef int32_t type __attribute__((vector_size(kWidthOf<V> * 4)));
    typedef uint32_t unsigned_type __attribute__((vector_size(kWidthOf<V> * 4)));
};
template <class V>
using IntsFor = typename IntsOf<V>::type;

// Clamps by the processor's max and min, which give their second operand (the
// bound) for NaN: the converters' compares keep NaN, which truncates to a low byte
// of 0 as well, so every byte stays the same.
template <class V>
inline V Max0(V v)
{
    if constexpr (std::is_same_v<V, Lanes<4>::V>) return _mm256_max_pd(v, V{});
    else if constexpr (std::is_same_v<V, Lanes<2>::V>) return _mm_max_pd(v, V{});
    else if constexpr (std::is_same_v<V, Lanes<8>::V>) return _mm512_max_pd(v, V{});
    else if constexpr (sizeof(V) == 64) return _mm512_max_ps(v, V{});
    else if constexpr (sizeof(V) == 32) return _mm256_max_ps(v, V{});
    else return _mm_max_ps(v, V{});
}

template <class V>
inline V Min255(V v)
{
    const V top = V{} + ElemOf<V>(255);
    if constexpr (std::is_same_v<V, Lanes<4>::V>) return _mm256_min_pd(v, top);
    else if constexpr (std::is_same_v<V, Lanes<2>::V>) return _mm_min_pd(v, top);
    else if constexpr (std::is_same_v<V, Lanes<8>::V>) return _mm512_min_pd(v, top);
    else if constexpr (sizeof(V) == 64) return _mm512_min_ps(v, top);
    else if constexpr (sizeof(V) == 32) return _mm256_min_ps(v, top);
    else return _mm_min_ps(v, top);
}

// The converters' truncation to int32 (out of range and NaN: INT32_MIN), of
// which the byte casts keep the low byte.
template <class V>
inline IntsFor<V> TruncOf(V v)
{
    return __builtin_convertvector(v, IntsFor<V>);
}

template <int N>
inline typename Lanes<N>::I ClampTruncV(typename Lanes<N>::V v)
{
    return TruncOf(Min255(Max0(v)));
}

// Largest and smallest as the converters write them, and the hue of the sector
// that the first largest channel (red, green, blue) opens.
template <int N>
inline void HueParts(const typename Lanes<N>::V& r, const typename Lanes<N>::V& g, const typename Lanes<N>::V& b,
                     typename Lanes<N>::V& mx, typename Lanes<N>::V& mn, typename Lanes<N>::V& d,
                     typename Lanes<N>::V& H)
{
    using V = typename Lanes<N>::V;
    mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    d = mx - mn;
    const auto redMax = r == mx, greenMax = (r != mx) & (g == mx);
    const V num = redMax ? g - b : (greenMax ? b - r : r - g);
    const V off = redMax ? Splat<V>(0.0) : (greenMax ? Splat<V>(2.0) : Splat<V>(4.0));
    H = (off + num / d) * 60;
    H += H < 0 ? Splat<V>(360.0) : Splat<V>(0.0);
}

// HSV (V in byte units) / HSL of the fractions of pixels x .. x + N - 1.
template <int N>
inline void HsvOfBytes(const uint8_t* s, uint32_t ic, uint32_t x, uint32_t n, typename Lanes<N>::V& h,
                       typename Lanes<N>::V& sat, typename Lanes<N>::V& val)
{
    using V = typename Lanes<N>::V;
    V r, g, b, mx, mn, d, H;
    Gather3<N>(s, ic, x, n, r, g, b);
    HueParts<N>(r, g, b, mx, mn, d, H);
    const V zero = Splat<V>(0.0);
    h = ((mx == 0) | (mx == mn)) ? zero : H;
    sat = mx == 0 ? zero : d / mx;
    val = mx;
}

template <int N>
inline void HslOfBytes(const uint8_t* s, uint32_t ic, uint32_t x, uint32_t n, typename Lanes<N>::V& h,
                       typename Lanes<N>::V& sat, typename Lanes<N>::V& l)
{
    using V = typename Lanes<N>::V;
    // The fractions from the converter's table of i / 255.
    V r, g, b, mx, mn, d, H;
    Lookup3<N>(s, ic, x, n, kUnitFractions, r, g, b);
    HueParts<N>(r, g, b, mx, mn, d, H);
    const V L = (mx + mn) / 2;
    const V den = L > 0.5 ? 2 - mx - mn : mx + mn;
    const auto grey = mx == mn;
    h = grey ? Splat<V>(-1.0) : H;
    sat = grey ? Splat<V>(0.0) : d / den;
    l = L;
}

template <int N, bool kHsl>
inline void ModelOfBytes(const uint8_t* s, uint32_t ic, uint32_t x, uint32_t n, typename Lanes<N>::V& a,
                         typename Lanes<N>::V& b, typename Lanes<N>::V& c)
{
    if constexpr (kHsl) HslOfBytes<N>(s, ic, x, n, a, b, c);
    else HsvOfBytes<N>(s, ic, x, n, a, b, c);
}

template <int N, bool kHsl>
void ModelFromBytes(const uint8_t* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2)
{
    using V = typename Lanes<N>::V;
    for (uint32_t x = 0; x < n; x += N) {
        V a, b, c;
        ModelOfBytes<N, kHsl>(s, ic, x, n, a, b, c);
        Store(p0 + x, a);
        Store(p1 + x, b);
        Store(p2 + x, c);
    }
}

// The same narrowed to floats in the registers (rounded as the converter's casts)
// and stored interleaved (channel step oc), pixels x0 .. n - 1.
template <int N, bool kHsl>
void DoubleLanesToFloats(const uint8_t* s, uint32_t ic, uint32_t x0, uint32_t n, float* d, uint32_t oc)
{
    using V = typename Lanes<N>::V;
    for (uint32_t x = x0; x < n; x += N) {
        V a, b, c;
        ModelOfBytes<N, kHsl>(s, ic, x, n, a, b, c);
        if constexpr (N == 4) {
            if (oc == 3 && x + N <= n) {
                Floats4 o[3];
                InterleaveFloats3(std::bit_cast<Floats4>(_mm256_cvtpd_ps(a)), std::bit_cast<Floats4>(_mm256_cvtpd_ps(b)),
                                  std::bit_cast<Floats4>(_mm256_cvtpd_ps(c)), o);
                std::memcpy(d + size_t(x) * 3, o, sizeof o);
                continue;
            }
        }
        for (int j = 0; j < N && x + j < n; ++j) {
            float* p = d + size_t(x + j) * oc;
            p[0] = static_cast<float>(a[j]);
            p[1] = static_cast<float>(b[j]);
            p[2] = static_cast<float>(c[j]);
        }
    }
}

// A truncation's value back in V.
template <class V>
inline V WholeOf(V v)
{
    if constexpr (std::is_same_v<V, Lanes<4>::V>) return ToDoubles<4>(TruncOf(v));
    else return __builtin_convertvector(TruncOf(v), V);
}

// ByteFrom: + 0.05, clamped to 0..255, truncated.
template <class V>
inline IntsFor<V> ByteOf(V v)
{
    return TruncOf(Min255(Max0(v + ElemOf<V>(0.05))));
}

// The HSV and HSL arithmetic is written over any vector of doubles or floats, so
// that one source serves the exact double lanes and the float lanes that try first.
// HSV to the byte-scale values that ByteOf makes bytes of.
template <class V>
inline void HsvValues(const V& h, const V& s, const V& v, V& r, V& g, V& b)
{
    using T = ElemOf<V>;
    const V h60 = h / T(60);
    // The sector as a whole number in V, so that its compares give lane masks
    // directly; out of range (and NaN, truncated to INT32_MIN) it is none of 0..4: the last.
    const V i = WholeOf(h60);
    const V f = h60 - i;
    const V p = v * (T(1) - s), q = v * (T(1) - f * s), t = v * (T(1) - (T(1) - f) * s);
    const auto s0 = i == T(0), s1 = i == T(1), s2 = i == T(2), s3 = i == T(3), s4 = i == T(4);
    r = s1 ? q : (s4 ? t : ((s2 | s3) ? p : v));
    g = (s1 | s2) ? v : (s0 ? t : (s3 ? q : p));
    b = (s3 | s4) ? v : (s2 ? t : ((s0 | s1) ? p : q));
    const auto flat = s == T(0);
    r = flat ? v : r;
    g = flat ? v : g;
    b = flat ? v : b;
}

// Eight float lanes' picks among v, m, up and down by sextant, as HslValues' selects
// make them: each channel's choice is two bits per sextant, each bit a word with the
// sextant's bit at its place, shifted left by lane to the sign, which is all a blend
// reads. Sextant 0's choices are both bits clear, which every sextant past 5 and
// every count out of 0..31 (sextants below 0 or past 31: the shift gives 0) give as
// well, so out of range is sextant 0 there too.
template <class V>
inline void SextantPicks(const IntsFor<V>& sextant, const V& v, const V& m, const V& up, const V& down, V& r, V& g,
                         V& b)
{
    const __m256i counts = _mm256_sub_epi32(_mm256_set1_epi32(31), std::bit_cast<__m256i>(sextant));
    auto bit = [&](int word) { return _mm256_castsi256_ps(_mm256_sllv_epi32(_mm256_set1_epi32(word), counts)); };
    auto pick = [](__m256 low, __m256 high, const V& c0, const V& c1, const V& c2, const V& c3) {
        const __m256 a = _mm256_blendv_ps(std::bit_cast<__m256>(c0), std::bit_cast<__m256>(c1), low);
        const __m256 z = _mm256_blendv_ps(std::bit_cast<__m256>(c2), std::bit_cast<__m256>(c3), low);
        return std::bit_cast<V>(_mm256_blendv_ps(a, z, high));
    };
    // Sextants 5..0 from the left: r takes v, down, m, m, up, v (choices 0 1 2 2 3 0 of
    // v, down, m, up); g up, v, v, down, m, m (0 1 1 2 3 3 of up, v, down, m); b m, m,
    // up, v, v, down (0 0 1 2 2 3 of m, up, v, down).
    const __m256 highGB = bit(0b111000);
    r = pick(bit(0b010010), bit(0b011100), v, down, m, up);
    g = pick(bit(0b110110), highGB, up, v, down, m);
    b = pick(bit(0b100100), highGB, m, up, v, down);
}

// HSL to byte-scale values (see HsvValues). kClampLow false leaves out the
// clamp at 0 for callers whose bytes saturate there anyway (the float lanes).
template <class V, bool kClampLow = true>
inline void HslValues(const V& h, const V& s, const V& l, V& r, V& g, V& b)
{
    using T = ElemOf<V>;
    const V v = l <= T(0.5) ? l * (T(1) + s) : l + s - l * s;
    const V m = T(2) * l - v, h6 = h / T(360) * T(6);
    // The sextant as a whole number (see HsvValues); out of range it is the first.
    const V sextant = WholeOf(h6);
    // v sv as the converter forms it; the float lanes take v - m, which that
    // stands for to three roundings (see the bounds below), without the division.
    V vs;
    if constexpr (std::is_same_v<T, float>) vs = v - m;
    else vs = v * ((v - m) / v);
    const V vsf = vs * (h6 - sextant);
    const V up = m + vsf, down = v - vsf;
    if constexpr (sizeof(V) == 32 && std::is_same_v<T, float>) {
        SextantPicks(TruncOf(h6), v, m, up, down, r, g, b);
    } else {
        const auto s1 = sextant == T(1), s2 = sextant == T(2), s3 = sextant == T(3), s4 = sextant == T(4),
                   s5 = sextant == T(5);
        r = s1 ? down : (s4 ? up : ((s2 | s3) ? m : v));
        g = (s1 | s2) ? v : (s3 ? down : ((s4 | s5) ? m : up));
        b = (s3 | s4) ? v : (s2 ? up : (s5 ? down : m));
    }
    // Clamped to 0..255 as the converter does; the top is left to ByteOf's clamp,
    // which gives the same byte (c + 0.05 past 255 clamps to 255 either way).
    const V zero = {};
    r *= T(255);
    g *= T(255);
    b *= T(255);
    if constexpr (kClampLow) {
        r = Max0(r);
        g = Max0(g);
        b = Max0(b);
    }
    // Black where the lightness leaves no value, the grey of L where there is no hue.
    const auto black = v <= T(0), grey = h < T(0);
    const V lg = l * T(255);
    r = grey ? lg : (black ? zero : r);
    g = grey ? lg : (black ? zero : g);
    b = grey ? lg : (black ? zero : b);
}

// HSL (kHsl) or HSV values, and their bytes from the double lanes.
template <bool kHsl, class V>
inline void ModelValues(const V& h, const V& s, const V& t, V& r, V& g, V& b)
{
    if constexpr (kHsl) HslValues(h, s, t, r, g, b);
    else HsvValues(h, s, t, r, g, b);
}

template <int N, bool kHsl>
inline void ModelBytes(const typename Lanes<N>::V& h, const typename Lanes<N>::V& s, const typename Lanes<N>::V& t,
                       typename Lanes<N>::I& R, typename Lanes<N>::I& G, typename Lanes<N>::I& B)
{
    typename Lanes<N>::V r, g, b;
    ModelValues<kHsl>(h, s, t, r, g, b);
    R = ByteOf(r);
    G = ByteOf(g);
    B = ByteOf(b);
}

// ---- Float lanes first, double lanes where they cannot decide ----
//
// The converters compute in doubles. The float lanes (twice as many a vector)
// run the same operations in single precision and keep a byte only where it is
// provably the converter's: the value plus and minus a bound on the difference
// between the two computations truncates to the same byte, and every case the
// lane took (sector, grey, black) is the one the doubles take. A group with any
// other lane goes through the double lanes whole. With u = 2^-24:
// - Hue: the float division is correctly rounded and monotone, and so is the
//   converters' h / 60 (h / 360 * 6 for HSL) to within 2^-49; for h in [0, 360)
//   a float h differs from a sector edge 60k by at least 2^-24 in h / 60, so the
//   sector is the same unless the float quotient is a whole number k; then it is
//   only taken when 60k == h, where both quotients are exactly k (they are, for
//   k = 0..5, in both precisions). The fractions differ by at most 6u (12.2u for HSL).
// - HSV: each value is v, v(1 - s), v(1 - fs) or v(1 - (1 - f)s), which the two
//   precisions give to within u|v|(10|s| + 4); with the + 0.05 and its rounding
//   the byte-scale values differ by less than 2^-20 (|v|(|s| + 1) + 1).
// - HSL: with A = |l| + |s| + |ls|, v is within 3uA; v sv is (v - m) to three
//   roundings in the doubles (one in the floats, which skip the division); the values
//   times 255 differ by less than 255 * 105 uA < 2^-9 A, and the lane is black in
//   both only where v is 0 (l == 0) or farther from 0 than 2^-20 A + 2^-120.
// The bounds hold for finite, moderate inputs: an A or |v|(|s| + 1) of 2^20 or
// more, NaN and infinity go to the doubles.

template <class F>
inline F AbsOf(F x)
{
    return std::bit_cast<F>(std::bit_cast<IntsFor<F>>(x) & 0x7fffffff);
}

// Lanes whose three bytes the bound decides: each c + 0.05 lies farther than the
// bound from every whole number, so the doubles' value, within the bound of it,
// lies between the same two whole numbers and truncates, and clamps, the same way.
// The distance is exact (y less its nearest whole number), and one compare of the
// least of the three serves all. (The callers' limits keep every value well inside
// the int32 range; where a case leaves the values unbounded the lane is undecided
// anyway, so the minimum's way with NaN does not matter.)
template <class F>
inline F WholeDistance(const F& c)
{
    const F y = c + 0.05f;
    F n;
    if constexpr (sizeof(F) == 64) n = _mm512_roundscale_ps(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    else if constexpr (sizeof(F) == 32) n = _mm256_round_ps(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    else n = _mm_round_ps(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    return AbsOf(y - n);
}

template <class F>
inline IntsFor<F> BytesDecided(const F& r, const F& g, const F& b, const F& e)
{
    F d;
    if constexpr (sizeof(F) == 64) d = _mm512_min_ps(WholeDistance(r), _mm512_min_ps(WholeDistance(g), WholeDistance(b)));
    else if constexpr (sizeof(F) == 32) d = _mm256_min_ps(WholeDistance(r), _mm256_min_ps(WholeDistance(g), WholeDistance(b)));
    else d = _mm_min_ps(WholeDistance(r), _mm_min_ps(WholeDistance(g), WholeDistance(b)));
    return d > e;
}

template <class F>
inline IntsFor<F> HsvDecided(const F& h, const F& s, const F& v, const F& r, const F& g, const F& b)
{
    const F h60 = h / 60.0f, f = h60 - WholeOf(h60);
    const F scale = AbsOf(v) * (AbsOf(s) + 1.0f);
    const F e = (scale + 1.0f) * 0x1p-20f;
    const auto sector = (h60 >= 0.0f) & (h60 < 6.0f) & ((f != 0.0f) | (h60 * 60.0f == h));
    return sector & (scale < 0x1p20f) & BytesDecided(r, g, b, e);
}

template <class F>
inline IntsFor<F> HslDecided(const F& h, const F& s, const F& l, const F& r, const F& g, const F& b)
{
    const F v = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    const F h6 = h / 360.0f * 6.0f, f = h6 - WholeOf(h6);
    // The lanes with l and s in 0..1 only (their bits, unsigned, at most 1's; -0
    // and NaN fail), for which A is at most 3: the bounds at A = 3 serve them all,
    // the others go to the doubles. In the lightness' range that is nearly all.
    using U = typename IntsOf<F>::unsigned_type;
    const U lb = std::bit_cast<U>(l), sb = std::bit_cast<U>(s);
    const auto unit = (lb > sb ? lb : sb) <= 0x3f800000u;
    constexpr float e = 3 * 0x1p-9f + 0x1p-20f, ev = 3 * 0x1p-20f + 0x1p-120f;
    const auto grey = h < 0.0f, black = v <= 0.0f;
    const auto blackSure = (v > ev) | (l == 0.0f);
    const auto sector = (h6 >= 0.0f) & (h6 < 6.0f) & ((f != 0.0f) | (h6 * 60.0f == h));
    const auto cases = grey | (blackSure & (black | sector));
    return cases & unit & BytesDecided(r, g, b, F{} + e);
}

template <int N>
struct FloatLanes {
    typedef float F __attribute__((vector_size(N * 8)));  // 2N floats: the double vector's size
    typedef int32_t I __attribute__((vector_size(N * 8)));
};

// 2N packed float pixels from x on, into their three channels.
template <int N>
inline void PackedFloatsW(const float* src, uint32_t x, typename FloatLanes<N>::F& a, typename FloatLanes<N>::F& b,
                          typename FloatLanes<N>::F& c)
{
    using F = typename FloatLanes<N>::F;
    F f0, f1, f2;
    const float* p = src + size_t(x) * 3;
    if constexpr (N == 8) {
        // Each channel's first samples from the first two loads, the rest from the third.
        std::memcpy(&f0, p, sizeof f0);
        std::memcpy(&f1, p + 16, sizeof f1);
        std::memcpy(&f2, p + 32, sizeof f2);
        a = __builtin_shufflevector(
            __builtin_shufflevector(f0, f1, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0), f2, 0, 1, 2, 3, 4,
            5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
        b = __builtin_shufflevector(
            __builtin_shufflevector(f0, f1, 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0), f2, 0, 1, 2, 3, 4,
            5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30);
        c = __builtin_shufflevector(
            __builtin_shufflevector(f0, f1, 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0), f2, 0, 1, 2, 3, 4,
            5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31);
    } else if constexpr (N == 4) {
        // Pixels 0-3 in the low halves and 4-7 in the high ones, so that the
        // shuffles stay within each half.
        auto halves = [](const float* lo) {
            return std::bit_cast<F>(_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(lo + 12), 1));
        };
        f0 = halves(p);
        f1 = halves(p + 4);
        f2 = halves(p + 8);
        a = __builtin_shufflevector(__builtin_shufflevector(f0, f1, 0, 3, 10, 10, 4, 7, 14, 14), f2, 0, 1, 2, 9, 4, 5,
                                    6, 13);
        b = __builtin_shufflevector(__builtin_shufflevector(f0, f1, 1, 8, 11, 11, 5, 12, 15, 15), f2, 0, 1, 2, 10, 4, 5,
                                    6, 14);
        c = __builtin_shufflevector(__builtin_shufflevector(f0, f1, 2, 9, 9, 9, 6, 13, 13, 13), f2, 0, 1, 8, 11, 4, 5,
                                    12, 15);
    } else {
        std::memcpy(&f0, p, sizeof f0);
        std::memcpy(&f1, p + 4, sizeof f1);
        std::memcpy(&f2, p + 8, sizeof f2);
        a = __builtin_shufflevector(__builtin_shufflevector(f0, f1, 0, 3, 6, 6), f2, 0, 1, 2, 5);
        b = __builtin_shufflevector(__builtin_shufflevector(f0, f1, 1, 4, 7, 7), f2, 0, 1, 2, 6);
        c = __builtin_shufflevector(__builtin_shufflevector(f0, f1, 2, 5, 5, 5), f2, 0, 1, 4, 7);
    }
}

// The low or high half of the float lanes widened to the double lanes.
template <int N>
inline typename Lanes<N>::V HalfWidened(const typename FloatLanes<N>::F& f, bool high)
{
    if constexpr (N == 8) {
        const __m512 v = std::bit_cast<__m512>(f);
        return _mm512_cvtps_pd(high ? _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1))
                                    : _mm512_castps512_ps256(v));
    } else if constexpr (N == 4) return _mm256_cvtps_pd(high ? _mm256_extractf128_ps(f, 1) : _mm256_castps256_ps128(f));
    else return _mm_cvtps_pd(high ? _mm_movehl_ps(f, f) : __m128(f));
}

// 2N pixels' bytes (int32 lanes saturated to 0..255) stored as packed or spread
// pixels; packed, by saturating packs (signed to 16 bits, then unsigned to 8,
// which keeps the order of the whole int32 range) and one byte shuffle. room: the
// row has space for a whole vector past the pixels, which later ones overwrite.
template <int N>
inline void StoreBytesW(uint8_t* d, uint32_t oc, uint32_t x, bool room, const typename FloatLanes<N>::I& r,
                        const typename FloatLanes<N>::I& g, const typename FloatLanes<N>::I& b)
{
    if (oc == 3) {
        uint8_t* p = d + size_t(x) * 3;
        if constexpr (N == 8) {
            const __m512i R = std::bit_cast<__m512i>(r), G = std::bit_cast<__m512i>(g), B = std::bit_cast<__m512i>(b);
            // Per 128-bit lane k: R, G, B, B of pixels 4k .. 4k + 3; one byte permute
            // puts the sixteen pixels in the first 48 bytes.
            const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(R, G), _mm512_packs_epi32(B, B));
            // Byte 3i + c takes lane i / 4's channel c, pixel i % 4.
            const __m512i order = _mm512_set_epi8(
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 59, 55, 51, 58, 54, 50, 57, 53, 49, 56, 52, 48, 43, 39,
                35, 42, 38, 34, 41, 37, 33, 40, 36, 32, 27, 23, 19, 26, 22, 18, 25, 21, 17, 24, 20, 16, 11, 7, 3, 10, 6,
                2, 9, 5, 1, 8, 4, 0);
            const __m512i out = _mm512_permutexvar_epi8(order, bytes);
            if (room) _mm512_storeu_si512(p, out);
            else _mm512_mask_storeu_epi8(p, (__mmask64(1) << 48) - 1, out);
        } else if constexpr (N == 4) {
            const __m256i R = std::bit_cast<__m256i>(r), G = std::bit_cast<__m256i>(g), B = std::bit_cast<__m256i>(b);
            // Per half: R0-3 G0-3 B0-3 B0-3, then the half's four pixels in its first twelve bytes.
            const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(R, G), _mm256_packs_epi32(B, B));
            const __m256i pixels = _mm256_shuffle_epi8(
                bytes, _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4, 8, 1, 5, 9, 2, 6, 10,
                                        3, 7, 11, -1, -1, -1, -1));
            const __m256i out = _mm256_permutevar8x32_epi32(pixels, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
            if (room) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(out));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(out, 1));
            }
        } else {
            const __m128i R = std::bit_cast<__m128i>(r), G = std::bit_cast<__m128i>(g), B = std::bit_cast<__m128i>(b);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(R, G), _mm_packs_epi32(B, B));
            const __m128i out = _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1));
            if (room) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p), out);
                const int32_t last = _mm_extract_epi32(out, 2);
                std::memcpy(p + 8, &last, 4);
            }
        }
        return;
    }
    for (int j = 0; j < 2 * N; ++j) {
        uint8_t* q = d + size_t(x + j) * oc;
        q[0] = static_cast<uint8_t>(std::clamp(r[j], 0, 255));
        q[1] = static_cast<uint8_t>(std::clamp(g[j], 0, 255));
        q[2] = static_cast<uint8_t>(std::clamp(b[j], 0, 255));
    }
}

template <int N>
inline bool AllLanes(const typename FloatLanes<N>::I& m)
{
    if constexpr (N == 8) return _mm512_test_epi32_mask(std::bit_cast<__m512i>(m), std::bit_cast<__m512i>(m)) == 0xffff;
    else if constexpr (N == 4) return _mm256_movemask_ps(std::bit_cast<__m256>(m)) == 0xff;
    else return _mm_movemask_ps(std::bit_cast<__m128>(m)) == 0xf;
}

// The same for a comparison of double lanes.
template <class Mask>
inline bool AllDoubleLanes(const Mask& m)
{
    if constexpr (sizeof(Mask) == 32) return _mm256_movemask_pd(std::bit_cast<__m256d>(m)) == 0xf;
    else return _mm_movemask_pd(std::bit_cast<__m128d>(m)) == 0x3;
}

// Packed float pixels in groups of 2N through the float lanes (a group the bound
// leaves undecided through the double lanes), the rest through the double lanes.
template <int N, bool kHsl>
void FloatRowsToBytes(const float* src, uint32_t ic, uint32_t n, uint8_t* dst, uint32_t oc)
{
    using F = typename FloatLanes<N>::F;
    using I = typename FloatLanes<N>::I;
    using V = typename Lanes<N>::V;
    using IN = typename Lanes<N>::I;
    uint32_t x = 0;
    if (ic == 3)
        for (; x + 2 * N <= n; x += 2 * N) {
            F a, b, c, r, g, bl;
            PackedFloatsW<N>(src, x, a, b, c);
            if constexpr (kHsl) HslValues<F, false>(a, b, c, r, g, bl);
            else HsvValues(a, b, c, r, g, bl);
            const I decided = kHsl ? HslDecided(a, b, c, r, g, bl) : HsvDecided(a, b, c, r, g, bl);
            // Unclamped: StoreBytesW saturates to 0..255. Where the bound decides,
            // c + 0.05 and the doubles' value truncate to the same whole number k,
            // and the converter's clamped byte is k saturated (0 for k <= 0, 255
            // for k >= 255); the bounds keep k well inside the int32 range.
            I R = TruncOf(r + 0.05f), G = TruncOf(g + 0.05f), B = TruncOf(bl + 0.05f);
            if (!AllLanes<N>(decided)) {
                IN rr[2], gg[2], bb[2];
                for (int half = 0; half < 2; ++half) {
                    const V h = HalfWidened<N>(a, half), s = HalfWidened<N>(b, half), t = HalfWidened<N>(c, half);
                    ModelBytes<N, kHsl>(h, s, t, rr[half], gg[half], bb[half]);
                }
                if constexpr (N == 8) {
                    R = __builtin_shufflevector(rr[0], rr[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
                    G = __builtin_shufflevector(gg[0], gg[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
                    B = __builtin_shufflevector(bb[0], bb[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
                } else if constexpr (N == 4) {
                    R = __builtin_shufflevector(rr[0], rr[1], 0, 1, 2, 3, 4, 5, 6, 7);
                    G = __builtin_shufflevector(gg[0], gg[1], 0, 1, 2, 3, 4, 5, 6, 7);
                    B = __builtin_shufflevector(bb[0], bb[1], 0, 1, 2, 3, 4, 5, 6, 7);
                } else {
                    R = __builtin_shufflevector(rr[0], rr[1], 0, 1, 2, 3);
                    G = __builtin_shufflevector(gg[0], gg[1], 0, 1, 2, 3);
                    B = __builtin_shufflevector(bb[0], bb[1], 0, 1, 2, 3);
                }
            }
            StoreBytesW<N>(dst, oc, x, x + 3 * N <= n, R, G, B);
        }
    // The last few through double lanes of at most four, whose loads and stores
    // are written for those widths.
    constexpr int NT = N < 4 ? N : 4;
    for (; x < n; x += NT) {
        typename Lanes<NT>::V a, b, c;
        typename Lanes<NT>::I r, g, bl;
        Gather3<NT>(src, ic, x, n, a, b, c);
        ModelBytes<NT, kHsl>(a, b, c, r, g, bl);
        StoreBytes<NT>(dst, oc, x, n, r, g, bl);
    }
}

// ---- Bytes to HSV / HSL floats in float lanes ----
//
// From bytes every operand is a whole number below 2^24, exact in a float: the
// hue is 60 (off d + num) (+ 360 d) over d, the saturation d over mx (HSV) or over
// the lightness' denominator, all in byte units, and each comes from one correctly
// rounded float division of that exact ratio. The converters' doubles (of byte
// values or of the i / 255 fractions) lie within 2^-40 of the same ratio, and a
// ratio of whole numbers with a denominator up to 510 lies at least 2^-34 (of its
// size) from any point halfway between two floats, so their narrowing gives the
// same float. The lightness, (mx + mn) / 510, is the double product by 1 / 510
// narrowed, which the same margin makes the narrowed double quotient.

// 2N pixels from x on (x + 2N <= n) as whole-number floats.
template <int N>
inline void ByteLanes(const uint8_t* s, uint32_t ic, uint32_t x, uint32_t n, typename FloatLanes<N>::F& r,
                      typename FloatLanes<N>::F& g, typename FloatLanes<N>::F& b)
{
    using F = typename FloatLanes<N>::F;
    const uint8_t* p = s + size_t(x) * ic;
    if constexpr (N == 4) {
        if (ic == 3) {
            // Pixels 0-3 from the first load's bytes 0-11, pixels 4-7 from the second's 4-15.
            const __m256i v = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
            auto lane = [&](int a, int b2) {
                const __m256i m = _mm256_setr_epi8(a, -1, -1, -1, a + 3, -1, -1, -1, a + 6, -1, -1, -1, a + 9, -1, -1,
                                                   -1, b2, -1, -1, -1, b2 + 3, -1, -1, -1, b2 + 6, -1, -1, -1, b2 + 9,
                                                   -1, -1, -1);
                return std::bit_cast<F>(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(v, m)));
            };
            r = lane(0, 4);
            g = lane(1, 5);
            b = lane(2, 6);
            return;
        }
    } else {
        if (ic == 3 && x + 6 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            auto lane = [&](int a) {
                const __m128i m = _mm_setr_epi8(a, -1, -1, -1, a + 3, -1, -1, -1, a + 6, -1, -1, -1, a + 9, -1, -1, -1);
                return std::bit_cast<F>(_mm_cvtepi32_ps(_mm_shuffle_epi8(v, m)));
            };
            r = lane(0);
            g = lane(1);
            b = lane(2);
            return;
        }
    }
    for (int j = 0; j < 2 * N; ++j, p += ic) {
        r[j] = p[0];
        g[j] = p[1];
        b[j] = p[2];
    }
}

// (mx + mn) / 510 narrowed from the double product (see above).
template <int N>
inline typename FloatLanes<N>::F LightnessOf(const typename FloatLanes<N>::F& sum)
{
    using F = typename FloatLanes<N>::F;
    constexpr double k = 1.0 / 510;
    if constexpr (N == 4) {
        const __m256 v = std::bit_cast<__m256>(sum);
        const __m128 lo = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), _mm256_set1_pd(k)));
        const __m128 hi = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), _mm256_set1_pd(k)));
        return std::bit_cast<F>(_mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1));
    } else {
        const __m128 v = std::bit_cast<__m128>(sum);
        const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(v), _mm_set1_pd(k)));
        const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), _mm_set1_pd(k)));
        return std::bit_cast<F>(_mm_movelh_ps(lo, hi));
    }
}

template <bool kHsl, class F>
inline void ModelOfByteLanes(const F& r, const F& g, const F& b, F& h, F& s, F& t)
{
    const F zero = {};
    const F mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const F mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const F d = mx - mn;
    const auto red = r == mx, green = (r != mx) & (g == mx);
    const F num = red ? g - b : (green ? b - r : r - g);
    const F off = red ? zero : (green ? zero + 120.0f : zero + 240.0f);
    // A turn more where red's sector gives a negative hue.
    const F turn = (red & (num < 0.0f)) ? d * 360.0f : zero;
    const F hue = (num * 60.0f + off * d + turn) / d;
    if constexpr (kHsl) {
        const F sum = mx + mn, den = sum > 255.0f ? 510.0f - sum : sum;
        const auto grey = d == 0.0f;
        h = grey ? zero - 1.0f : hue;
        s = grey ? zero : d / den;
        t = LightnessOf<kWidthOf<F> / 2>(sum);
    } else {
        h = ((mx == 0.0f) | (d == 0.0f)) ? zero : hue;
        s = mx == 0.0f ? zero : d / mx;
        t = mx;
    }
}

// 2N pixels' three floats stored at pixel x (channel step oc).
template <int N>
inline void StoreFloatLanes(float* d, uint32_t oc, uint32_t x, const typename FloatLanes<N>::F& a,
                            const typename FloatLanes<N>::F& b, const typename FloatLanes<N>::F& c)
{
    float* p = d + size_t(x) * oc;
    if (oc == 3) {
        for (int half = 0; half < N / 2; ++half) {
            Floats4 o[3], qa, qb, qc;
            std::memcpy(&qa, reinterpret_cast<const float*>(&a) + 4 * half, sizeof qa);
            std::memcpy(&qb, reinterpret_cast<const float*>(&b) + 4 * half, sizeof qb);
            std::memcpy(&qc, reinterpret_cast<const float*>(&c) + 4 * half, sizeof qc);
            InterleaveFloats3(qa, qb, qc, o);
            std::memcpy(p + 12 * half, o, sizeof o);
        }
        return;
    }
    for (int j = 0; j < 2 * N; ++j, p += oc) {
        p[0] = a[j];
        p[1] = b[j];
        p[2] = c[j];
    }
}

// Whole groups of 2N pixels in the float lanes, the last few through the double lanes.
template <int N, bool kHsl>
void ModelBytesToFloats(const uint8_t* s, uint32_t ic, uint32_t n, float* d, uint32_t oc)
{
    using F = typename FloatLanes<N>::F;
    uint32_t x = 0;
    for (; x + 2 * N <= n; x += 2 * N) {
        F r, g, b, h, sat, t;
        ByteLanes<N>(s, ic, x, n, r, g, b);
        ModelOfByteLanes<kHsl>(r, g, b, h, sat, t);
        StoreFloatLanes<N>(d, oc, x, h, sat, t);
    }
    DoubleLanesToFloats<N, kHsl>(s, ic, x, n, d, oc);
}

template <int N, bool kHsl>
void PlanesToBytes(const double* p0, const double* p1, const double* p2, uint32_t n, uint8_t* dst, uint32_t oc)
{
    using V = typename Lanes<N>::V;
    using I = typename Lanes<N>::I;
    for (uint32_t x = 0; x < n; x += N) {
        I r, g, b;
        ModelBytes<N, kHsl>(Load<V>(p0 + x), Load<V>(p1 + x), Load<V>(p2 + x), r, g, b);
        StoreBytes<N>(dst, oc, x, n, r, g, b);
    }
}

template <int N>
void YccFromBytes(const uint8_t* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2)
{
    using V = typename Lanes<N>::V;
    for (uint32_t x = 0; x < n; x += N) {
        V R, G, B;
        Gather3<N>(s, ic, x, n, R, G, B);
        Store(p0 + x, 0.299 * R + 0.587 * G + 0.114 * B);
        Store(p1 + x, 0.5 * B - (0.3313 * G + 0.1687 * R) + 128);
        Store(p2 + x, 0.5 * R - 0.4187 * G - 0.0813 * B + 128);
    }
}

template <int N>
void YccToBytes(const double* p0, const double* p1, const double* p2, uint32_t n, uint8_t* dst, uint32_t oc)
{
    using V = typename Lanes<N>::V;
    for (uint32_t x = 0; x < n; x += N) {
        const V Y = Load<V>(p0 + x), Cb = Load<V>(p1 + x) - 128, Cr = Load<V>(p2 + x) - 128;
        StoreBytes<N>(dst, oc, x, n, ClampTruncV<N>(Y + 1.402 * Cr), ClampTruncV<N>(Y - 0.34414 * Cb - 0.71414 * Cr),
                      ClampTruncV<N>(Y + 1.772 * Cb));
    }
}

template <int N, class T>
void XyzFromSamples(const T* s, uint32_t ic, uint32_t n, const double* linear, const double* m, double* p0,
                    double* p1, double* p2)
{
    using V = typename Lanes<N>::V;
    const V zero = Splat<V>(0.0), one = Splat<V>(1.0);
    // The converter's c < 0 ? 0 : (c > 1 ? 1 : c) by max(0, c) then min(1, .): each
    // gives its second operand on NaN and on equal values, so NaN (signalling ones
    // too) and -0 pass as the selects pass them.
    auto clamp01 = [&](V c) {
        if constexpr (N == 4) return V(_mm256_min_pd(one, _mm256_max_pd(zero, c)));
        else return V(_mm_min_pd(one, _mm_max_pd(zero, c)));
    };
    const Matrix3 mm(m);
    for (uint32_t x = 0; x < n; x += N) {
        V a, b, c;
        Lookup3<N>(s, ic, x, n, linear, a, b, c);
        Store(p0 + x, clamp01(mm[0] * a + mm[1] * b + mm[2] * c));
        Store(p1 + x, clamp01(mm[3] * a + mm[4] * b + mm[5] * c));
        Store(p2 + x, clamp01(mm[6] * a + mm[7] * b + mm[8] * c));
    }
}

template <int N>
void XyzFromBytes(const uint8_t* s, uint32_t ic, uint32_t n, const double* linear, const double* m, double* p0,
                  double* p1, double* p2)
{
    XyzFromSamples<N>(s, ic, n, linear, m, p0, p1, p2);
}

template <int N>
void XyzFromWords(const uint16_t* s, uint32_t ic, uint32_t n, const double* linear, const double* m, double* p0,
                  double* p1, double* p2)
{
    XyzFromSamples<N>(s, ic, n, linear, m, p0, p1, p2);
}

// From here to the Lab and Luv kernels' end: long chains of dependent operations per
// channel (the cube root, divisions, the byte tables' look-ups) with the three
// channels independent. The compiler's first scheduling pass interleaves the
// channels' chains, which the processor's window alone does not reach. Scheduling
// reorders independent operations only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif

// One channel's byte: its octave bucket's first byte, one more at or past the
// bucket's next threshold. The clamp into 2^-12 .. 1 only picks the bucket (the end
// ones hold everything beyond; NaN takes the first); the compare takes v itself, so
// negative and NaN samples, in the first bucket below its next threshold, give 0.
template <int N>
inline typename Lanes<N>::I EncodedBytes(const typename Lanes<N>::V& v, const double* pairs)
{
    using V = typename Lanes<N>::V;
    using U = typename Lanes<N>::U;
    const V zero = Splat<V>(0.0), one = Splat<V>(1.0);
    V c;
    if constexpr (N == 4) c = _mm256_min_pd(_mm256_max_pd(v, Splat<V>(0x1p-12)), one);
    else c = _mm_min_pd(_mm_max_pd(v, Splat<V>(0x1p-12)), one);
    // Twice the bucket, the offset of its pair in doubles, by one logical shift.
    constexpr uint32_t kShift = 52 - EncodedByteTable::kOctaveBits - 1;
    const U at = ((std::bit_cast<U>(c) >> kShift) & ~uint64_t(1)) - 2 * EncodedByteTable::kOctaveBase;
    // Each lane's pair in one load; pairs 0 and 2, 1 and 3 side by side, so that
    // one unpack gathers the first bytes and another the thresholds.
    V first, next;
    if constexpr (N == 4) {
        const __m256d a = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(pairs + at[0])),
                                               _mm_loadu_pd(pairs + at[2]), 1);
        const __m256d b = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(pairs + at[1])),
                                               _mm_loadu_pd(pairs + at[3]), 1);
        first = _mm256_unpacklo_pd(a, b);
        next = _mm256_unpackhi_pd(a, b);
    } else {
        const __m128d a = _mm_loadu_pd(pairs + at[0]), b = _mm_loadu_pd(pairs + at[1]);
        first = _mm_unpacklo_pd(a, b);
        next = _mm_unpackhi_pd(a, b);
    }
    return TruncOf(first + (v >= next ? one : zero));
}

// Through the matrix to bytes, bytes(v) giving a channel's.
template <int N, class Bytes>
inline void XyzMatrixToBytes(const double* p0, const double* p1, const double* p2, uint32_t n, const double* m,
                             uint8_t* dst, uint32_t oc, Bytes bytes)
{
    using V = typename Lanes<N>::V;
    const Matrix3 mm(m);
    for (uint32_t x = 0; x < n; x += N) {
        const V X = Load<V>(p0 + x), Y = Load<V>(p1 + x), Z = Load<V>(p2 + x);
        StoreBytes<N>(dst, oc, x, n, bytes(mm[0] * X + mm[1] * Y + mm[2] * Z), bytes(mm[3] * X + mm[4] * Y + mm[5] * Z),
                      bytes(mm[6] * X + mm[7] * Y + mm[8] * Z));
    }
}

template <int N>
void XyzToBytes(const double* p0, const double* p1, const double* p2, uint32_t n, const double* m,
                const double* pairs, uint8_t* dst, uint32_t oc)
{
    XyzMatrixToBytes<N>(p0, p1, p2, n, m, dst, oc,
                        [&](const typename Lanes<N>::V& v) { return EncodedBytes<N>(v, pairs); });
}

// clamp(v x 255, 0, 255) is clamp(v, 0, 1) x 255: the product is monotone and 1 x 255 exact.
template <int N>
void XyzToLinearBytes(const double* p0, const double* p1, const double* p2, uint32_t n, const double* m, uint8_t* dst,
                      uint32_t oc)
{
    XyzMatrixToBytes<N>(p0, p1, p2, n, m, dst, oc,
                        [](const typename Lanes<N>::V& v) { return ClampTruncV<N>(v * 255.0); });
}

constexpr double kEps = 216.0 / 24389.0, kKap = 24389.0 / 27.0;  // as the converters' kEpsilon, kKappa

template <class V>
inline void LabQuotients(const V& l, const V& a, const V& b, V& fy, V& fx, V& fz)
{
    fy = (l + 16) / 116;
    fx = fy + a / 500;
    fz = fy - b / 200;
}

// Lab to XYZ with fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200 from
// quotients(l, a, b, fy, fx, fz): the divisions themselves, or (kOwn) a faster way
// to the same bits wherever every lane takes the cubes (convert_avx2_fma.cpp); the
// other groups take the divisions again.
template <int N, bool kOwn, class Quotients>
inline void LabToXyzBy(double* p0, double* p1, double* p2, uint32_t n, const double* white, Quotients quotients)
{
    using V = typename Lanes<N>::V;
    const double w0 = white[0], w1 = white[1], w2 = white[2];
    for (uint32_t x = 0; x < n; x += N) {
        const V l = Load<V>(p0 + x), a = Load<V>(p1 + x), b = Load<V>(p2 + x);
        V fy, fx, fz;
        quotients(l, a, b, fy, fx, fz);
        V fx3 = fx * fx * fx, fz3 = fz * fz * fz, fy3 = fy * fy * fy;
        auto cubeX = fx3 > kEps, cubeZ = fz3 > kEps;
        const auto cubeY = l > 8;
        // The divider bounds this loop: the linear parts' quotients only where a lane
        // takes one (dark colours and NaN); the selects would drop them anyway.
        if (AllDoubleLanes(cubeX & cubeY & cubeZ)) {
            Store(p0 + x, fx3 * w0);
            Store(p1 + x, fy3 * w1);
            Store(p2 + x, fz3 * w2);
            continue;
        }
        if constexpr (kOwn) {
            LabQuotients(l, a, b, fy, fx, fz);
            fx3 = fx * fx * fx;
            fz3 = fz * fz * fz;
            fy3 = fy * fy * fy;
            cubeX = fx3 > kEps;
            cubeZ = fz3 > kEps;
        }
        Store(p0 + x, (cubeX ? fx3 : (116 * fx - 16) / kKap) * w0);
        Store(p1 + x, (cubeY ? fy3 : l / kKap) * w1);
        Store(p2 + x, (cubeZ ? fz3 : (116 * fz - 16) / kKap) * w2);
    }
}

template <int N>
void LabToXyz(double* p0, double* p1, double* p2, uint32_t n, const double* white)
{
    using V = typename Lanes<N>::V;
    LabToXyzBy<N, false>(p0, p1, p2, n, white, [](const V& l, const V& a, const V& b, V& fy, V& fx, V& fz) {
        LabQuotients(l, a, b, fy, fx, fz);
    });
}

template <int N>
void XyzToLab(double* p0, double* p1, double* p2, uint32_t n, const double* white)
{
    using V = typename Lanes<N>::V;
    // The root or the linear part's quotient, by one division either way.
    auto F = [](const V& t) { return CubeRootOrQuotient<false>(t, t > kEps, kKap * t + 16, Splat<V>(116.0)); };
    const double w0 = white[0], w1 = white[1], w2 = white[2];
    // A white of Y 1 (the usual ones) leaves Y as it is: y / 1 is y bit for bit, and
    // a signalling NaN, which the division would quiet, comes out of the products below
    // quiet alike. The divider is this loop's bottleneck.
    auto run = [&]<bool kUnitY>() {
        for (uint32_t x = 0; x < n; x += N) {
            const V tx = Load<V>(p0 + x) / w0, ty = kUnitY ? Load<V>(p1 + x) : Load<V>(p1 + x) / w1,
                    tz = Load<V>(p2 + x) / w2;
            // Where every lane takes the root (all but dark colours and NaN), the root
            // alone: the linear part and the selects are multiplies and blends, on the
            // ports the root keeps busy.
            V fx, fy, fz;
            if (AllDoubleLanes((tx > kEps) & (ty > kEps) & (tz > kEps))) {
                fx = CubeRoot<false>(tx);
                fy = CubeRoot<false>(ty);
                fz = CubeRoot<false>(tz);
            } else {
                fx = F(tx);
                fy = F(ty);
                fz = F(tz);
            }
            Store(p0 + x, 116 * fy - 16);
            Store(p1 + x, 500 * (fx - fy));
            Store(p2 + x, 200 * (fy - fz));
        }
    };
    if (w1 == 1.0) run.template operator()<true>();
    else run.template operator()<false>();
}

template <int N>
void LuvToXyz(double* p0, double* p1, double* p2, uint32_t n, const double* white, double un, double vn)
{
    using V = typename Lanes<N>::V;
    const double w1 = white[1];
    for (uint32_t x = 0; x < n; x += N) {
        const V l = Load<V>(p0 + x), u = Load<V>(p1 + x), v = Load<V>(p2 + x);
        const V fy = (l + 16) / 116;
        const V Y = (fy >= 6.0 / 29.0 ? fy * fy * fy : (fy - 4.0 / 29.0) * (108.0 / 841.0)) * w1;
        const auto lit = l != 0;
        const V up = (lit ? u / l : u) / 13 + un, vp = (lit ? v / l : v) / 13 + vn;
        Store(p1 + x, Y);
        Store(p0 + x, Y * 9 * up / (4 * vp));
        Store(p2 + x, Y * ((3 - 0.75 * up) / vp - 5));
    }
}

template <int N>
void XyzToLuv(double* p0, double* p1, double* p2, uint32_t n, const double* white, double un, double vn)
{
    using V = typename Lanes<N>::V;
    const double w1 = white[1];
    // As for Lab, a white of Y 1 leaves Y as it is: a signalling NaN the division would
    // quiet takes the linear part, whose product quiets it alike.
    auto run = [&]<bool kUnitY>() {
        for (uint32_t i = 0; i < n; i += N) {
            const V x = Load<V>(p0 + i), y = Load<V>(p1 + i), z = Load<V>(p2 + i);
            const V d = x + 15 * y + 3 * z;
            const auto some = d > 0;
            const V zero = Splat<V>(0.0);
            const V up = some ? 4 * x / d : zero, vp = some ? 9 * y / d : zero;
            const V t = kUnitY ? y : y / w1;
            const V L = t >= kEps ? 116 * CubeRoot<false>(t) - 16 : 116 * (7.787037037037037 * t + 4.0 / 29.0) - 16;
            Store(p0 + i, L);
            Store(p1 + i, 13 * L * (up - un));
            Store(p2 + i, 13 * L * (vp - vn));
        }
    };
    if (w1 == 1.0) run.template operator()<true>();
    else run.template operator()<false>();
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// Interleaved float or double samples widened into the planes and narrowed back;
// packed pixels by a loop of fixed step, which vectorises.
template <class T>
void PlanesFrom(const T* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2)
{
    if (ic == 3) {
        for (uint32_t i = 0; i < n; ++i) {
            p0[i] = s[3 * size_t(i)];
            p1[i] = s[3 * size_t(i) + 1];
            p2[i] = s[3 * size_t(i) + 2];
        }
        return;
    }
    for (uint32_t i = 0; i < n; ++i, s += ic) {
        p0[i] = s[0];
        p1[i] = s[1];
        p2[i] = s[2];
    }
}

template <class T>
void PlanesTo(const double* p0, const double* p1, const double* p2, uint32_t n, T* d, uint32_t oc)
{
    if (oc == 3) {
        for (uint32_t i = 0; i < n; ++i) {
            d[3 * size_t(i)] = static_cast<T>(p0[i]);
            d[3 * size_t(i) + 1] = static_cast<T>(p1[i]);
            d[3 * size_t(i) + 2] = static_cast<T>(p2[i]);
        }
        return;
    }
    for (uint32_t i = 0; i < n; ++i, d += oc) {
        d[0] = static_cast<T>(p0[i]);
        d[1] = static_cast<T>(p1[i]);
        d[2] = static_cast<T>(p2[i]);
    }
}

// Packed pixels by 16-byte stores that pass the caches by, once the row reaches a
// 16-byte boundary at a pixel; the pixels before it and the last few by plain stores.
// Other channel counts take the plain stores.
inline void PlanesToStreamedFloats(const double* p0, const double* p1, const double* p2, uint32_t n, float* d,
                                   uint32_t oc)
{
    uint32_t i = 0;
    if (oc == 3) {
        // A float row off its own alignment never reaches a 16-byte boundary at a pixel.
        if ((reinterpret_cast<uintptr_t>(d) & 3) != 0) i = n;
        while (i < n && (reinterpret_cast<uintptr_t>(d + 3 * size_t(i)) & 15) != 0) ++i;
        PlanesTo<float>(p0, p1, p2, i, d, 3);
        for (; i + 4 <= n; i += 4) {
            auto narrow = [&](const double* p) {
                return std::bit_cast<Floats4>(
                    _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p + i)), _mm_cvtpd_ps(_mm_loadu_pd(p + i + 2))));
            };
            Floats4 o[3];
            InterleaveFloats3(narrow(p0), narrow(p1), narrow(p2), o);
            float* q = d + 3 * size_t(i);
            for (int k = 0; k < 3; ++k) _mm_stream_ps(q + 4 * k, std::bit_cast<__m128>(o[k]));
        }
    }
    if (i < n) PlanesTo<float>(p0 + i, p1 + i, p2 + i, n - i, d + size_t(i) * oc, oc);
}

inline void PlanesToStreamedDoubles(const double* p0, const double* p1, const double* p2, uint32_t n, double* d,
                                    uint32_t oc)
{
    uint32_t i = 0;
    if (oc == 3) {
        if ((reinterpret_cast<uintptr_t>(d) & 7) != 0) i = n;
        else if ((reinterpret_cast<uintptr_t>(d) & 15) != 0) i = 1;
        PlanesTo<double>(p0, p1, p2, std::min(i, n), d, 3);
        for (; i + 2 <= n; i += 2) {
            const __m128d r = _mm_loadu_pd(p0 + i), g = _mm_loadu_pd(p1 + i), b = _mm_loadu_pd(p2 + i);
            double* q = d + 3 * size_t(i);
            _mm_stream_pd(q, _mm_unpacklo_pd(r, g));      // r0 g0
            _mm_stream_pd(q + 2, _mm_shuffle_pd(b, r, 2));  // b0 r1
            _mm_stream_pd(q + 4, _mm_unpackhi_pd(g, b));  // g1 b1
        }
    }
    if (i < n) PlanesTo<double>(p0 + i, p1 + i, p2 + i, n - i, d + size_t(i) * oc, oc);
}

inline void StoreFence() { _mm_sfence(); }

template <int N>
constexpr ColourRowKernels MakeColourKernels()
{
    return ColourRowKernels{ModelFromBytes<N, false>, ModelFromBytes<N, true>, PlanesToBytes<N, false>,
                            PlanesToBytes<N, true>, YccFromBytes<N>,
                            YccToBytes<N>,   XyzFromBytes<N>, XyzFromWords<N>, XyzToBytes<N>,
                            XyzToLinearBytes<N>,
                            LabToXyz<N>,     XyzToLab<N>,     LuvToXyz<N>,     XyzToLuv<N>,
                            PlanesFrom<float>, PlanesFrom<double>, PlanesTo<float>, PlanesTo<double>,
                            PlanesToStreamedFloats, PlanesToStreamedDoubles, StoreFence,
                            FloatRowsToBytes<N, false>, FloatRowsToBytes<N, true>, ModelBytesToFloats<N, false>,
                            ModelBytesToFloats<N, true>};
}

}  // namespace colour_rows
}  // namespace
}  // namespace Rastergem::CRGColorConversion
