// Oil paint: the sliding window against the recount, radius 0, levels 0 and above
// 255, ties, progress and the codes. The class arithmetic is image_effects_check.py's.
#include <gtest/gtest.h>

#include <vector>

#include "colour/tests/log_check.h"
#include "compositing/oil_paint.h"
#include "compositing/tests/compositing_test_util.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"

using namespace Rastergem;
using namespace comptest;

namespace {

TEST(OilPaint, SlidingEqualsRecountAcrossOptionsAndBands)
{
    const uint32_t W = 61, H = 47, stride = W * 3 + 5;
    const Bytes src = Noise(size_t(stride) * H, 122);
    for (uint32_t radius : {1u, 3u, 6u, 70u})
        for (uint32_t options : {0u, 1u, 2u, 3u}) {
            Bytes slide(size_t(stride) * H, 7), recount = slide;
            ASSERT_TRUE(_rg6_OilPaintRGB(src.data(), W, H, stride, slide.data(), stride, radius, 12, options));
            ASSERT_TRUE(_rg6_OilPaintRGB(src.data(), W, H, stride, recount.data(), stride, radius, 12,
                                         options | 1u << 29));
            ASSERT_EQ(slide, recount) << radius << " " << options;
        }
}

TEST(OilPaint, RadiusZeroLevelsAndTies)
{
    const uint32_t W = 9, H = 7;
    const Bytes src = Noise(W * H * 3, 3);
    Bytes out(src.size());
    ASSERT_TRUE(_rg6_OilPaintRGB(src.data(), W, H, W * 3, out.data(), W * 3, 0, 40, 0));
    EXPECT_EQ(out, src);
    // Levels 0: one class, so the plain integer mean of the clipped window.
    ASSERT_TRUE(_rg6_OilPaintRGB(src.data(), W, H, W * 3, out.data(), W * 3, 1, 0, 1));
    for (int y = 0; y < int(H); ++y)
        for (int x = 0; x < int(W); ++x)
            for (int k = 0; k < 3; ++k) {
                uint32_t sum = 0, n = 0;
                for (int v = std::max(0, y - 1); v <= std::min(int(H) - 1, y + 1); ++v)
                    for (int u = std::max(0, x - 1); u <= std::min(int(W) - 1, x + 1); ++u, ++n)
                        sum += src[(size_t(v) * W + u) * 3 + k];
                ASSERT_EQ(out[(size_t(y) * W + x) * 3 + k], sum / n);
            }
    // Levels above 255 are 255.
    Bytes a(src.size()), b(src.size());
    ASSERT_TRUE(_rg6_OilPaintRGB(src.data(), W, H, W * 3, a.data(), W * 3, 2, 255, 1));
    ASSERT_TRUE(_rg6_OilPaintRGB(src.data(), W, H, W * 3, b.data(), W * 3, 2, 0xFFFFFFFF, 1));
    EXPECT_EQ(a, b);
    // Two pixels, one dark and one light, in one window: the tie takes the lower class;
    // with the mix, the runner-up of count 0 leaves the best alone.
    const uint8_t two[6] = {10, 10, 10, 250, 250, 250};
    uint8_t o[6];
    ASSERT_TRUE(_rg6_OilPaintRGB(two, 2, 1, 6, o, 6, 1, 255, 0));
    EXPECT_EQ(Bytes(o, o + 6), (Bytes{10, 10, 10, 10, 10, 10}));
    // Mixed: the dark best (count 1) was first, the light class ties and does not
    // replace it, so the runner-up stays at count 0.
    ASSERT_TRUE(_rg6_OilPaintRGB(two, 2, 1, 6, o, 6, 1, 255, 1));
    EXPECT_EQ(Bytes(o, o + 6), (Bytes{10, 10, 10, 10, 10, 10}));
}

TEST(OilPaint, CodesAndCancellation)
{
    uint8_t px[12] = {};
    EXPECT_FALSE(_rg6_OilPaintRGB(nullptr, 2, 2, 6, px, 6, 1, 8, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_OilPaintRGB"));
    EXPECT_FALSE(_rg6_OilPaintRGB(px, 2, 2, 6, nullptr, 6, 1, 8, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_OilPaintRGB(px, 0, 2, 6, px, 6, 1, 8, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    EXPECT_FALSE(_rg6_OilPaintRGB(px, 2, 2, 5, px, 6, 1, 8, 0));  // rows overlap
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // A radius near 2^32 is the whole image: y - r and x + r in 64 bits.
    const Bytes src = Noise(5 * 4 * 3, 9);
    Bytes big(src.size()), whole(src.size());
    ASSERT_TRUE(_rg6_OilPaintRGB(src.data(), 5, 4, 15, big.data(), 15, 0xFFFFFFFFu, 0, 0));
    ASSERT_TRUE(_rg6_OilPaintRGB(src.data(), 5, 4, 15, whole.data(), 15, 5, 0, 0));
    EXPECT_EQ(big, whole);

    const uint32_t W = 16, H = 12;
    const Bytes img = Noise(W * H * 3, 4);
    Bytes out(img.size(), 0x11);
    Canceller c{0, 3};
    _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&c));
    EXPECT_FALSE(_rg6_OilPaintRGB(img.data(), W, H, W * 3, out.data(), W * 3, 1, 8, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    _rg6_SetCallback(nullptr, 0);
    EXPECT_NE(Bytes(out.begin(), out.begin() + W * 3), Bytes(W * 3, 0x11));  // the first row stays written
    EXPECT_EQ(out.back(), 0x11);
}

}  // namespace
