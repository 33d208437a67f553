// Transparent-index and mask-colour resizes: worked cases, refusals, cancel.
// Larger fixtures are checked against numpy in masked_check.py.
#include <gtest/gtest.h>

#include <vector>

#include "rastergem_geometry.h"
#include "geometry/tests/geo_test_util.h"

TEST(MaskedResize, TransparentIndexWinsPastHalfway)
{
    // Five columns to four: x = 1 sits 0.25 toward column 2, x = 3 0.75 toward column 4.
    std::vector<uint8_t> pal(4 * 4);
    for (int i = 0; i < 4; ++i) pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = uint8_t(i * 80);
    const uint8_t T = 3;
    const uint8_t src[5] = {1, 1, T, 1, T};
    uint8_t out[4] = {};
    ASSERT_TRUE(_rg6_Resize8Masked(src, 5, 1, 5, out, 4, 1, 4, pal.data(), 4, T));
    EXPECT_EQ(out[1], 1) << "0.25 toward the transparent index keeps the other";
    EXPECT_EQ(out[3], T) << "0.75 toward it gives it";
    const uint8_t both[4] = {T, T, T, T};
    uint8_t o3[9] = {};
    ASSERT_TRUE(_rg6_Resize8Masked(both, 2, 2, 2, o3, 3, 3, 3, pal.data(), 4, T));
    for (uint8_t v : o3) EXPECT_EQ(v, T);
}

TEST(MaskedResize, MaskColourTakesTheNearestPixelWhole)
{
    // 2 x 1 of magenta (the mask) and grey enlarged to 4: copies only, the mask included.
    const uint8_t src[6] = {255, 0, 255, 100, 100, 100};
    uint8_t out[12] = {};
    ASSERT_TRUE(_rg6_ResizeImageMasked(src, 2, 1, 6, out, 4, 1, 12, 0xFF00FF, 3, 0));
    const uint8_t want[12] = {255, 0, 255, 255, 0, 255, 100, 100, 100, 100, 100, 100};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12), std::vector<uint8_t>(want, want + 12));
    // Flags bit 1 ignores the fourth byte; without it the pixel does not match and blends.
    const uint8_t src4[8] = {255, 0, 255, 9, 100, 100, 100, 50};
    uint8_t o4[16] = {};
    ASSERT_TRUE(_rg6_ResizeImageMasked(src4, 2, 1, 8, o4, 4, 1, 16, 0xFF00FF, 4, 2));
    EXPECT_EQ(o4[4], 255);
    ASSERT_TRUE(_rg6_ResizeImageMasked(src4, 2, 1, 8, o4, 4, 1, 16, 0xFF00FF, 4, 0));
    EXPECT_EQ(o4[4], 196) << "255 x 0.625 + 100 x 0.375, truncated";
    // Flags bit 3 with four channels runs the non-separable variant (same bytes as without it).
    uint8_t o8[16] = {};
    ASSERT_TRUE(_rg6_ResizeImageMasked(src4, 2, 1, 8, o8, 4, 1, 16, 0xFF00FF, 4, 8));
    EXPECT_EQ(std::vector<uint8_t>(o4, o4 + 16), std::vector<uint8_t>(o8, o8 + 16));
}

TEST(MaskedResize, Refusals)
{
    uint8_t a[64] = {}, b[256] = {}, pal[16] = {};
    struct Case {
        uint32_t ch, is, ow, os, flags, error;
        const uint8_t* in;
        uint8_t* out;
    } cases[] = {
        {3, 12, 4, 12, 0, 0, a, b},
        {2, 12, 4, 12, 0, 5, a, b},    // two channels
        {5, 20, 4, 20, 0, 5, a, b},
        {3, 11, 4, 12, 0, 5, a, b},    // input stride below a row
        {3, 12, 4, 11, 8, 5, a, b},
        {3, 12, 4, 12, 0, 5, nullptr, b},
        {3, 12, 4, 12, 8, 5, a, a},    // same memory
        {3, 12, 0, 12, 8, 1, a, b},    // the separable variant has no columns to make
        {3, 12, 0, 12, 0, 5, a, b},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_rg6_ResizeImageMasked(c.in, 4, 4, c.is, c.out, c.ow, 4, c.os, 0, c.ch, c.flags) != 0, c.error == 0);
        EXPECT_EQ(_rg6_GetLastError(), c.error) << c.ch << " " << c.is << " " << c.os << " flags " << c.flags;
    }
    EXPECT_FALSE(_rg6_Resize8Masked(a, 4, 4, 4, b, 2, 2, 2, pal, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u) << "no entries";
    EXPECT_FALSE(_rg6_Resize8Masked(a, 4, 4, 3, b, 2, 2, 2, pal, 4, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_Resize8Masked(a, 4, 4, 4, a, 2, 2, 2, pal, 4, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(MaskedResize, CancelGivesFourteen)
{
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(64 * 64 * 3, 5), pal = geotest::Noise<uint8_t>(1024, 6);
    std::vector<uint8_t> out(64 * 64 * 3);
    {
        geotest::ProgressStopper stop(2);
        EXPECT_FALSE(_rg6_ResizeImageMasked(src.data(), 64, 64, 192, out.data(), 20, 21, 60, 0, 3, 0));
        EXPECT_EQ(_rg6_GetLastError(), 14u);
    }
    geotest::ProgressStopper stop(2);
    EXPECT_FALSE(_rg6_Resize8Masked(src.data(), 64, 64, 64, out.data(), 20, 21, 20, pal.data(), 256, 3));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
}

// The bytes the DLL's test expects for the same fixtures.
TEST(MaskedResize, PinnedFixtureHashes)
{
    uint32_t s = 4242;
    auto next = [&s] { return s = s * 1103515245u + 12345u, uint8_t(s >> 16); };
    auto fnv = [](const std::vector<uint8_t>& v) {
        uint32_t h = 2166136261u;
        for (uint8_t b : v) h = (h ^ b) * 16777619u;
        return h;
    };
    std::vector<uint8_t> rgb(23 * 17 * 3), pal(64 * 4), idx(23 * 17);
    for (auto& b : rgb) b = next();
    for (size_t i = 0; i < rgb.size(); i += 15) rgb[i] = 255, rgb[i + 1] = 0, rgb[i + 2] = 255;
    for (auto& b : pal) b = next();
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t(next() % 64), idx[i] = i % 4 ? idx[i] : 7;
    for (auto [flags, hash] : {std::pair<uint32_t, uint32_t>{0, 0xef14b6fd}, {8, 0x229a8aa4}}) {
        std::vector<uint8_t> out(31 * 11 * 3);
        ASSERT_TRUE(_rg6_ResizeImageMasked(rgb.data(), 23, 17, 69, out.data(), 31, 11, 93, 0xFF00FF, 3, flags));
        EXPECT_EQ(fnv(out), hash) << flags;
    }
    std::vector<uint8_t> out(31 * 11);
    ASSERT_TRUE(_rg6_Resize8Masked(idx.data(), 23, 17, 23, out.data(), 31, 11, 31, pal.data(), 64, 7));
    EXPECT_EQ(fnv(out), 0x82d65838u);
}
