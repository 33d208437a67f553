// The colour subsystem's buffer utilities: packing, crops and flips, masks,
// blends, border search, sub-pixel shift and the arithmetic images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "colour/colour_ops.h"
#include "core/frame.h"
#include "core/tests/progress_probe.h"

using namespace Rastergem;

namespace {
using Bytes = std::vector<uint8_t>;
}

TEST(RowPacking, PackAndUnpackCases)
{
    // Packed data is one stream with the highest bit first. Each value gives its low bpp bits, and
    // zeros fill the last byte: 7, 0, 5 at 3 bits is 111 000 101, which makes 0xE2 0x80.
    struct Case {
        Bytes in;
        uint32_t width, height, bpp;
        Bytes packed;
    } cases[] = {
        {{1, 0, 1, 1, 0, 0, 0, 1, 1, 1}, 10, 1, 1, {0xB1, 0xC0}},
        {{7, 0, 5}, 3, 1, 3, {0xE2, 0x80}},
        {{0xFF, 0xFF}, 2, 1, 2, {0xF0}},
        // Two rows of 10 continue in one stream: 20 bits in three bytes.
        {{1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1}, 10, 2, 1, {0xB1, 0xEC, 0x70}},
        {{11, 1, 12}, 3, 1, 4, {0xB1, 0xC0}},
        {{5, 6, 7, 1, 2, 3, 4, 0, 5}, 9, 1, 7, {0x0A, 0x18, 0x38, 0x10, 0x40, 0xC2, 0x00, 0x0A}},
    };
    for (const Case& c : cases) {
        // The extra byte keeps its 0xEE unless packing runs past the end.
        Bytes out(c.packed.size() + 1, 0xEE);
        uint32_t code = 9;
        ASSERT_TRUE(Pack8BitRows(code, c.in.data(), c.width, c.height, c.width, out.data(), c.bpp));
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), c.packed) << c.bpp;
        EXPECT_EQ(out.back(), 0xEE);
        // Only single rows are unpacked, because in the packed stream a second row may start in
        // the middle of a byte.
        if (c.height == 1) {
            // Unpacking gives the low bits back and reads only the bytes it needs.
            Bytes back(c.width);
            // Has no spare byte, so reading too far would leave the allocation and show up under a
            // memory checker.
            Bytes exact(c.packed);
            ASSERT_TRUE(UnpackBufferTo8BitImpl(code, exact.data(), c.width, 1, 0, c.bpp, back.data(), 0));
            // Bits above the depth are lost in packing: 0xFF at 2 bits comes back as 3.
            for (uint32_t i = 0; i < c.width; ++i) EXPECT_EQ(back[i], c.in[i] & ((1 << c.bpp) - 1)) << c.bpp;
        }
    }
    uint8_t d[4];
    uint32_t code = 0;
    // Depths 0 and 9 are refused with code 5 in both directions, while a height of 0 at a valid
    // depth succeeds with nothing to do.
    EXPECT_FALSE(Pack8BitRows(code, d, 1, 1, 1, d, 0));
    EXPECT_EQ(code, 5u);
    EXPECT_FALSE(UnpackBufferTo8BitImpl(code, d, 1, 1, 1, 9, d, 1));
    EXPECT_EQ(code, 5u);
    EXPECT_TRUE(Pack8BitRows(code, d, 1, 0, 1, d, 1));
}

TEST(RowPacking, PerRowPaddingAndCancel)
{
    const Bytes in = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    Bytes out(6, 0xEE);
    uint32_t code = 0;
    // Unlike Pack8BitRows, each row starts afresh at its own stride of 3 bytes. Ten bits fill two
    // bytes, and the third is padding that must keep its 0xEE.
    ASSERT_TRUE(Pack8BitBufferImpl(code, in.data(), 10, 2, 10, out.data(), 1, 1, 3));
    EXPECT_EQ(out, (Bytes{0xB1, 0xC0, 0xEE, 0xFF, 0xC0, 0xEE}));
    ProgressProbe probe;
    // Cancels at the first progress report, so exactly one call is expected below and the code is
    // 14.
    probe.stopAt = 0;
    probe.Install();
    {
        OperationScope scope;  // as inside an export
        EXPECT_FALSE(Pack8BitRows(code, in.data(), 10, 2, 10, out.data(), 1));
        EXPECT_EQ(code, 14u);
        EXPECT_EQ(probe.calls.size(), 1u);
        probe.calls.clear();
        // The probe would still cancel, but it is never asked, so the same packing now succeeds.
        EXPECT_TRUE(Pack8BitBufferImpl(code, in.data(), 10, 2, 10, out.data(), 1, 1, 3));
        EXPECT_TRUE(probe.calls.empty());  // the row calls are nested
    }
    // The probe is a local variable and must not stay installed after the test. The checks since
    // Install are EXPECT, which carry on after a failure, so this line is still reached.
    ProgressProbe::Remove();
}

TEST(CropsAndFlips, CropRulesAndOneBitShifts)
{
    const Bytes img = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // 3 x 3
    Bytes out(4, 0);
    uint32_t code = 0;
    // Takes 2 x 2 pixels from column 1, row 1, with a source stride of 3 and a target stride of 2.
    EXPECT_TRUE(CropImageImpl(code, img.data(), out.data(), 3, 3, 1, 1, 1, 2, 2, 3, 2));
    EXPECT_EQ(out, (Bytes{5, 6, 8, 9}));
    // Column 1 plus width 3 passes the right edge at 3.
    EXPECT_FALSE(CropImageImpl(code, img.data(), out.data(), 3, 3, 1, 1, 1, 3, 2, 3, 2));
    // Source and target may not be the same buffer.
    EXPECT_FALSE(CropImageImpl(code, img.data(), const_cast<uint8_t*>(img.data()), 3, 3, 1, 0, 0, 1, 1, 3, 2));
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would look like a valid right edge.
    EXPECT_FALSE(CropImageImpl(code, img.data(), out.data(), 3, 3, 1, 0xFFFFFFFFu, 0, 2, 1, 3, 2));
    EXPECT_EQ(code, 5u);
    // 1-bit: 16 x 1 row 0b10110011 0b10001111, crop from bit 3, 9 pixels.
    const Bytes bits = {0xB3, 0x8F};
    Bytes c(2, 0x55);
    ASSERT_TRUE(Crop1BitImpl(code, bits.data(), c.data(), 16, 1, 3, 0, 9, 1, 2, 2));
    EXPECT_EQ(c[0], 0x9C);            // bits 3..10: 1001 1100
    EXPECT_EQ(c[1] & 0x80, 0x00);     // bit 11 is 0
    EXPECT_EQ(c[1] & 0x7F, 0x55);     // past the crop width: kept
    // Starts on a byte boundary, so the second source byte arrives unshifted.
    ASSERT_TRUE(Crop1BitImpl(code, bits.data(), c.data(), 16, 1, 8, 0, 8, 1, 2, 2));
    EXPECT_EQ(c[0], 0x8F);
    EXPECT_TRUE(Crop1BitImpl(code, bits.data(), c.data(), 16, 1, 8, 0, 8, 0, 2, 2));
    // Mirroring a 10-pixel row whose first pixel is set.
    Bytes row = {0x80, 0x00};
    // Pixel 0 moves to pixel 9, which is bit 0x40 of the second byte. The mirror works on the
    // width of 10, not on the 16 bits stored.
    ASSERT_TRUE(FlipHorizontal1BitImpl(code, row.data(), 10, 1, 2));
    EXPECT_EQ(row, (Bytes{0x00, 0x40}));
    // With a width of 0 even a null buffer is accepted, whereas the vertical flip below refuses a
    // zero size with code 1.
    EXPECT_TRUE(FlipHorizontal1BitImpl(code, nullptr, 0, 5, 2));
    Bytes v = {1, 2, 3};
    ASSERT_TRUE(VerticalFlipImageImpl(code, v.data(), 1, 3));
    EXPECT_EQ(v, (Bytes{3, 2, 1}));
    EXPECT_FALSE(VerticalFlipImageImpl(code, v.data(), 0, 3));
    EXPECT_EQ(code, 1u);
}

TEST(MasksAndBlends, ToleranceMarksAndSolidColours)
{
    // Pixels stored R, G, B: exact, off by one in each, off by two in one.
    const Bytes img = {10, 20, 30, 11, 21, 31, 12, 20, 30};
    Bytes mask = {0, 0, 0};
    uint32_t code = 0;
    // The colour has red in its low byte: 0x0A, 0x14, 0x1E is 10, 20, 30. The expected marks fit
    // squared distances of 0, 3 and 4 against a tolerance of 3, so three steps of one pass and a
    // single step of two does not.
    ASSERT_TRUE(Create8BitMaskFromColorImpl(code, img.data(), 3, 1, 3, 9, mask.data(), 3, 0x1E140A, 3, 200, 0));
    EXPECT_EQ(mask, (Bytes{200, 200, 0}));
    mask = {7, 7, 7};
    ASSERT_TRUE(Create8BitMaskFromColorImpl(code, img.data(), 3, 1, 3, 9, mask.data(), 3, 0x0A141E, 0, 1, 1));
    // Pixels that do not match keep their old 7, so several colours can be gathered in one mask.
    EXPECT_EQ(mask, (Bytes{1, 7, 7}));  // B,G,R order under flags bit 0
    EXPECT_FALSE(Create8BitMaskFromColorImpl(code, img.data(), 3, 1, 2, 9, mask.data(), 3, 0, 0, 1, 0));
    // A difference in the top byte alone passes at tolerance 1 but not at 0.
    EXPECT_TRUE(ColorsWithinTolerance(0x01000000, 0, 1));
    EXPECT_FALSE(ColorsWithinTolerance(0x01000000, 0, 0));

    const Bytes grey = {5, 9, 5, 5, 5, 5, 5, 5, 5, 9};  // 10 x 1
    // Starts with all bits set to show that this mask, unlike the 8-bit one, clears what does not
    // match, including the six unused bits. Pixels 1 and 9 are each bit 0x40 of their byte.
    Bytes bits(2, 0xFF);
    ASSERT_TRUE(Create1BitMaskFromColorImpl(code, grey.data(), 10, 1, 10, bits.data(), 2, 9));
    EXPECT_EQ(bits, (Bytes{0x40, 0x40}));
    EXPECT_FALSE(Create1BitMaskFromColorImpl(code, grey.data(), 0, 1, 10, bits.data(), 2, 9));
    EXPECT_EQ(code, 1u);
    Bytes target(10, 0);
    // Paints the pixels whose mask bit is set and leaves the others as they were.
    ASSERT_TRUE(SetColorFrom1BitMaskImpl(code, bits.data(), 10, 1, 2, target.data(), 10, 77));
    EXPECT_EQ(target[1], 77);
    EXPECT_EQ(target[9], 77);
    EXPECT_EQ(target[0], 0);

    Bytes px = {100, 50, 0, 9};
    // The colour is red 200, which belongs in the third byte when the order is swapped: 0 becomes
    // 100 there, while 100 and 50 are halved. The fourth byte is not blended.
    ASSERT_TRUE(BlendSolidColorImpl(code, px.data(), 1, 1, 4, 0x0000C8, 0.5, 3));  // swap, 4-byte pixels
    EXPECT_EQ(px, (Bytes{50, 25, 100, 9}));
    px = {1, 2, 3};
    // The colour equals the pixel, so a blend at weight 1.0 must return the same bytes without a
    // rounding error.
    ASSERT_TRUE(BlendSolidColorImpl(code, px.data(), 1, 1, 3, 0x030201, 1.0, 0));
    EXPECT_EQ(px, (Bytes{1, 2, 3}));
}

TEST(Conversions, PaletteRgbaAndSixteenBit)
{
    // RGBQuad stores blue first, so red is 30. Flags 0 puts red first in the output, and flags 1
    // keeps blue first.
    const RGBQuad pal[1] = {{10, 20, 30, 40}};
    const uint8_t idx[1] = {0};
    uint8_t rgb[3];
    uint32_t code = 0;
    ASSERT_TRUE(Convert8BitToRGBImpl(code, idx, rgb, 1, 1, 1, 3, 1, pal, 0));
    EXPECT_EQ(rgb[0], 30);
    EXPECT_EQ(rgb[2], 10);
    ASSERT_TRUE(Convert8BitToRGBImpl(code, idx, rgb, 1, 1, 1, 3, 1, pal, 1));
    EXPECT_EQ(rgb[0], 10);
    uint8_t rgba[8];
    const uint8_t two[6] = {1, 2, 3, 4, 5, 6};
    // One pixel per row, so bytes 4 and 7 are the first colour byte and the alpha of the second
    // row.
    ASSERT_TRUE(RGBToRGBAImpl(code, two, 1, 2, 3, 4, 255, rgba));
    EXPECT_EQ(rgba[7], 255);
    EXPECT_EQ(rgba[4], 4);
    uint8_t swap[6] = {1, 2, 3, 4, 5, 6};
    // Source and target are the same row here, so the swap must also work in place.
    SwapRedBlueRow(code, swap, swap, 2);
    EXPECT_EQ(swap[0], 3);
    EXPECT_EQ(swap[5], 4);
}

TEST(BorderSearch, RectanglesAndCorners)
{
    const uint32_t W = 12, H = 9;
    auto white = [&] { return Bytes(W * H * 3, 255); };
    // Writes one value to all three channels, so the tests do not depend on channel order.
    auto dot = [&](Bytes& b, uint32_t x, uint32_t y, uint8_t v) {
        for (int k = 0; k < 3; ++k) b[(y * W + x) * 3 + k] = v;
    };
    uint32_t rect[4], code = 0;
    Bytes a = white();
    dot(a, 5, 7, 0);
    ASSERT_TRUE(GetBorderImpl(code, a.data(), W, H, 24, W * 3, nullptr, 0, 0, 0, rect));
    // The rectangle is left, top, right, bottom, with the last two inclusive; a single pixel gives
    // equal pairs.
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{5, 7, 5, 7}));
    Bytes l = white();
    for (uint32_t x = 2; x <= 6; ++x) dot(l, x, 3, 0);
    dot(l, 2, 4, 0);
    // The right edge is known only after the last row, so a search that stopped at the first
    // content row would report 6 instead of 10.
    dot(l, 10, 4, 0);  // the foot reaches further right in the last row
    ASSERT_TRUE(GetBorderImpl(code, l.data(), W, H, 24, W * 3, nullptr, 0, 0, 0, rect));
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{2, 3, 10, 4}));
    Bytes all = white();
    ASSERT_TRUE(GetBorderImpl(code, all.data(), W, H, 24, W * 3, nullptr, 0, 0, 0, rect));
    // With no content the call still succeeds, and the rectangle shrinks to the last pixel.
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{W - 1, H - 1, W - 1, H - 1}));
    // A near-white pixel is background at tolerance 3.
    Bytes near = white();
    // One step in each channel is a distance of 3, just inside the tolerance, so the result is
    // that of a blank image.
    dot(near, 4, 4, 254);
    ASSERT_TRUE(GetBorderImpl(code, near.data(), W, H, 24, W * 3, nullptr, 3, 0, 0, rect));
    EXPECT_EQ(rect[0], W - 1);
    // Four different corners: 88 and the whole image.
    Bytes corners = white();
    dot(corners, W - 1, 0, 1);
    dot(corners, 0, H - 1, 2);
    dot(corners, W - 1, H - 1, 3);
    // With no two corners alike there is no background to choose. The call fails, yet the
    // rectangle is still filled in.
    EXPECT_FALSE(GetBorderImpl(code, corners.data(), W, H, 24, W * 3, nullptr, 0, 0, 0, rect));
    EXPECT_EQ(code, 88u);
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{0, 0, W - 1, H - 1}));
    // Three black corners make black the background: the white rest is content.
    Bytes black = white();
    dot(black, W - 1, 0, 0);
    dot(black, 0, H - 1, 0);
    dot(black, W - 1, H - 1, 0);
    // The white pixel at 0, 0 fixes the left and top edges, and white pixels along the far sides
    // fix the others.
    ASSERT_TRUE(GetBorderImpl(code, black.data(), W, H, 24, W * 3, nullptr, 0, 0, 0, rect));
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{0, 0, W - 1, H - 1}));
    EXPECT_FALSE(GetBorderImpl(code, a.data(), W, H, 8, W, nullptr, 0, 0, 0, rect));
    EXPECT_EQ(code, 5u);
    // 1-bit: one set bit on a cleared background, then the inverse question.
    Bytes bits(2 * 4, 0);
    // Row 2 starts at byte 4; x = 11 is the fourth bit of the next byte, 0x80 >> 3.
    bits[2 * 2 + 1] = 0x10;  // x = 11, y = 2
    ASSERT_TRUE(GetBorder1BitImpl(code, bits.data(), 16, 4, 2, 0, 0, rect));
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{11, 2, 11, 2}));
    // Now the cleared bits are the content, and they reach each edge of the 16 x 4 image.
    ASSERT_TRUE(GetBorder1BitImpl(code, bits.data(), 16, 4, 2, 1, 0, rect));
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{0, 0, 15, 3}));
}

TEST(SubPixelShift, WeightsFillAndLimits)
{
    const Bytes row = {0, 100, 200};
    Bytes out(4, 0xEE);
    uint32_t code = 0;
    // The output is one pixel wider than the input. Each value is 0.75 of its own pixel plus 0.25
    // of the one before, with the fill value 0 outside: 200 * 0.75 + 100 * 0.25 = 175, and the
    // last is 200 * 0.25 = 50.
    ASSERT_TRUE(ShiftImageSubPixelImpl(code, row.data(), 3, 1, 3, 1, out.data(), 4, 0.25, 0, 0));
    EXPECT_EQ(out, (Bytes{0, 75, 175, 50}));
    Bytes neg(4, 0xEE);
    // A shift of -0.75 gives the same weights as 0.25, because the wider output then begins one
    // pixel earlier.
    ASSERT_TRUE(ShiftImageSubPixelImpl(code, row.data(), 3, 1, 3, 1, neg.data(), 4, -0.75, 0, 0));
    EXPECT_EQ(neg, out);
    // A whole step copies the pixels unchanged after one fill value; anything beyond 1 is refused
    // below.
    ASSERT_TRUE(ShiftImageSubPixelImpl(code, row.data(), 3, 1, 3, 1, out.data(), 4, 1.0, 9, 0));
    EXPECT_EQ(out, (Bytes{9, 0, 100, 200}));
    EXPECT_FALSE(ShiftImageSubPixelImpl(code, row.data(), 3, 1, 3, 1, out.data(), 4, 1.5, 0, 0));
    EXPECT_EQ(code, 5u);
    // Vertically: a column of three rows gives four.
    const Bytes col = {0, 100, 200};
    Bytes vout(4, 0xEE);
    // The last argument selects the vertical direction, where the extra pixel becomes an extra
    // row.
    ASSERT_TRUE(ShiftImageSubPixelImpl(code, col.data(), 1, 3, 1, 1, vout.data(), 1, 0.25, 0, 1));
    EXPECT_EQ(vout, (Bytes{0, 75, 175, 50}));
}

TEST(ArithmeticImages, NormalisedDifferencesAndOffsets)
{
    const uint8_t a[2] = {200, 0}, b[2] = {100, 0};
    uint8_t out[2];
    uint32_t code = 0;
    // The difference over the sum is 100 / 300, and mapping -1..1 to 0..255 gives 127.5 * 4 / 3 =
    // 170. Where both inputs are 0 there is no quotient, and the result is the middle value 127.
    ASSERT_TRUE(FindNormalizedDifferenceImpl(code, out, a, b, 2, 1, 1, -1, 0));
    EXPECT_EQ(out[0], 170);
    EXPECT_EQ(out[1], 127);
    EXPECT_FALSE(FindNormalizedDifferenceImpl(code, out, a, b, 2, 1, 0.5, 0.5, 0));
    EXPECT_EQ(code, 5u);
    const uint8_t p[3] = {20, 30, 40}, q[3] = {10, 20, 30};
    uint8_t d[3];
    // The images differ by 10 in each channel; comparing one with itself below must give 0.
    ASSERT_TRUE(NormalizedDifferenceImageImpl(code, p, 3, 1, 1, 3, q, d));
    EXPECT_EQ(d[0], 255);
    ASSERT_TRUE(NormalizedDifferenceImageImpl(code, p, 3, 1, 1, 3, p, d));
    EXPECT_EQ(d[2], 0);
    double v[3] = {-3, 2, 9};
    const double off = 1, sc = 2, lo = 0, hi = 10;
    // The offset is added before scaling, then the limits apply: (2 + 1) * 2 = 6, while -4 is
    // raised to 0 and 20 is lowered to 10.
    ASSERT_TRUE(DoubleArrayOffsetImpl(code, v, 3, 1, 1, 3, &off, &sc, &lo, &hi));
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 6);
    EXPECT_EQ(v[2], 10);
}
