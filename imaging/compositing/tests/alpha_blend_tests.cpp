// The alpha blends' worked cases, their argument checks, progress and the pooled
// bands; the arithmetic over many pixels is compositing_check.py's.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "colour/tests/log_check.h"
#include "core/library.h"
#include "rastergem_compositing.h"
#include "rastergem_core.h"
#include "compositing/tests/compositing_test_util.h"

using namespace Rastergem;
using namespace comptest;

namespace {

TEST(AlphaBlend, WorkedCases)
{
    // Grey: weight 0 keeps, 255 copies.
    uint8_t g[2] = {10, 20};
    const uint8_t gt[4] = {200, 0, 99, 255};
    ASSERT_TRUE(_rg6_AlphaBlend8BitGray(g, 2, 1, 2, gt, 2, 1, 4, 0, 0, 0));
    EXPECT_EQ(g[0], 10);
    EXPECT_EQ(g[1], 99);
    // RGB at opacity 0.5 with mask 255 weighs 127; at exactly 1 the mask byte itself.
    uint8_t rgb[3] = {0, 0, 0};
    const uint8_t white[3] = {255, 255, 255}, m255 = 255, m128 = 128;
    ASSERT_TRUE(_rg6_AlphaBlendRGB(rgb, 1, 1, 3, white, 1, 1, 3, &m255, 0, 0, 0.5));
    EXPECT_EQ(rgb[0], 127);
    rgb[0] = 0;
    ASSERT_TRUE(_rg6_AlphaBlendRGB(rgb, 1, 1, 3, white, 1, 1, 3, &m128, 0, 0, 1.0));
    EXPECT_EQ(rgb[0], 128);

    struct Case {
        uint32_t mode;
        uint8_t d[4], s[4];
        uint8_t want[4];
    } cases[] = {
        {4, {10, 20, 30, 0}, {200, 100, 50, 128}, {200, 100, 50, 128}},  // over an empty pixel: the top colour
        {4, {10, 20, 30, 77}, {200, 100, 50, 0}, {10, 20, 30, 77}},      // a transparent top leaves it
        {3, {0, 0, 0, 200}, {0, 0, 0, 100}, {0, 0, 0, 255}},
        {5, {0, 0, 0, 128}, {0, 0, 0, 128}, {0, 0, 0, 192}},
        {7, {0, 0, 0, 90}, {255, 255, 255, 255}, {255, 255, 255, 90}},  // as mode 0: the alpha stays
        {1, {0, 0, 0, 90}, {255, 0, 0, 51}, {51, 0, 0, 51}},
        {2, {0, 0, 0, 90}, {255, 0, 0, 51}, {51, 0, 0, 90}},
    };
    for (const Case& c : cases) {
        uint8_t d[4] = {c.d[0], c.d[1], c.d[2], c.d[3]};
        ASSERT_TRUE(_rg6_AlphaBlendRGBA(d, 1, 1, 4, 4, c.s, 1, 1, 4, 0, 0, 1.0, c.mode, 0));
        EXPECT_EQ(Bytes(d, d + 4), Bytes(c.want, c.want + 4)) << "mode " << c.mode;
    }
    // Over an RGB bottom a transparent top pixel is left alone in every mode.
    for (uint32_t mode = 0; mode < 8; ++mode) {
        uint8_t d[3] = {1, 2, 3};
        const uint8_t s[4] = {200, 200, 200, 0};
        ASSERT_TRUE(_rg6_AlphaBlendRGBA(d, 1, 1, 3, 3, s, 1, 1, 4, 0, 0, 0.7, mode, 0));
        EXPECT_EQ(Bytes(d, d + 3), (Bytes{1, 2, 3}));
    }
}

TEST(AlphaBlend, KernelAndScalarRowsAgree)
{
    const uint32_t w = 70, h = 30;
    const Bytes base = Noise(w * h * 3, 1), top = Noise(w * h * 4, 2);
    Bytes a = base, b = base;
    ASSERT_TRUE(_rg6_AlphaBlendRGBA(a.data(), w, h, 3, w * 3, top.data(), w, h, w * 4, -3, 2, 1.0, 0, 0));
    const uint32_t saved = SimdFlags();
    SetSimdFlags(saved & ~(1u << 5));
    ASSERT_TRUE(_rg6_AlphaBlendRGBA(b.data(), w, h, 3, w * 3, top.data(), w, h, w * 4, -3, 2, 1.0, 0, 0x100000));
    SetSimdFlags(saved);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, base);
}

TEST(AlphaBlend, BadInputProgressAndRecording)
{
    Bytes px = Noise(4 * 4 * 4, 3);
    const Bytes before = px, top = Noise(64, 4);
    // Null and shared pointers, channels outside 3 and 4, strides below a row.
    EXPECT_FALSE(_rg6_AlphaBlendRGBA(px.data(), 4, 4, 4, 16, px.data(), 4, 4, 16, 0, 0, 1.0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_AlphaBlendRGBA"));
    EXPECT_FALSE(_rg6_AlphaBlendRGBA(px.data(), 4, 4, 5, 20, top.data(), 4, 4, 16, 0, 0, 1.0, 0, 0));
    EXPECT_FALSE(_rg6_AlphaBlendRGBA(px.data(), 4, 4, 4, 15, top.data(), 4, 4, 16, 0, 0, 1.0, 0, 0));
    EXPECT_FALSE(_rg6_AlphaBlendRGBA(nullptr, 4, 4, 4, 16, top.data(), 4, 4, 16, 0, 0, 1.0, 0, 0));
    EXPECT_FALSE(_rg6_AlphaBlendRGB(px.data(), 4, 4, 12, top.data(), 4, 4, 12, nullptr, 0, 0, 1.0));
    EXPECT_TRUE(LastLogNames("rg6_AlphaBlendRGB"));
    EXPECT_FALSE(_rg6_AlphaBlendRGB(px.data(), 4, 4, 12, px.data(), 4, 4, 12, top.data(), 0, 0, 1.0));
    EXPECT_FALSE(_rg6_AlphaBlend8BitGray(px.data(), 4, 4, 4, nullptr, 2, 2, 4, 0, 0, 0));
    EXPECT_TRUE(LastLogNames("rg6_AlphaBlend8BitGray"));
    EXPECT_FALSE(_rg6_AlphaBlend8BitGray(px.data(), 4, 4, 4, px.data(), 2, 2, 4, 0, 0, 0));
    EXPECT_EQ(px, before);
    // Far positions: nothing to do, also when x + w passes 2^31.
    EXPECT_TRUE(_rg6_AlphaBlendRGBA(px.data(), 4, 4, 4, 16, top.data(), 4, 4, 16, INT32_MAX - 1, 0, 1.0, 0, 0));
    EXPECT_TRUE(_rg6_AlphaBlendRGBA(px.data(), 4, 4, 4, 16, top.data(), 4, 4, 16, INT32_MIN, INT32_MIN, 1, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    // NaN and infinite opacities clamp (NaN as 0: nothing changes).
    EXPECT_TRUE(_rg6_AlphaBlendRGB(px.data(), 4, 4, 12, top.data(), 4, 4, 12, top.data(), 0, 0, std::nan("")));
    EXPECT_EQ(px, before);
    // A callback that stops after the first row leaves exactly that row changed.
    for (int op = 0; op < 3; ++op) {
        Bytes img(8 * 6 * 4, 0);
        const Bytes t(8 * 6 * 4, 255);
        Canceller c;
        _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&c));
        bool ok = true;
        if (op == 0) ok = _rg6_AlphaBlendRGBA(img.data(), 8, 6, 4, 32, t.data(), 8, 6, 32, 0, 0, 1.0, 1, 0);
        if (op == 1) ok = _rg6_AlphaBlendRGB(img.data(), 8, 6, 24, t.data(), 8, 6, 24, t.data(), 0, 0, 1.0);
        if (op == 2) ok = _rg6_AlphaBlend8BitGray(img.data(), 8, 6, 8, t.data(), 8, 6, 16, 0, 0, 0);
        EXPECT_FALSE(ok);
        EXPECT_EQ(_rg6_GetLastError(), 14u);
        _rg6_SetCallback(nullptr, 0);
        const size_t row = op == 0 ? 32 : op == 1 ? 24 : 8;
        for (size_t i = 0; i < img.size(); ++i) ASSERT_EQ(img[i] != 0, i < row) << op << " at " << i;
    }
}

}  // namespace
