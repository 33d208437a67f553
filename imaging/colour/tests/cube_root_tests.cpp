// The converters' cube root: faithful against exact integer cubes (each result's
// two neighbours bracket the input: pred^3 < x < succ^3) over a dense sample of
// the range the Lab/Luv formulas use, every binary exponent including subnormals,
// the powers of two and perfect cubes (exact where the root is a double), the
// special values, and the same bits from the vector forms as from double.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "colour/cube_root.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

using Rastergem::CRGColorConversion::CubeRoot;

namespace {

// Unsigned integers of 256 bits, little-endian limbs: wide enough for the cube of
// a 53-bit significand (159 bits) against another significand shifted into place.
using Wide = std::array<uint64_t, 4>;

Wide Times(const Wide& a, uint64_t m)
{
    Wide r{};
    unsigned __int128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned __int128 p = (unsigned __int128)a[i] * m + carry;
        r[i] = uint64_t(p);
        carry = p >> 64;
    }
    EXPECT_EQ(carry, 0u);
    return r;
}

Wide Shifted(uint64_t v, int s)
{
    Wide r{};
    r[s / 64] = v << (s % 64);
    if (s % 64 && s / 64 + 1 < 4) r[s / 64 + 1] = v >> (64 - s % 64);
    return r;
}

int Compare(const Wide& a, const Wide& b)
{
    for (int i = 3; i >= 0; --i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// The sign of y^3 - x, exactly, for positive finite y and x.
int CubeVersus(double y, double x)
{
    int ey, ex;
    const uint64_t my = uint64_t(std::ldexp(std::frexp(y, &ey), 53));
    const uint64_t mx = uint64_t(std::ldexp(std::frexp(x, &ex), 53));
    // y^3 = my^3 2^(3 ey - 159), x = mx 2^(ex - 53): compare my^3 with mx 2^s.
    const int s = ex - 3 * ey + 106;
    // Both significands are normalised (frexp does so for subnormals too): my^3 is in
    // [2^156, 2^159), mx 2^s in [2^(52+s), 2^(53+s)); only near s = 105 do they meet.
    if (53 + s <= 156) return 1;
    if (52 + s >= 159) return -1;
    const Wide cube = Times(Times(Shifted(my, 0), my), my);
    return Compare(cube, Shifted(mx, s));
}

// The root of x (positive, finite) lies strictly between the result's neighbours;
// an exact cube therefore gives its root itself.
::testing::AssertionResult Faithful(double x)
{
    const double y = CubeRoot(x);
    if (!(y > 0) || !std::isfinite(y)) return ::testing::AssertionFailure() << std::hexfloat << x << " -> " << y;
    const double below = std::nextafter(y, 0.0), above = std::nextafter(y, INFINITY);
    if (CubeVersus(below, x) < 0 && CubeVersus(above, x) > 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "cbrt(" << x << ") gave " << y;
}

typedef double V2 __attribute__((vector_size(16)));
typedef double V4 __attribute__((vector_size(32)));

// The vector forms give double's bits in every lane, at every lane position.
template <class V>
void ExpectLanesMatch(const std::vector<double>& xs)
{
    constexpr int n = sizeof(V) / 8;
    for (size_t i = 0; i < xs.size(); ++i) {
        V v;
        for (int j = 0; j < n; ++j) v[j] = xs[(i + j) % xs.size()];
        const V r = CubeRoot(v);
        for (int j = 0; j < n; ++j) {
            const double want = CubeRoot(xs[(i + j) % xs.size()]);
            ASSERT_EQ(std::bit_cast<uint64_t>(r[j]), std::bit_cast<uint64_t>(want))
                << std::hexfloat << n << " lanes, input " << xs[(i + j) % xs.size()];
        }
    }
}

std::vector<double> DenseSample()
{
    // From the formulas' threshold 216/24389 up to 8: evenly spaced plus random.
    std::vector<double> xs;
    const double lo = 216.0 / 24389.0;
    for (int i = 0; i < 400000; ++i) xs.push_back(lo + (8 - lo) * (i / 400000.0));
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(lo, 8);
    for (int i = 0; i < 400000; ++i) xs.push_back(u(rng));
    return xs;
}

std::vector<double> EveryExponent()
{
    // Each binary exponent, subnormals included, with significands at both ends and between.
    std::vector<double> xs;
    std::mt19937_64 rng(12);
    for (int e = -1074; e <= 1023; ++e) {
        for (double f : {1.0, 1.5, std::nextafter(2.0, 0.0), 1.0 + (rng() >> 12) * 0x1p-52,
                         1.0 + (rng() >> 12) * 0x1p-52}) {
            const double x = std::ldexp(f, e);
            if (x > 0 && std::isfinite(x)) xs.push_back(x);
        }
    }
    xs.push_back(std::numeric_limits<double>::max());
    xs.push_back(std::numeric_limits<double>::denorm_min());
    return xs;
}

}  // namespace

TEST(CubeRoot, FaithfulOverTheFormulasRangeAndEveryExponent)
{
    size_t failures = 0;
    for (const auto& sample : {DenseSample(), EveryExponent()})
        for (double x : sample) {
            const auto ok = Faithful(x);
            if (!ok && ++failures <= 10) ADD_FAILURE() << ok.message();
        }
    EXPECT_EQ(failures, 0u);
}

TEST(CubeRoot, ExactWhereTheRootIsADouble)
{
    struct Case {
        double x, root;
    } const cases[] = {{8, 2}, {27, 3}, {0.125, 0.5}, {1, 1}, {64, 4}, {3.375, 1.5}, {0x1p-999, 0x1p-333}, {-8, -2}};
    for (const Case& c : cases)
        EXPECT_EQ(CubeRoot(c.x), c.root) << c.x;
    // Powers of two: 2^(3k) has the root 2^k exactly, the others are faithful.
    for (int e = -1074; e <= 1023; ++e) {
        const double x = std::ldexp(1.0, e);
        if ((e % 3 + 3) % 3 == 0) EXPECT_EQ(CubeRoot(x), std::ldexp(1.0, e / 3)) << "2^" << e;
        else EXPECT_TRUE(Faithful(x)) << "2^" << e;
    }
    // Perfect cubes of integers (exact up to 2^17) and of their binary fractions.
    for (uint64_t n = 1; n <= (1u << 17); n += (n < 4096 ? 1 : 37)) {
        const double c = double(n * n * n);
        ASSERT_EQ(CubeRoot(c), double(n)) << n;
        ASSERT_EQ(CubeRoot(std::ldexp(c, -300)), std::ldexp(double(n), -100)) << n;
        ASSERT_EQ(CubeRoot(std::ldexp(c, 600)), std::ldexp(double(n), 200)) << n;
    }
}

TEST(CubeRoot, SpecialValuesAndOddSymmetry)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(CubeRoot(inf), inf);
    EXPECT_EQ(CubeRoot(-inf), -inf);
    EXPECT_TRUE(std::isnan(CubeRoot(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(CubeRoot(-std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(std::bit_cast<uint64_t>(CubeRoot(0.0)), std::bit_cast<uint64_t>(0.0));
    EXPECT_EQ(std::bit_cast<uint64_t>(CubeRoot(-0.0)), std::bit_cast<uint64_t>(-0.0));
    EXPECT_EQ(CubeRoot(-27.0), -3.0);
    for (double x : EveryExponent()) ASSERT_EQ(CubeRoot(-x), -CubeRoot(x)) << std::hexfloat << x;
}

TEST(CubeRoot, VectorFormsGiveTheScalarBits)
{
    std::vector<double> xs = EveryExponent();
    const auto dense = DenseSample();
    xs.insert(xs.end(), dense.begin(), dense.begin() + 50000);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (double s : {0.0, -0.0, inf, -inf, nan, -1.0, -1e-310}) xs.push_back(s);
    ExpectLanesMatch<V2>(xs);
    ExpectLanesMatch<V4>(xs);
}

TEST(CubeRoot, NarrowFormGivesTheGeneralBitsOnItsInputs)
{
    // The form without the steps for negatives and subnormals, over what the Lab and
    // Luv formulas hand it: positive normal numbers, +inf and NaN.
    std::vector<double> xs;
    for (double x : EveryExponent())
        if (x >= 0x1p-1022) xs.push_back(x);
    const auto dense = DenseSample();
    xs.insert(xs.end(), dense.begin(), dense.begin() + 100000);
    xs.push_back(std::numeric_limits<double>::infinity());
    xs.push_back(std::numeric_limits<double>::quiet_NaN());
    for (size_t i = 0; i < xs.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(CubeRoot<false>(xs[i])), std::bit_cast<uint64_t>(CubeRoot(xs[i])))
            << std::hexfloat << xs[i];
        V4 v;
        for (int j = 0; j < 4; ++j) v[j] = xs[(i + j) % xs.size()];
        const V4 narrow = CubeRoot<false>(v), general = CubeRoot(v);
        for (int j = 0; j < 4; ++j) ASSERT_EQ(std::bit_cast<uint64_t>(narrow[j]), std::bit_cast<uint64_t>(general[j]));
    }
}

TEST(CubeRoot, BitsPinned)
{
    // Every exponent (subnormals too), the formulas' range, negatives and the specials:
    // a hash of the general and the narrow form's bits, taken before the split of
    // the exponent was last reworked.
    std::vector<double> xs = EveryExponent();
    const auto dense = DenseSample();
    xs.insert(xs.end(), dense.begin(), dense.end());
    const size_t positive = xs.size();
    for (size_t i = 0; i < positive; i += 3) xs.push_back(-xs[i]);
    const double inf = std::numeric_limits<double>::infinity();
    for (double s : {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) xs.push_back(s);
    uint64_t general = 1469598103934665603ull, narrow = general;
    auto mix = [](uint64_t h, double v) { return (h ^ std::bit_cast<uint64_t>(v)) * 1099511628211ull; };
    for (size_t i = 0; i < xs.size(); ++i) {
        general = mix(general, CubeRoot(xs[i]));
        if (i < positive || xs[i] == inf) narrow = mix(narrow, CubeRoot<false>(xs[i]));
    }
    EXPECT_EQ(general, 0xc4732a63c58c4dd5ull) << std::hex << general;
    EXPECT_EQ(narrow, 0xdaa3343aa81eff5aull) << std::hex << narrow;
}
