// Colour through masks, the text drawing's RGBA rule, the rectangle fill and the
// fade mask: the worked cases and the argument checks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "colour/tests/log_check.h"
#include "compositing/compositing_ops.h"
#include "rastergem_compositing.h"
#include "rastergem_core.h"
#include "compositing/tests/compositing_test_util.h"

using namespace Rastergem;
using namespace comptest;

namespace {

TEST(ColourThroughMask, RulesOfTheColourBlend)
{
    // 0x20 on alpha 255 with m = 100 weighs f = floor(100 x 255 / 255) = 100; alpha 0 stays.
    uint8_t px[8] = {0, 0, 0, 255, 9, 9, 9, 0};
    const uint8_t m[2] = {100, 100};
    ASSERT_TRUE(_rg6_AlphaBlendColor(px, 2, 1, 4, 8, m, 2, 1, 2, 0x00FFFFFF, 0, 0, 0x20));
    EXPECT_EQ(Bytes(px, px + 8), (Bytes{100, 100, 100, 255, 9, 9, 9, 0}));
    // 0x06: the highest bit (0x04) wins: where m is not 0 the alpha becomes A.
    uint8_t q[8] = {0, 0, 0, 10, 0, 0, 0, 10};
    const uint8_t m2[2] = {0, 255};
    ASSERT_TRUE(_rg6_AlphaBlendColor(q, 2, 1, 4, 8, m2, 2, 1, 2, 0x80112233, 0, 0, 0x06));
    EXPECT_EQ(Bytes(q, q + 8), (Bytes{0, 0, 0, 10, 0x33, 0x22, 0x11, 0x80}));
    // 0x10 writes colour and mask everywhere, m = 0 included; 0x01 exchanges R and B.
    ASSERT_TRUE(_rg6_AlphaBlendColor(q, 2, 1, 4, 8, m2, 2, 1, 2, 0x80112233, 0, 0, 0x11));
    EXPECT_EQ(Bytes(q, q + 8), (Bytes{0x11, 0x22, 0x33, 0, 0x11, 0x22, 0x33, 255}));
    // Two channels: nothing changes, and the call succeeds.
    uint8_t two[4] = {1, 2, 3, 4};
    ASSERT_TRUE(_rg6_AlphaBlendColor(two, 2, 1, 2, 4, m2, 2, 1, 2, 0xFFFFFF, 0, 0, 0));
    EXPECT_EQ(Bytes(two, two + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_FALSE(_rg6_AlphaBlendColor(two, 2, 1, 2, 4, nullptr, 2, 1, 2, 0xFFFFFF, 0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_AlphaBlendColor"));
    EXPECT_TRUE(_rg6_AlphaBlendColor(two, 2, 1, 2, 4, m2, 2, 1, 2, 0, INT32_MAX, INT32_MAX, 0));
}

TEST(ColourThroughMask, TextRuleOnRGBA)
{
    struct Case {
        uint32_t flags;
        Bytes want;
    } cases[] = {
        {0x0A, {10, 20, 30, 40, 10, 20, 30, 200}},  // as 0x02: the alpha only, where m is not 0
        {0x08, {0xFF, 0, 0, 0, 0xFF, 0, 0, 200}},
        {0x10, {10, 20, 30, 40, 202, 4, 6, 40}},
        {0x00, {10, 20, 30, 40, 202, 4, 6, 200}},
        {0x01, {10, 20, 30, 40, 2, 4, 206, 200}},
    };
    const uint8_t m[2] = {0, 200};
    for (const Case& c : cases) {
        uint8_t px[8] = {10, 20, 30, 40, 10, 20, 30, 40};
        CRGImgOverlay op;
        ASSERT_TRUE(DrawMaskColorOnRGBA(op, px, 2, 1, 8, m, 2, 1, 2, 0x0000FF, 0, 0, c.flags));
        EXPECT_EQ(Bytes(px, px + 8), c.want) << c.flags;
    }
    uint8_t px[4] = {};
    CRGImgOverlay op;
    EXPECT_FALSE(DrawMaskColorOnRGBA(op, px, 1, 1, 4, px, 1, 1, 1, 0, 0, 0, 0));
    EXPECT_EQ(op.code, 5u);
}

TEST(ColourThroughMask, RectangleFillAndFadeMask)
{
    uint8_t px[8] = {10, 20, 30, 40, 10, 20, 30, 40};
    const int32_t all[4] = {0, 0, 2, 1}, backwards[4] = {2, 0, 0, 1}, outside[4] = {5, 5, 9, 9};
    ASSERT_TRUE(_rg6_FillTransparentRectOnImage(px, 2, 1, 4, 8, backwards, 0x80FFFFFF, 1.0, 0));
    ASSERT_TRUE(_rg6_FillTransparentRectOnImage(px, 2, 1, 4, 8, outside, 0x80FFFFFF, 1.0, 0));
    EXPECT_EQ(Bytes(px, px + 8), (Bytes{10, 20, 30, 40, 10, 20, 30, 40}));
    ASSERT_TRUE(_rg6_FillTransparentRectOnImage(px, 2, 1, 4, 8, all, 0x80FFFFFF, 0.0, 0));
    EXPECT_EQ(Bytes(px, px + 8), (Bytes{10, 20, 30, 0x80, 10, 20, 30, 0x80}));
    ASSERT_TRUE(_rg6_FillTransparentRectOnImage(px, 2, 1, 4, 8, all, 0x10FF0102, 1.0, 2));
    EXPECT_EQ(Bytes(px, px + 8), (Bytes{2, 1, 255, 0x80, 2, 1, 255, 0x80}));
    EXPECT_FALSE(_rg6_FillTransparentRectOnImage(px, 2, 1, 2, 4, all, 0, 1.0, 0));
    EXPECT_FALSE(_rg6_FillTransparentRectOnImage(px, 2, 1, 4, 8, nullptr, 0, 1.0, 0));
    EXPECT_TRUE(LastLogNames("rg6_FillTransparentRectOnImage"));

    // 100 x 50 at 0.1: five rings 0, 51, 102, 153, 204, then 255.
    Bytes mask(100 * 50, 7);
    ASSERT_TRUE(_rg6_MakeRectFadeMask(mask.data(), 100, 50, 0.1));
    for (int d = 0; d < 8; ++d) EXPECT_EQ(mask[size_t(d) * 100 + 50], d < 5 ? d * 51 : 255) << d;
    EXPECT_EQ(mask[0], 0);
    for (double f : {0.5, 0.0, -0.1, std::nan(""), double(INFINITY)}) {
        EXPECT_FALSE(_rg6_MakeRectFadeMask(mask.data(), 100, 50, f)) << f;
        EXPECT_EQ(_rg6_GetLastError(), 5u);
    }
    Bytes line(9, 7);
    ASSERT_TRUE(_rg6_MakeRectFadeMask(line.data(), 9, 1, 0.4));
    EXPECT_EQ(line, Bytes(9, 255));
    EXPECT_FALSE(_rg6_MakeRectFadeMask(nullptr, 9, 1, 0.4));
}

}  // namespace
