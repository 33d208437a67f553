// Row converters: the red/blue kernels against the plain loop, DIB row order,
// DIB pixel rows of every depth, row expansion and resolution conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "core/convert_rows.h"
#include "core/library.h"

using namespace Rastergem;

namespace {
// Checks the row converters against small expected rows worked out by hand or by a plain loop, and
// runs the red/blue swaps with the vector code allowed and disallowed. The SIMD word is shared
// state, so a test that changes it holds a SimdWordGuard, which saves the word when created and
// writes it back at the end of its scope, even if an ASSERT returns early. Many outputs start with
// a marker value or have a spare byte, so that a write outside the expected bytes shows up.
struct SimdWordGuard {
    uint32_t saved = SimdFlags();
    ~SimdWordGuard() { SetSimdFlags(saved); }
};
// The same feature the kernels ask for by number, here as a mask over the whole SIMD word.
constexpr uint32_t kSse41Bit = 1u << 5;

std::vector<uint8_t> Ramp(size_t n)
{
    std::vector<uint8_t> v(n);
    // Bytes 0 and 2 of a pixel differ by 14 modulo 256, so a pixel left unswapped cannot pass
    // unnoticed.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 3);
    return v;
}
}  // namespace

TEST(RedBlueKernels, BlocksAndTailMatchThePlainSwap)
{
    SimdWordGuard guard;
    if (!(DetectSimd() & kSse41Bit)) GTEST_SKIP() << "no SSE4.1 on this processor";
    SetSimdFlags(DetectSimd());
    // The counts lie around the 16-pixel block: 15 is all tail, 16 and 48 have none, and 33 is two
    // blocks and one pixel.
    for (uint32_t count : {0u, 1u, 15u, 16u, 17u, 33u, 48u, 100u}) {
        // The five bytes after the row stay unswapped in expect, so the in-place comparison also
        // catches a write beyond it.
        const std::vector<uint8_t> src = Ramp(count * 3 + 5);
        std::vector<uint8_t> expect = src;
        for (uint32_t i = 0; i < count; ++i) std::swap(expect[3 * i], expect[3 * i + 2]);
        std::vector<uint8_t> inPlace = src, copy(src.size(), 0xEE);
        uint32_t code = 0;
        ASSERT_TRUE(SwapRedBlueRowSSSE3(code, inPlace.data(), count));
        ASSERT_TRUE(CopySwapRedBlueRowSSSE3(code, src.data(), copy.data(), count));
        EXPECT_EQ(inPlace, expect) << count;
        // Nothing past the row is written.
        EXPECT_TRUE(std::equal(expect.begin(), expect.begin() + count * 3, copy.begin())) << count;
        EXPECT_EQ(copy[count * 3], 0xEE) << count;
    }
}

TEST(RedBlueKernels, RefuseWithoutTheFeatureOrARow)
{
    SimdWordGuard guard;
    // Only the one bit is cleared, so the refusal with code 71 comes from the missing feature and
    // the pixel stays as it was.
    SetSimdFlags(SimdFlags() & ~kSse41Bit);
    uint8_t px[3] = {1, 2, 3};
    uint32_t code = 0;
    EXPECT_FALSE(SwapRedBlueRowSSSE3(code, px, 1));
    EXPECT_EQ(code, 71u);
    EXPECT_EQ(px[0], 1);
    // The whole-buffer swap falls back to the plain loop.
    SwapRedBlue24(px, 1, 1);
    EXPECT_EQ(px[0], 3);
    // The feature is checked before the pointers, so the null row gives code 5 only where the
    // processor has it.
    if (DetectSimd() & kSse41Bit) {
        SetSimdFlags(DetectSimd());
        code = 0;
        EXPECT_FALSE(CopySwapRedBlueRowSSSE3(code, nullptr, px, 1));
        EXPECT_EQ(code, 5u);
    }
}

TEST(CopyRGBToDIBBits, FlipsRowsSwapsBytesAndKeepsPadding)
{
    const uint8_t src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2, stride 6
    for (bool simd : {false, true}) {
        SimdWordGuard guard;
        SetSimdFlags(simd ? DetectSimd() : 0);
        uint8_t dst[16];
        // Each row holds 6 pixel bytes in a stride of 8; the last two must still be 0xAA
        // afterwards.
        std::memset(dst, 0xAA, sizeof dst);
        // The top source row lands at offset 8 with its pixels reversed: 1, 2, 3 becomes 3, 2, 1.
        EXPECT_EQ(CopyRGBToDIBBits(src, dst, 2, 2, 8, false, false, 6), 0u);
        const uint8_t expect[16] = {9, 8, 7, 12, 11, 10, 0xAA, 0xAA, 3, 2, 1, 6, 5, 4, 0xAA, 0xAA};
        EXPECT_EQ(0, std::memcmp(dst, expect, 16)) << simd;
        // With both flags set the rows keep their order and the bytes theirs, so the first row
        // equals the source.
        EXPECT_EQ(CopyRGBToDIBBits(src, dst, 2, 2, 8, true, true, 6), 0u);
        EXPECT_EQ(0, std::memcmp(dst, src, 6));
    }
    uint8_t d[4];
    // A zero width and a null source are both refused with code 5.
    EXPECT_EQ(CopyRGBToDIBBits(src, d, 0, 2, 8, false, false, 6), 5u);
    EXPECT_EQ(CopyRGBToDIBBits(nullptr, d, 1, 1, 8, false, false, 6), 5u);
}

TEST(DIBBitsToRGB, EveryDepth)
{
    RGBQuad table[256] = {};
    // Red is the third member, so index 200 holds 100, 55, 200 when read as red, green, blue.
    for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    const uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
    struct Case {
        const char* name;
        std::vector<uint8_t> row;
        uint32_t count, bpp;
        // Given masks only move a field to the top of its byte: 31 << 3 = 248 and 63 << 2 = 252.
        // Without masks a 16-bit pixel is read as 5-5-5 and full fields become 255.
        const uint32_t* masks;
        // alpha asks for four bytes per pixel, the fourth being the 9 passed below unless a 32-bit
        // row brings its own. keep leaves the colour bytes in stored order.
        bool alpha, keep;
        std::vector<uint8_t> expect;
    } cases[] = {
        {"1-bit", {0x80}, 2, 1, nullptr, false, false, {0, 254, 1, 0, 255, 0}},
        {"4-bit", {0x2F}, 2, 4, nullptr, true, false, {1, 253, 2, 9, 7, 240, 15, 9}},
        {"8-bit", {200}, 1, 8, nullptr, false, false, {100, 55, 200}},
        {"565 masks", {0xFF, 0xFF}, 1, 16, masks565, false, false, {248, 252, 248}},
        {"555 plain", {0xFF, 0xFF}, 1, 16, nullptr, false, false, {255, 255, 255}},
        {"555 red", {0x00, 0x7C}, 1, 16, nullptr, true, false, {255, 0, 0, 9}},
        {"24 swap", {1, 2, 3}, 1, 24, nullptr, false, false, {3, 2, 1}},
        {"24 keep", {1, 2, 3}, 1, 24, nullptr, false, true, {1, 2, 3}},
        {"24 alpha", {1, 2, 3}, 1, 24, nullptr, true, false, {3, 2, 1, 9}},
        {"32 own alpha", {1, 2, 3, 4}, 1, 32, nullptr, true, false, {3, 2, 1, 4}},
        {"32 keep", {1, 2, 3, 4}, 1, 32, nullptr, false, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // One byte more than expected, to show that the converter stops at the row's end.
        std::vector<uint8_t> out(c.expect.size() + 1, 0xEE);
        DIBBitsToRGB(c.row.data(), out.data(), c.count, c.bpp, table, c.masks, c.alpha, 9, c.keep);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.expect) << c.name;
        EXPECT_EQ(out.back(), 0xEE) << c.name;
    }
    uint8_t out[4] = {7, 7, 7, 7};
    DIBBitsToRGB(out, out, 1, 2, table, nullptr, false, 0, false);  // other depths write nothing
    EXPECT_EQ(out[0], 7);
}

TEST(BitFieldShifts, TopBitLandsOnBit7)
{
    // 0x01FF has its top bit at 8: a right shift by one, not a negative shift.
    const uint32_t masks[3] = {0x7C00, 0x01FF, 0};
    BitFieldShift s[3];
    ASSERT_TRUE(GetBitFieldShifts(masks, s));
    EXPECT_EQ(s[0].direction, 1);
    // The top bit of 0x7C00 is bit 14, and 14 - 7 = 7 brings it to bit 7.
    EXPECT_EQ(s[0].shift, 7u);
    EXPECT_EQ(s[0].width, 5u);
    EXPECT_EQ(s[1].direction, 1);
    EXPECT_EQ(s[1].shift, 1u);
    // With bit 15 taken as the top, the shift is 15 - 7 = 8.
    EXPECT_EQ(s[2].shift, 8u);  // empty mask: bits 0 to 15
    EXPECT_FALSE(GetBitFieldShifts(nullptr, s));
}

TEST(RowExpansion, OneFourAndTwoBitRows)
{
    const uint8_t a5 = 0xA5;
    uint8_t out[8];
    ExpandDIBRowTo8Bit(&a5, out, 8, 1);
    const uint8_t bits[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    EXPECT_EQ(0, std::memcmp(out, bits, 8));
    // The high nibble is the left pixel: 0xA5 gives 10, then 5.
    ExpandDIBRowTo8Bit(&a5, out, 2, 4);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 5);
    // 2-bit 0b11 01 10 00, 0b01...: five values; the odd last one fills a high nibble.
    const uint8_t two[2] = {0xD8, 0x40};
    uint8_t four[3] = {0xFF, 0xFF, 0xFF};
    Convert2BitRowTo4Bit(two, four, 2, 5);
    // 0xD8 holds 3, 1, 2, 0, packed two to a byte as 0x31 and 0x20. The fifth value, 1, gives
    // 0x10, whose low nibble must be cleared since the buffer began as 0xFF.
    EXPECT_EQ(four[0], 0x31);
    EXPECT_EQ(four[1], 0x20);
    EXPECT_EQ(four[2], 0x10);
}

TEST(PalettedToRGB, OneBitRowsThroughTwoEntries)
{
    const RGBQuad table[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    // The top two bits of each byte are used: 0x40 selects entries 0 and 1, 0x80 entries 1 and 0.
    const uint8_t bits[2] = {0x40, 0x80};  // 2 x 2, stride 1
    uint8_t rgb[12];
    // Starting at 9 shows that success resets the code to 0.
    uint32_t code = 9;
    ASSERT_TRUE(PalettedToRGBImpl(code, bits, 2, 2, 1, table, rgb, 6));
    EXPECT_EQ(code, 0u);
    const uint8_t expect[12] = {30, 20, 10, 60, 50, 40, 60, 50, 40, 30, 20, 10};
    EXPECT_EQ(0, std::memcmp(rgb, expect, 12));
    // Zero width is code 1 here, unlike the 5 from CopyRGBToDIBBits.
    EXPECT_FALSE(PalettedToRGBImpl(code, bits, 0, 2, 1, table, rgb, 6));
    EXPECT_EQ(code, 1u);
}

TEST(ConvertResolution, Conventions)
{
    // Going to convention 4, per-inch values are multiplied by 39.370079 and those with unit 2 by
    // 100, so 72 and 36 become 7200 and 3600.
    struct Case {
        ResolutionInfo in;
        uint32_t from, to;
        bool ok;
        // Refused cases are compared too, because failure has two outcomes: from convention 6 the
        // values stay as they were, while an unusable unit zeroes them.
        ResolutionInfo out;
    } cases[] = {
        {{72, 72, 1}, 0, 4, true, {72 * 39.370079, 72 * 39.370079, 1}},
        {{300, 150, 1}, 1, 4, true, {300 * 39.370079, 150 * 39.370079, 1}},
        {{300, 300, 0}, 5, 4, true, {300 * 39.370079, 300 * 39.370079, 1}},
        {{72, 36, 2}, 1, 4, true, {7200, 3600, 1}},
        {{72, 72, 0}, 0, 4, false, {0, 0, 0}},
        {{72, 72, 7}, 0, 2, true, {0, 0, 0}},
        {{3780, 3780, 1}, 2, 4, true, {3780, 3780, 1}},
        {{3780, 3780, 9}, 2, 2, true, {3780, 3780, 0}},
        {{2, 2, 1}, 3, 3, true, {2, 2, 1}},
        {{5, 5, 0}, 4, 4, false, {0, 0, 0}},
        {{5, 5, 0}, 4, 9, true, {5, 5, 0}},
        {{100, 100, 1}, 4, 2, true, {100, 100, 1}},
        {{5, 5, 1}, 6, 4, false, {5, 5, 1}},
    };
    for (const Case& c : cases) {
        // The conversion works in place, so each case runs on a copy.
        ResolutionInfo r = c.in;
        EXPECT_EQ(ConvertResolution(&r, c.from, c.to), c.ok) << c.from << "->" << c.to;
        EXPECT_DOUBLE_EQ(r.x, c.out.x) << c.from << "->" << c.to;
        EXPECT_DOUBLE_EQ(r.y, c.out.y) << c.from << "->" << c.to;
        EXPECT_EQ(r.unit, c.out.unit) << c.from << "->" << c.to;
    }
    // Dots per inch to pixels per metre and back: 300 dpi is 11811 per metre (not 76200), and
    // the way back gives 300 again.
    ResolutionInfo r{300, 300, 1};
    EXPECT_TRUE(ConvertResolution(&r, 0, 4));
    EXPECT_NEAR(r.x, 11811.02, 0.01);
    EXPECT_TRUE(ConvertResolution(&r, 4, 0));
    EXPECT_NEAR(r.x, 300.0, 1e-9);
    EXPECT_EQ(r.unit, 1u);
    r = {11811.02, 11811.02, 1};
    EXPECT_TRUE(ConvertResolution(&r, 4, 5));
    // The input was rounded to two decimals, hence a wider tolerance than for the exact round trip
    // above.
    EXPECT_NEAR(r.x, 300.0, 1e-3);
    EXPECT_FALSE(ConvertResolution(nullptr, 0, 0));
}
