// The colour converters' cube root, written once for double and for the vector
// kernels' GCC vector types of doubles: every build runs the same operations in
// the same order (no branches, no tables, cases as selects) and so gives the same
// bits, whatever the C library's cbrt would have said. Faithful (under one unit in
// the last place; nearly always the correctly rounded double) for every double:
// odd root of negatives, subnormals, +-0, +-inf and NaN pass through. Build the
// includers without fused multiply-adds (-ffp-contract=off), as the kernels are.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Rastergem::CRGColorConversion {

namespace cube_root_detail {

// The unsigned 64-bit lanes of the same width as D.
template <class D>
struct Bits {
    typedef uint64_t type __attribute__((vector_size(sizeof(D))));
};
template <>
struct Bits<double> {
    using type = uint64_t;
};

// A constant in every lane of T (or T itself for a scalar).
template <class T, class S>
inline T Same(S x)
{
    if constexpr (std::is_scalar_v<T>) {
        return T(x);
    } else {
        T v;
        for (unsigned j = 0; j < sizeof(T) / 8; ++j) v[j] = x;
        return v;
    }
}

// x 43691 for lanes below 2^32: on AVX2 and SSE2 by the multiply of low halves, which
// the compiler's general 64-bit product would take three of.
template <class U>
inline U Times43691(U e)
{
    if constexpr (std::is_scalar_v<U>) {
        return e * 43691;
    } else {
#if defined(__AVX2__)
        if constexpr (sizeof(U) == 32) return U(_mm256_mul_epu32(__m256i(e), _mm256_set1_epi64x(43691)));
#endif
#if defined(__SSE2__)
        if constexpr (sizeof(U) == 16) return U(_mm_mul_epu32(__m128i(e), _mm_set1_epi64x(43691)));
#endif
        return e * 43691;
    }
}

}  // namespace cube_root_detail

// The cube root of x where `useRoot` holds, num / den elsewhere: a caller whose
// other case is a quotient shares the root's one division with it (the kernels'
// lanes take both cases). Each case gives exactly what it gives alone.
// kAnyInput false leaves out the steps for negatives and subnormals: for callers
// whose roots are of positive normal numbers, +inf or NaN only (the Lab and Luv
// formulas past their threshold), where it gives the general form's bits.
template <bool kAnyInput = true, class D, class Mask>
[[gnu::always_inline]] inline D CubeRootOrQuotient(D x, Mask useRoot, D num, D den)
{
    using namespace cube_root_detail;
    using U = typename Bits<D>::type;
    const U bits = std::bit_cast<U>(x);
    const U sign = kAnyInput ? bits & 0x8000000000000000ull : Same<U>(0);
    const D ax = kAnyInput ? std::bit_cast<D>(bits & 0x7fffffffffffffffull) : x;
    // Subnormals scaled by 2^54 (exact) so that the split below sees a normal number.
    const auto tiny = ax < 0x1p-1022;
    const D a = kAnyInput ? (tiny ? ax * 0x1p54 : ax) : ax;
    const U ab = std::bit_cast<U>(a);

    // |a| = m 2^(3k) with m in [1, 8): for the biased exponent E, k = floor(E / 3) - 341,
    // floor(E / 3) as (E x 43691) >> 17, exact for every E below 2^16 (E is at most
    // 4095, a NaN's sign bit included) and a product below 2^32, so one multiply of
    // the low halves per lane; m is a with 3k taken off its exponent.
    const U E = ab >> 52;
    const U ks = (Times43691(E) >> 17) - 341;
    const D m = std::bit_cast<D>(ab - (((ks << 1) + ks) << 52));
    const U k = kAnyInput ? ks - (tiny ? Same<U>(18) : Same<U>(0)) : ks;
    const D f = std::bit_cast<D>((ab & 0x000fffffffffffffull) | 0x3ff0000000000000ull);

    // Start: cbrt(f) on [1, 2) to 2^-22 relative (f: m's significand), times the cube
    // root of m / f (1, 2 or 4); by pairs of terms, for short dependency chains.
    const D f2 = f * f;
    const D p01 = 0.9501013342853618 * f + 0.4471408724391984;
    const D p23 = 0.3853674372609397 * f - 0.6661815728169065;
    const D p45 = 0.03090476293337077 * f - 0.14447296036300059;
    const D p456 = p45 + f2 * -0.0028597025266770488;
    D y = (p01 + f2 * p23) + (f2 * f2) * p456;
    y *= m < 2 ? Same<D>(1.0) : (m < 4 ? Same<D>(1.2599210498948732) : Same<D>(1.5874010519681994));

    // One Halley step y + y (m - y^3) / (2 y^3 + m). The residual m - y^3 decides the
    // last bits, so it is taken exactly but for one rounding: y cut to 26 significant
    // bits (the start is good to 22), so y^2 = A is exact; A split into halves of 26
    // and 27 bits, so both products with y are exact; and m - hi exact as well, the
    // two being within a factor of two of each other.
    y = std::bit_cast<D>(std::bit_cast<U>(y) & 0xfffffffff8000000ull);
    const D A = y * y;
    const D Ahi = std::bit_cast<D>(std::bit_cast<U>(A) & 0xfffffffff8000000ull);
    const D Alo = A - Ahi;
    const D residual = (m - Ahi * y) - Alo * y;
    const D y3 = m - residual;
    const D q = (useRoot ? y * residual : num) / (useRoot ? 2 * y3 + m : den);
    y = y + q;

    // The exponent put back (y is in [1, 2], the result always normal), then the sign.
    const D root = std::bit_cast<D>((std::bit_cast<U>(y) + (k << 52)) | sign);
    if constexpr (kAnyInput) {
        const auto finite = (ax > 0) & (ax < __builtin_inf());
        return useRoot ? (finite ? root : x) : q;
    } else {
        return useRoot ? (x < __builtin_inf() ? root : x) : q;
    }
}

template <bool kAnyInput = true, class D>
[[gnu::always_inline]] inline D CubeRoot(D x)
{
    using namespace cube_root_detail;
    return CubeRootOrQuotient<kAnyInput>(x, Same<D>(0.0) == Same<D>(0.0), Same<D>(0.0), Same<D>(1.0));
}

}  // namespace Rastergem::CRGColorConversion
