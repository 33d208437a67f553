// The colour-mask exports (1-bit mask of a value, 8-bit mask of a colour, a value
// through a 1-bit mask) on padded multi-row images, with their errors and progress.
#include <gtest/gtest.h>

#include <vector>

#include "colour/tests/log_check.h"
#include "colour/tests/progress_log.h"
#include "core/thread_state.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {
using Bytes = std::vector<uint8_t>;
}  // namespace

TEST(MaskExports, OneBitMaskOfAValueAndBack)
{
    // 11 x 3 at a stride of 13; the value 9 on a diagonal and in the last column.
    const uint32_t w = 11, h = 3, stride = 13, ms = 3;
    Bytes img(stride * h, 9);  // padding holds the value too: it must not leak into the mask
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) img[y * stride + x] = (x == y || x == w - 1) ? 9 : 4;
    Bytes mask(ms * h, 0xFF);
    Progress p;
    {
        ProgressScope scope(p);
        ASSERT_TRUE(_rg6_Create1BitMaskFromColor(img.data(), w, h, stride, mask.data(), ms, 9, 0));
    }
    // Bits MSB first, each row padded with zero bits; the third mask byte is beyond the row.
    EXPECT_EQ(mask, (Bytes{0x80, 0x20, 0xFF, 0x40, 0x20, 0xFF, 0x20, 0x20, 0xFF}));
    EXPECT_EQ(p.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}, {2, 3}}));

    // Writing a value through that mask touches exactly the marked pixels.
    Bytes target(stride * h, 1);
    ASSERT_TRUE(_rg6_SetColorFrom1BitMask(mask.data(), w, h, ms, target.data(), stride, 200, 0));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < stride; ++x)
            EXPECT_EQ(target[y * stride + x], x < w && img[y * stride + x] == 9 ? 200 : 1) << x << "," << y;
}

TEST(MaskExports, ColourMaskToleranceOrderAndKeptBytes)
{
    // Pixels {R, G, B, x} on two rows against colour 0x1E140A (10, 20, 30).
    const Bytes img = {10, 20, 30, 0, 11, 21, 31, 0, 12, 20, 30, 0,
                       30, 20, 10, 0, 10, 20, 30, 99, 0, 0, 0, 0};
    struct Case {
        uint32_t tolerance, flags;
        Bytes want;
    } cases[] = {
        {0, 0, {5, 7, 7, 7, 5, 7}},                  // exact only (the fourth byte is not compared)
        {3, 0, {5, 5, 7, 7, 5, 7}},                  // 1 + 1 + 1 within 3, 2 x 2 in one byte not
        {4, 0, {5, 5, 5, 7, 5, 7}},
        {0, 1, {7, 7, 7, 5, 7, 7}},                  // flags bit 0: stored B, G, R
        {3 * 255 * 255, 0, {5, 5, 5, 5, 5, 5}},      // every colour
    };
    for (const Case& c : cases) {
        Bytes mask(6, 7);
        ASSERT_TRUE(_rg6_Create8BitMaskFromColor(img.data(), 3, 2, 4, 12, mask.data(), 3, 0x1E140A, c.tolerance, 5,
                                                 c.flags));
        EXPECT_EQ(mask, c.want) << "tolerance " << c.tolerance << " flags " << c.flags;
    }
    // Three-byte pixels at a padded stride.
    const Bytes rgb = {10, 20, 30, 1, 2, 3, 0xAA, 1, 2, 3, 10, 20, 30, 0xAA};
    Bytes mask(4, 0);
    ASSERT_TRUE(_rg6_Create8BitMaskFromColor(rgb.data(), 2, 2, 3, 7, mask.data(), 2, 0x1E140A, 0, 1, 0));
    EXPECT_EQ(mask, (Bytes{1, 0, 0, 1}));
}

TEST(MaskExports, ErrorsAndCancel)
{
    Bytes img(16, 9), mask(16, 0);
    EXPECT_FALSE(_rg6_Create1BitMaskFromColor(nullptr, 4, 4, 4, mask.data(), 1, 9, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_Create1BitMaskFromColor"));
    EXPECT_FALSE(_rg6_Create1BitMaskFromColor(img.data(), 0, 4, 4, mask.data(), 1, 9, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);  // no pixels, no row to pack
    EXPECT_FALSE(_rg6_SetColorFrom1BitMask(mask.data(), 4, 0, 1, img.data(), 4, 1, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    EXPECT_TRUE(LastLogNames("rg6_SetColorFrom1BitMask"));
    EXPECT_FALSE(_rg6_SetColorFrom1BitMask(nullptr, 4, 4, 1, img.data(), 4, 1, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    for (uint32_t bpp : {0u, 1u, 2u, 5u}) {
        EXPECT_FALSE(_rg6_Create8BitMaskFromColor(img.data(), 2, 2, bpp, 8, mask.data(), 2, 0, 0, 1, 0));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
        EXPECT_TRUE(LastLogNames("rg6_Create8BitMaskFromColor"));
    }
    EXPECT_EQ(mask, Bytes(16, 0));

    // Cancelled after the first row: 14, the first row written, the rest not.
    Progress p;
    p.stopAt = 0;
    ProgressScope scope(p);
    EXPECT_FALSE(_rg6_Create8BitMaskFromColor(img.data(), 1, 4, 4, 4, mask.data(), 1, 0x090909, 0, 3, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    EXPECT_EQ(mask[0], 3);
    EXPECT_EQ(mask[1], 0);
    Bytes bits(4, 0);
    p.calls.clear();
    EXPECT_FALSE(_rg6_Create1BitMaskFromColor(img.data(), 4, 4, 4, bits.data(), 1, 9, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    EXPECT_EQ(bits, (Bytes{0xF0, 0, 0, 0}));
    Bytes target(16, 0);
    const Bytes full(4, 0xF0);
    p.calls.clear();
    EXPECT_FALSE(_rg6_SetColorFrom1BitMask(full.data(), 4, 4, 1, target.data(), 4, 8, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    EXPECT_EQ(target, (Bytes{8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}
