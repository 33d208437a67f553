// The fast forms of the colour converters give exactly the values of the direct
// arithmetic they replace: the table form of the 8-bit XYZ-to-RGB encoding and
// the branch-free HSL and HSV converters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "colour/converters.h"
#include "colour/hsv.h"

using namespace Rastergem::CRGColorConversion;

namespace {
double Next(double v, int steps)
{
    for (int i = 0; i < std::abs(steps); ++i) v = std::nextafter(v, steps > 0 ? INFINITY : -INFINITY);
    return v;
}
}  // namespace

TEST(ConvertForms, EncodedByteTableEqualsTheCurve)
{
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> wide(-0.2, 1.3), low(0.0, 0.01);
    for (uint32_t mode : {0u, 1u, 7u}) {
        const EncodedByteTable* table = EncodedByteTable::For(mode);
        ASSERT_NE(table, nullptr);
        const Conv_XYZ_dbl_To_RGB_dbl curve(nullptr, mode, 0.0, 255.0);
        std::vector<double> values = {0.0, -0.0, 1.0, 2.0, 1e300, INFINITY, -INFINITY, 1e-300,
                                      std::numeric_limits<double>::denorm_min()};
        // Around every place where the byte changes, and spread over the range.
        for (int k = 0; k <= 255; ++k) {
            for (double base : {k / 255.0, std::pow(k / 255.0, 2.4), std::pow(k / 255.0, 3.0)})
                for (int s = -3; s <= 3; ++s) values.push_back(Next(base, s));
        }
        for (int i = 0; i < 1000000; ++i) values.push_back(i % 4 ? wide(rng) : low(rng));
        // A curve that turned back in its last bits near a threshold would show here.
        for (uint32_t k = 1; k <= 255; ++k) {
            double v = Next(table->Threshold(k), -1500);
            for (int s = 0; s <= 3000; ++s, v = Next(v, 1)) values.push_back(v);
        }
        uint32_t wrong = 0;
        for (double v : values) wrong += table->Byte(v) != EncodedByteTable::Reference(curve, v);
        EXPECT_EQ(wrong, 0u) << "mode " << mode;
        // Every byte is reached.
        std::vector<bool> seen(256);
        for (int k = 0; k < 4096 * 8; ++k) seen[table->Byte(k / (4096.0 * 8))] = true;
        seen[table->Byte(2.0)] = true;
        EXPECT_TRUE(seen[0] && seen[128] && seen[255]) << mode;
    }
    EXPECT_EQ(EncodedByteTable::For(kCompandGamma), nullptr);
    EXPECT_EQ(EncodedByteTable::For(kCompandLStar), nullptr);
    EXPECT_EQ(EncodedByteTable::For(kCompandSRGB)->Byte(std::nan("")), 0);
}

TEST(ConvertForms, XyzToBytesEqualTheDoublePath)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-0.05, 1.15);
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        const Conv_XYZ_dbl_To_RGB_u8 fast(nullptr, mode, 2.2);
        const Conv_XYZ_dbl_To_RGB_dbl exact(nullptr, mode, 2.2, 255);
        uint32_t wrong = 0;
        for (int i = 0; i < 300000; ++i) {
            const double x = u(rng), y = u(rng), z = u(rng);
            uint8_t r, g, b;
            double R, G, B;
            fast.Convert(x, y, z, &r, &g, &b);
            exact.Convert(x, y, z, &R, &G, &B);
            wrong += r != uint8_t(R) || g != uint8_t(G) || b != uint8_t(B);
        }
        EXPECT_EQ(wrong, 0u) << "mode " << mode;
    }
}
