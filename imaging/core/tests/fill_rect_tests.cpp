// Solid rectangles: rectangle conventions of the exports, clipping, bit runs,
// the one-block whole-image fill and cancelling.
#include <gtest/gtest.h>

#include <vector>

#include "core/fill_rect.h"
#include "core/frame.h"
#include "progress_probe.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {
// The set cells of a one-byte-per-pixel image as a picture, row by row.
std::string Picture(const std::vector<uint8_t>& img, uint32_t w, uint32_t h, uint32_t step = 1)
{
    std::string s;
    for (uint32_t y = 0; y < h; ++y) {
        // Tests the first byte of each pixel and assumes rows without padding. With w 4 and step
        // 3, pixel (1,1) is read at byte (4 + 1) * 3 = 15. A fill colour with a zero low byte
        // would show as dots.
        for (uint32_t x = 0; x < w; ++x) s += img[(y * w + x) * step] ? '#' : '.';
        s += '\n';
    }
    return s;
}
// The leftmost pixel is the highest bit of its byte: x = 2 is read from byte 0 with a shift of 5.
// Rows start at multiples of stride, so padding bytes are skipped. The result holds one byte of 0
// or 1 per pixel.
std::vector<uint8_t> Unpack1Bit(const std::vector<uint8_t>& bits, uint32_t w, uint32_t h, uint32_t stride)
{
    std::vector<uint8_t> out(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) out[y * w + x] = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
    return out;
}
}  // namespace

TEST(FillSolidRect, RectangleConventionsOfTheExports)
{
    // The same four numbers go to both exports on purpose: the right edge 5 is filled by the byte
    // version and left out by the 1-bit version, while the bottom edge 7 is excluded by both.
    const uint32_t rect[4] = {2, 3, 5, 7};
    std::vector<uint8_t> img(8 * 9, 0);
    // The colour 0x1FF does not fit in one channel; its low byte 0xFF is what must be stored.
    ASSERT_TRUE(_rg6_FillSolidRect(img.data(), 8, 9, 1, 8, rect, 0x1FF, 0));
    EXPECT_EQ(img[3 * 8 + 2], 0xFF);
    // Columns 2 to 5 inclusive, rows 3 to 6.
    EXPECT_EQ(Picture(img, 8, 9),
              "........\n........\n........\n..####..\n..####..\n..####..\n..####..\n........\n........\n");
    // Eight pixels need one byte, but the stride is 2, so a fill that stepped by width would land
    // in the wrong rows.
    std::vector<uint8_t> bits(2 * 9, 0);
    ASSERT_TRUE(_rg6_FillSolidRect1Bit(bits.data(), 8, 9, 2, rect, 1));
    // Columns 2 to 4, rows 3 to 6.
    EXPECT_EQ(Picture(Unpack1Bit(bits, 8, 9, 2), 8, 9),
              "........\n........\n........\n..###...\n..###...\n..###...\n..###...\n........\n........\n");
    EXPECT_FALSE(_rg6_FillSolidRect(img.data(), 8, 9, 2, 8, rect, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_FillSolidRect(nullptr, 8, 9, 1, 8, rect, 0, 0));
}

TEST(FillSolidRect, ClipsAtTheEdgesAndIgnoresOutsideOrInvertedRects)
{
    // The image is 4 by 3. {2, 1, 9, 9} is cut to columns 2 and 3 and rows 1 and 2. In the last
    // row the inclusive right edge is 0xFFFFFFFF, where adding one in 32 bits gives 0.
    struct Case {
        uint32_t rect[4];
        const char* picture;
    } cases[] = {
        {{2, 1, 9, 9}, "....\n..##\n..##\n"},
        {{4, 0, 6, 2}, "....\n....\n....\n"},
        {{0, 3, 1, 5}, "....\n....\n....\n"},
        {{3, 0, 1, 2}, "....\n....\n....\n"},  // right left of left: empty, not wrapped
        {{0xFFFFFFF0u, 0, 0xFFFFFFFFu, 3}, "....\n....\n....\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> img(4 * 3 * 3, 0);
        // A rectangle with nothing inside the image still returns success. None of the three
        // colour bytes is zero, so a filled pixel is visible to Picture.
        EXPECT_TRUE(_rg6_FillSolidRect(img.data(), 4, 3, 3, 12, c.rect, 0x010203, 0));
        EXPECT_EQ(Picture(img, 4, 3, 3), c.picture) << c.rect[0] << "," << c.rect[1];
    }
}

TEST(FillSolidRect, ColourBytesChannelsAndSwap)
{
    uint8_t img[8] = {};
    uint32_t code = 0;
    // Unswapped, 0x04030201 is stored low byte first as 1, 2, 3, 4. The last argument asks for the
    // swap, which exchanges the first and third bytes and leaves the fourth in place.
    ASSERT_TRUE(FillSolidRectRGBImpl(code, img, 2, 1, 8, 0, 0, 2, 1, 0x04030201, 4, 1));
    const uint8_t expect[8] = {3, 2, 1, 4, 3, 2, 1, 4};
    EXPECT_EQ(0, std::memcmp(img, expect, 8));
    uint16_t img16[6] = {};
    const uint16_t colour[4] = {100, 200, 300, 400};
    // Columns from 1 up to 5 are clipped to pixel 1, which is samples 3 to 5. Sample 2 is the last
    // of pixel 0 and must stay 0. With three channels the fourth colour value goes unused.
    ASSERT_TRUE(FillSolidRect16Impl(code, img16, 2, 1, 6, 1, 0, 5, 1, colour, 3, 0));
    EXPECT_EQ(img16[2], 0);
    EXPECT_EQ(img16[3], 100);
    EXPECT_EQ(img16[5], 300);
    EXPECT_FALSE(FillSolidRect16Impl(code, img16, 2, 1, 6, 0, 0, 1, 1, nullptr, 3, 0));
    EXPECT_EQ(code, 5u);
}

// Tries every start and end in a 24-pixel row, so empty runs, runs inside one byte, runs across
// byte borders and the full row are covered for both bit values.
TEST(FillBitRun, ChangesExactlyTheRun)
{
    for (uint32_t x1 = 0; x1 <= 24; ++x1)
        for (uint32_t x2 = x1; x2 <= 24; ++x2)
            for (uint32_t value : {0u, 1u}) {
                // The row starts as the opposite of the value written, so a missed bit and a bit
                // changed outside the run both show.
                std::vector<uint8_t> row(3, value ? 0x00 : 0xFF);
                FillBitRun(row.data(), 3, 0, x1, x2, value);
                const auto px = Unpack1Bit(row, 24, 1, 3);
                for (uint32_t x = 0; x < 24; ++x)
                    ASSERT_EQ(px[x], (x >= x1 && x < x2) ? value : 1 - value) << x1 << ".." << x2 << " at " << x;
            }
}

TEST(FillSolidRect, WholeImageUniformFillReportsNoProgressAndCancelStops)
{
    ProgressProbe probe;
    probe.Install();
    std::vector<uint8_t> img(4 * 3 * 3, 0);
    // Right is inclusive and bottom exclusive in this export, so {0, 0, 3, 3} covers the whole 4
    // by 3 image.
    const uint32_t whole[4] = {0, 0, 3, 3};
    // All three channel bytes are 0x80, so the fill can be done as one block and has no rows to
    // report.
    ASSERT_TRUE(_rg6_FillSolidRect(img.data(), 4, 3, 3, 12, whole, 0x00808080, 0));
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_EQ(img.back(), 0x80);
    // A coloured fill reports each row; answering 0 after the first row stops it.
    probe.stopAt = 0;
    // Cleared so that the untouched second row can be told from the grey left by the first fill.
    std::fill(img.begin(), img.end(), 0);
    EXPECT_FALSE(_rg6_FillSolidRect(img.data(), 4, 3, 3, 12, whole, 0x00010203, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    EXPECT_EQ(probe.calls.size(), 1u);
    // The first row was written before its report: byte 0 holds the low colour byte 3, and byte
    // 12, where row 1 begins, is still 0.
    EXPECT_EQ(img[0], 3);
    EXPECT_EQ(img[12], 0);
    ProgressProbe::Remove();
}

TEST(FillSolidRect, SingleChannelMask)
{
    std::vector<uint8_t> img(2 * 2 * 4, 7);
    const uint32_t rect[4] = {0, 0, 0, 2};  // column 0, rows 0 and 1
    // Mask 0x5 has bits 0 and 2 set, so channels 0 and 2 of each pixel in column 0 become 1.
    // Channels 1 and 3, and the whole of column 1, keep the starting value 7.
    ASSERT_TRUE(_rg6_FillSolidRectSingleChannel(img.data(), 2, 2, 4, 8, rect, 1, 0x5));
    const std::vector<uint8_t> expect = {1, 7, 1, 7, 7, 7, 7, 7, 1, 7, 1, 7, 7, 7, 7, 7};
    EXPECT_EQ(img, expect);
}
