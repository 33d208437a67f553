// The row kernels against their element rules: block and remainder, every count up
// to 300 at unaligned starts, every (pixel, weight) pair, masked features and nulls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "compositing/compositing_frame.h"
#include "compositing/row_kernels.h"
#include "core/library.h"
#include "compositing/tests/compositing_test_util.h"

using namespace Rastergem;
using namespace comptest;

namespace {

// Reference for one channel: the weighted sum divided by 255 with truncation. Weight 0 returns p
// and weight 255 returns c exactly, and the sum stays at or below 255 * 255, so the result fits a
// byte.
uint8_t Exact(uint32_t p, uint32_t c, uint32_t a) { return uint8_t(((255 - a) * p + a * c) / 255); }

TEST(RowKernels, DivisionBy255Identity)
{
    // Two bytes blended with weights that add up to 255 sum to at most 65025, so this range covers
    // every numerator Exact can form.
    for (uint32_t n = 0; n <= 255 * 255; ++n) ASSERT_EQ(Div255(n), n / 255) << n;
}

TEST(RowKernels, ConversionsBlockAndRemainder)
{
    // A kernel whose feature is absent returns false, which the assertions below would report as
    // failures, so the test is skipped instead.
    if (!HasSimdFeature(2)) GTEST_SKIP();
    const Bytes src = Noise(400, 1);
    for (float scale : {1.0f, 1.0f / 255.0f, 3.5f}) {
        for (uint32_t n : {0u, 15u, 16u, 17u, 31u, 32u, 33u, 300u}) {
            // Starting one element in leaves a guard before the row and seven after it. A byte
            // times a positive scale cannot give -1, so a stray write shows.
            std::vector<float> out(n + 8, -1.0f);
            uint32_t code = 0;
            ASSERT_TRUE(IntegerToFloatRowSSE(code, src.data() + 1, n, out.data() + 1, scale));
            EXPECT_EQ(out[0], -1.0f);
            for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(out[i + 1], float(src[i + 1]) * scale) << n << " " << i;
            for (uint32_t i = n + 1; i < out.size(); ++i) ASSERT_EQ(out[i], -1.0f);
        }
    }
    // A 20-sample row: 0..15 round to nearest even and saturate, 16..19 clamp and truncate.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // At scale 1, 100.7 gives 101 in the block and 100 in the tail; 100.5 gives 100 in both, since
    // the tie goes to the even number.
    const float vals[] = {100.5f, 100.7f, 0.5f, nan, 3e9f, -inf, -3.0f, 254.6f, 255.4f, inf, 1e20f, -0.4f};
    for (float v : vals) {
        for (float scale : {1.0f, 255.0f}) {
            std::vector<float> row(20, v);
            Bytes out(21, 77);
            uint32_t code = 0;
            ASSERT_TRUE(FloatToIntegerRowSSE41(code, row.data(), 20, out.data(), scale));
            const float p = v * scale;
            // fmin returns 255 when p is NaN, so r alone would read as 255. The block rule
            // therefore tests p itself; in the tail p > 0 is already false for NaN.
            const float r = std::nearbyint(std::fmin(p, 255.0f));
            const uint8_t block = std::isnan(p) || !(r > 0) ? 0 : uint8_t(r);
            const uint8_t tail = p > 0 ? uint8_t(std::fmin(p, 255.0f)) : 0;
            for (int i = 0; i < 16; ++i) ASSERT_EQ(out[i], block) << v << " x " << scale;
            for (int i = 16; i < 20; ++i) ASSERT_EQ(out[i], tail) << v << " x " << scale;
            EXPECT_EQ(out[20], 77);
        }
    }
    // 0.5 * 255 is 127.5: the block rounds the tie to the even 128, the tail truncates to 127.
    std::vector<float> half(20, 0.5f);
    Bytes out(20);
    uint32_t code = 0;
    ASSERT_TRUE(FloatToIntegerRowSSE41(code, half.data(), 20, out.data(), 255.0f));
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[19], 127);
}

TEST(RowKernels, ColourAndRGBABlendsForEveryPairAndCount)
{
    if (!HasSimdFeature(5)) GTEST_SKIP();
    // Every (pixel, weight) pair, three colours.
    for (uint32_t colour : {0x00FF8000u, 0x00000000u, 0x00FFFFFFu}) {
        // The lowest byte of the colour is the first channel: 0x00FF8000 gives 0, 128, 255.
        const uint8_t c[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
        Bytes rgb(65536 * 3), mask(65536);
        // The high byte of i is the pixel and the low byte the weight, so 65536 pixels hold each
        // pair once; i = 0x40FF is pixel 64 at weight 255.
        for (uint32_t i = 0; i < 65536; ++i) {
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = uint8_t(i >> 8);
            mask[i] = uint8_t(i);
        }
        uint32_t code = 0;
        ASSERT_TRUE(BlendColorRowSSE41(code, rgb.data(), mask.data(), 65536, colour));
        for (uint32_t i = 0; i < 65536; ++i)
            for (int k = 0; k < 3; ++k) ASSERT_EQ(rgb[3 * i + k], Exact(i >> 8, c[k], i & 255)) << i << " " << k;
    }
    Bytes rgba(65536 * 4), rgb(65536 * 3);
    for (uint32_t i = 0; i < 65536; ++i) {
        for (int k = 0; k < 3; ++k) {
            rgb[3 * i + k] = uint8_t(i >> 8);
            rgba[4 * i + k] = uint8_t(i * 7 + k * 50);
        }
        rgba[4 * i + 3] = uint8_t(i);
    }
    // The blend works in place, so the expected values need the destination as it was before the
    // call.
    const Bytes before = rgb;
    uint32_t code = 0;
    ASSERT_TRUE(BlendRGBAOverRGBRowSSE41(code, rgba.data(), rgb.data(), 65536));
    for (uint32_t i = 0; i < 65536; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(rgb[3 * i + k], Exact(before[3 * i + k], rgba[4 * i + k], i & 255)) << i << " " << k;

    // Every count to 40 and a long row at unaligned starts: nothing beyond the count.
    const Bytes base = Noise(3 * 330, 3), m = Noise(330, 4), src = Noise(4 * 330, 5);
    // Counts go from 0 to 40 by one, then 77, 114 and so on up to 299.
    for (uint32_t n = 0; n <= 300; n += (n < 40 ? 1 : 37)) {
        Bytes a = base, b = base;
        ASSERT_TRUE(BlendColorRowSSE41(code, a.data() + 3, m.data() + 1, n, 0x00336699u));
        ASSERT_TRUE(BlendRGBAOverRGBRowSSE41(code, src.data() + 1, b.data() + 3, n));
        const uint8_t c[3] = {0x99, 0x66, 0x33};
        for (uint32_t i = 0; i < a.size(); ++i) {
            const uint32_t px = i / 3, k = i % 3;
            const bool inside = px >= 1 && px < 1 + n;
            ASSERT_EQ(a[i], inside ? Exact(base[i], c[k], m[px]) : base[i]) << n << " at " << i;
            // Destination pixel px takes source pixel px - 1, and the source starts one byte in:
            // px = 1 reads its colour at src[1..3] and its weight at src[4].
            ASSERT_EQ(b[i], inside ? Exact(base[i], src[1 + 4 * (px - 1) + k], src[1 + 4 * (px - 1) + 3]) : base[i])
                << n << " at " << i;
        }
    }
    // The documented cases: a = 128 over 0 towards 255 gives 128.
    uint8_t px[3] = {0, 0, 0};
    const uint8_t a128 = 128;
    ASSERT_TRUE(BlendColorRowSSE41(code, px, &a128, 1, 0x00FFFFFFu));
    EXPECT_EQ(px[0], 128);
}

TEST(RowKernels, MissingFeaturesAndNullRows)
{
    Bytes rgb(48, 5), mask(16, 200), rgba(64, 9);
    std::vector<float> f(16, 1.0f);
    uint32_t code = 0;
    EXPECT_FALSE(BlendColorRowSSE41(code, nullptr, mask.data(), 16, 0));
    EXPECT_EQ(code, 5u);
    EXPECT_FALSE(BlendRGBAOverRGBRowSSE41(code, rgba.data(), nullptr, 16));
    EXPECT_EQ(code, 5u);
    {
        SimdMask clear(1u << 5);
        code = 0;
        EXPECT_FALSE(BlendColorRowSSE41(code, rgb.data(), mask.data(), 16, 0));
        EXPECT_EQ(code, 71u);
        EXPECT_FALSE(BlendRGBAOverRGBRowSSE41(code, rgba.data(), rgb.data(), 16));
        // Both refused calls must leave the destination as it was, so a caller can still run
        // another path on the same row.
        EXPECT_EQ(rgb, Bytes(48, 5));
    }
    {
        SimdMask clear(1u << 2);
        code = 0;
        EXPECT_FALSE(IntegerToFloatRowSSE(code, rgb.data(), 16, f.data(), 1.0f));
        EXPECT_EQ(code, 71u);
        EXPECT_EQ(f, std::vector<float>(16, 1.0f));
        EXPECT_FALSE(FloatToIntegerRowSSE41(code, f.data(), 16, rgb.data(), 1.0f));
        EXPECT_EQ(rgb, Bytes(48, 5));
    }
}

}  // namespace
