// Window functions and the LUT/crossover step: the defining cases, the channel
// bits and the argument errors. window_lut_crosscheck compares with scipy/numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rastergem.h"
#include "rastergem_window.h"

namespace {
// Checks the window export and the table and matrix export, which both change the image in place.
// The window tests use flat images, so an output sample shows the weight at its position. The
// table and matrix test sends a few pixels through optional tables and then a matrix of three
// rows, each with three factors and an offset.
uint32_t LastError() { return _rg6_GetLastError(); }
}  // namespace

TEST(ApplyWindow, HannCornersCentreAndEdges)
{
    // Over three points the Hann weights are 0, 1, 0, and a pixel needs a non-zero weight on both
    // axes, so the centre alone survives.
    std::vector<uint8_t> img(9, 200);
    ASSERT_TRUE(_rg6_ApplyWindow(img.data(), 3, 3, 1, 3, 1, 1));
    EXPECT_EQ(img, (std::vector<uint8_t>{0, 0, 0, 0, 200, 0, 0, 0, 0}));
    std::vector<uint16_t> wide(5 * 7, 60000);
    ASSERT_TRUE(_rg6_ApplyWindow(wide.data(), 5, 7, 1, 5, 1, 0x201));
    // Indices 0, 4 and 34 are corners of the 5 x 7 image, and 3 * 5 + 2 is its centre.
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[4], 0);
    EXPECT_EQ(wide[34], 0);
    EXPECT_EQ(wide[3 * 5 + 2], 60000);
    // Every type keeps the centre of odd axes and lowers the ends.
    for (uint32_t type = 0; type < 6; ++type) {
        std::vector<uint8_t> a(5 * 5, 250);
        ASSERT_TRUE(_rg6_ApplyWindow(a.data(), 5, 5, 1, 5, type, 1)) << type;
        EXPECT_EQ(a[12], 250) << type;
        EXPECT_LT(a[0], 30) << type;
    }
}

TEST(ApplyWindow, ChannelBitsModuloThirtyTwo)
{
    // 33 channels: channel 32 follows bit 0.
    std::vector<uint8_t> img(3 * 3 * 33, 100);
    ASSERT_TRUE(_rg6_ApplyWindow(img.data(), 3, 3, 33, 99, 1, 1));
    EXPECT_EQ(img[0], 0);
    EXPECT_EQ(img[1], 100);
    EXPECT_EQ(img[32], 0);
    // Pixel 4 is the centre, where the weight is 1, so the selected channel keeps its 100.
    EXPECT_EQ(img[4 * 33 + 32], 100);
}

TEST(ApplyWindow, Errors)
{
    std::vector<uint8_t> img(16, 9);
    EXPECT_FALSE(_rg6_ApplyWindow(nullptr, 4, 4, 1, 4, 1, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_ApplyWindow(img.data(), 0, 4, 1, 4, 2, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_ApplyWindow(img.data(), 4, 4, 0, 4, 3, 1));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_ApplyWindow(img.data(), 4, 4, 1, 3, 4, 1));  // stride below a row
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_ApplyWindow(img.data(), 4, 4, 1, 4, 6, 1));  // type 6: FALSE, 0 recorded
    // The call before left 5, so reading 0 shows that this refusal resets the code.
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(img, std::vector<uint8_t>(16, 9));
}

TEST(LutCrossover, IdentityClampTruncateAndGrey)
{
    std::vector<uint8_t> img{10, 20, 30, 250, 128, 0};
    const double identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    ASSERT_TRUE(_rg6_ApplyLUTAndCrossoverMatrixToRGB(img.data(), 2, 1, 6, nullptr, identity));
    EXPECT_EQ(img, (std::vector<uint8_t>{10, 20, 30, 250, 128, 0}));
    // Offsets are added before clamping: 250 + 100 gives 255 and 128 - 200 gives 0. The third row
    // has no factors, so it gives 127.9, cut to 127, for both pixels.
    const double shift[12] = {1, 0, 0, 100, 0, 1, 0, -200, 0, 0, 0, 127.9};
    ASSERT_TRUE(_rg6_ApplyLUTAndCrossoverMatrixToRGB(img.data(), 2, 1, 6, nullptr, shift));
    EXPECT_EQ(img, (std::vector<uint8_t>{110, 0, 127, 255, 0, 127}));
    // Tables first: an inverting table on channel 0 only, then a grey row.
    std::vector<uint8_t> luts(768);
    // Channel 0 turns 255 into 0, and the grey row then gives 58.7 + 5.7 = 64.4, cut to 64.
    for (int i = 0; i < 256; ++i) luts[i] = uint8_t(255 - i), luts[256 + i] = uint8_t(i), luts[512 + i] = uint8_t(i);
    const double grey[12] = {0.299, 0.587, 0.114, 0, 0.299, 0.587, 0.114, 0, 0.299, 0.587, 0.114, 0};
    std::vector<uint8_t> px{255, 100, 50};
    ASSERT_TRUE(_rg6_ApplyLUTAndCrossoverMatrixToRGB(px.data(), 1, 1, 3, luts.data(), grey));
    const uint8_t y = uint8_t(((0 * 0.299 + 100 * 0.587) + 50 * 0.114) + 0);
    EXPECT_EQ(px, (std::vector<uint8_t>{y, y, y}));
    // An empty image succeeds here, while the window export refuses a zero width.
    EXPECT_TRUE(_rg6_ApplyLUTAndCrossoverMatrixToRGB(px.data(), 0, 0, 3, nullptr, grey));
    EXPECT_FALSE(_rg6_ApplyLUTAndCrossoverMatrixToRGB(nullptr, 1, 1, 3, nullptr, grey));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_ApplyLUTAndCrossoverMatrixToRGB(px.data(), 1, 1, 3, nullptr, nullptr));
    EXPECT_EQ(LastError(), 5u);
    EXPECT_FALSE(_rg6_ApplyLUTAndCrossoverMatrixToRGB(img.data(), 2, 2, 5, nullptr, grey));  // stride below a row
    EXPECT_EQ(LastError(), 5u);
    // The NaN factor makes the sum for channel 0 NaN, which must come out as 0; a plain cast of
    // NaN to an integer is undefined.
    const double nan[12] = {NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    ASSERT_TRUE(_rg6_ApplyLUTAndCrossoverMatrixToRGB(px.data(), 1, 1, 3, nullptr, nan));
    EXPECT_EQ(px[0], 0);
}
