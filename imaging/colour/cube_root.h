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

}  // namespace cube_root_detail

template <class D>
inline D CubeRoot(D x)
{
    using namespace cube_root_detail;
    using U = typename Bits<D>::type;
    const U bits = std::bit_cast<U>(x);
    const U sign = bits & 0x8000000000000000ull;
    const D ax = std::bit_cast<D>(bits ^ sign);
    // Subnormals scaled by 2^54 (exact) so that the split below sees a normal number.
    const auto tiny = ax < 0x1p-1022;
    const D a = tiny ? ax * 0x1p54 : ax;
    const U ab = std::bit_cast<U>(a);

    // Biased exponent E = 3j + r (r = 0, 1, 2), so |x| = m * 2^(3k) with m in [1, 8)
    // and k = j - 341. floor(E / 3) as the nearest integer to (E - 1) / 3, whose
    // fraction is never near a half; E and j travel through doubles by the 2^52 trick.
    const U E = ab >> 52;
    const D Ed = std::bit_cast<D>(E | 0x4330000000000000ull) - 0x1p52;
    const D jd = (Ed - 1) * (1.0 / 3) + 0x1.8p52;
    const U j = std::bit_cast<U>(jd) - 0x4338000000000000ull;
    const U r = E - ((j << 1) + j);
    const U k = j - 341 - (tiny ? Same<U>(18) : Same<U>(0));
    const U fraction = ab & 0x000fffffffffffffull;
    const D m = std::bit_cast<D>(fraction | ((r + 1023) << 52));
    const D f = std::bit_cast<D>(fraction | 0x3ff0000000000000ull);

    // Start: cbrt(f) on [1, 2) to 2^-22 relative, times the cube root of 2^r.
    D y = Same<D>(-0.0028597025266770488);
    y = y * f + 0.03090476293337077;
    y = y * f - 0.14447296036300059;
    y = y * f + 0.3853674372609397;
    y = y * f - 0.6661815728169065;
    y = y * f + 0.9501013342853618;
    y = y * f + 0.4471408724391984;
    const auto r1 = r == 1, r2 = r == 2;
    y *= r1 ? Same<D>(1.2599210498948732) : (r2 ? Same<D>(1.5874010519681994) : Same<D>(1.0));

    // One Halley step y + y (m - y^3) / (2 y^3 + m). The residual m - y^3 decides the
    // last bits, so it is taken without rounding error to speak of: y = h + l with h
    // of 17 significant bits, whose square and cube are exact, and m - h^3 exact too
    // (the two are within a factor of two of each other).
    const D h = std::bit_cast<D>(std::bit_cast<U>(y) & 0xfffffff000000000ull);
    const D l = y - h;
    const D h2 = h * h, h3 = h2 * h;
    const D rest = l * (3 * h2 + l * (3 * h + l));
    const D residual = (m - h3) - rest;
    const D y3 = m - residual;
    y = y + y * residual / (2 * y3 + m);

    // The exponent put back (y is in [1, 2], the result always normal), then the sign.
    const D root = std::bit_cast<D>((std::bit_cast<U>(y) + (k << 52)) | sign);
    const auto finite = (ax > 0) & (ax < __builtin_inf());
    return finite ? root : x;
}

}  // namespace Rastergem::CRGColorConversion
