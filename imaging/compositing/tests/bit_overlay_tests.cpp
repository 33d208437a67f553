// The bit-level overlays against an unpacked reference (one byte a pixel) at every
// x from -16 to 16 and widths 1 to 40, every raster operation, flip and mask; the
// 4-bit nibbles; the two-colour drawing onto palette and RGB(A) images.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "colour/tests/log_check.h"
#include "compositing/bit_overlay.h"
#include "rastergem_compositing.h"
#include "rastergem_core.h"
#include "compositing/tests/compositing_test_util.h"

using namespace Rastergem;
using namespace comptest;

namespace {

// One byte a pixel, most significant bit first, as the packed rows read.
std::vector<Bytes> Unpack(const Bytes& packed, uint32_t stride, uint32_t rows, uint32_t width)
{
    // Bit u of a row is taken from byte u / 8 at shift 7 - u % 8, so 0xE0 unpacks to 1, 1, 1, 0,
    // 0, 0, 0, 0.
    std::vector<Bytes> out(rows, Bytes(width));
    for (uint32_t v = 0; v < rows; ++v)
        for (uint32_t u = 0; u < width; ++u) out[v][u] = (packed[v * stride + u / 8] >> (7 - u % 8)) & 1;
    return out;
}

// The reference: every bottom bit of the overlap from rule(b, t, m), the others kept,
// the padding bits of each row included.
Bytes Reference(const Bytes& bottom, uint32_t stride, uint32_t H, const Bytes& top, uint32_t tstride, uint32_t w,
                uint32_t h, int x, int y, bool flip, const Bytes* mask,
                const std::function<int(int b, int t, int m)>& rule)
{
    const auto b = Unpack(bottom, stride, H, stride * 8);
    const auto t = Unpack(top, tstride, h, tstride * 8);
    // Without a mask, m is only a filler of the right type: the rule below then gets a constant 1
    // and m is not read.
    const auto m = mask ? Unpack(*mask, tstride, h, tstride * 8) : t;
    // Must equal the W the test passes to the overlay: with stride 5 that is 37, leaving three
    // padding bits a row that the comparison expects unchanged.
    const uint32_t W = stride * 8 - 3;  // the bottom's width leaves padding bits
    Bytes out = bottom;
    for (uint32_t v = 0; v < H; ++v)
        for (uint32_t u = 0; u < W; ++u) {
            // Signed, because x and y may be negative: at x = -16 the bottom's column 0 meets the
            // top's column 16.
            const int tu = int(u) - x, tv = int(v) - y;
            if (tu < 0 || tu >= int(w) || tv < 0 || tv >= int(h)) continue;
            // The flip mirrors rows within the top's own height, before any clipping: with h = 4,
            // tv = 0 reads row 3. The mask below stays at tv.
            const int row = flip ? int(h) - 1 - tv : tv;
            // The rules using ~ return full integers, such as ~(1 | 0) = -2, so only bit 0 is
            // kept.
            const int bit = rule(b[v][u], t[row][tu], mask ? m[tv][tu] : 1) & 1;
            out[v * stride + u / 8] = uint8_t((out[v * stride + u / 8] & ~(0x80 >> (u % 8))) | (bit << (7 - u % 8)));
        }
    return out;
}

// Each result is compared as a whole buffer, so a stray write to padding bits or to rows outside
// the overlap fails as well as a wrong bit inside it.
TEST(BitOverlay, EveryPositionWidthAndRasterOperation)
{
    const uint32_t stride = 5, H = 6, W = stride * 8 - 3;
    const Bytes bottom = Noise(stride * H, 1);
    // Indexed by rop & 7. Entries 0 and 7 both keep the bottom; bit 0x08 is not part of the index,
    // it asks for the row flip.
    const std::function<int(int, int, int)> rops[] = {
        [](int b, int, int) { return b; },          [](int b, int t, int) { return b & t; },
        [](int b, int t, int) { return b | t; },    [](int b, int t, int) { return b ^ t; },
        [](int b, int t, int) { return ~(b | t); }, [](int b, int t, int) { return ~(b & t); },
        [](int b, int t, int) { return ~(b ^ t); }, [](int b, int, int) { return b; },
    };
    // Indexed by flags & 3: 0 and 2 copy the top, 1 is AND, 3 is OR. Bit 0x04 enters no
    // expectation, so flags 4 to 7 must act as 0 to 3.
    const std::function<int(int, int, int)> flagRules[] = {
        [](int, int t, int) { return t; }, [](int b, int t, int) { return b & t; }, [](int, int t, int) { return t; },
        [](int b, int t, int) { return b | t; }};
    for (int x = -16; x <= 16; ++x) {
        for (uint32_t w = 1; w <= 40; ++w) {
            // One spare byte a row, so that code taking the packed row length for the stride
            // fails: w = 9 needs 2 bytes and gets 3.
            const uint32_t tstride = (w + 7) / 8 + 1, h = 4;
            const Bytes top = Noise(tstride * h, 7 + w), mask = Noise(tstride * h, 99 + w);
            // Cycles through -2 to 2 as x advances: x = -16 gives -2, which cuts off the first two
            // top rows, and x = -12 gives 2, where the four rows end exactly at H = 6.
            const int y = (x + 16) % 5 - 2;
            // Starts at 1; the export calls further down pass rop 0 where the flags are to choose
            // the rule.
            for (uint32_t rop = 1; rop < 16; ++rop) {
                Bytes got = bottom;
                CRGImgOverlay op;
                ASSERT_TRUE(Overlay1BitRopImpl(op, got.data(), W, H, stride, top.data(), w, h, tstride, x, y, rop));
                ASSERT_EQ(got, Reference(bottom, stride, H, top, tstride, w, h, x, y, rop & 8, nullptr, rops[rop & 7]))
                    << "x " << x << " w " << w << " rop " << rop;
            }
            for (uint32_t flags = 0; flags < 16; ++flags) {
                Bytes got = bottom;
                CRGImgOverlay op;
                ASSERT_TRUE(Overlay1BitImpl(op, got.data(), W, H, stride, top.data(), w, h, tstride, x, y, flags));
                ASSERT_EQ(got,
                          Reference(bottom, stride, H, top, tstride, w, h, x, y, flags & 8, nullptr, flagRules[flags & 3]))
                    << "x " << x << " w " << w << " flags " << flags;
                // The unmasked call has already changed got, so the masked one needs a fresh copy.
                got = bottom;
                ASSERT_TRUE(Overlay1BitMaskedImpl(op, got.data(), W, H, stride, top.data(), w, h, tstride, mask.data(),
                                                  tstride, x, y, flags));
                auto rule = flagRules[flags & 3];
                // Flip is false here even when flags has 0x08: the masked overlay is expected to
                // ignore that bit. Where the mask bit is 0 the bottom bit stays.
                ASSERT_EQ(got, Reference(bottom, stride, H, top, tstride, w, h, x, y, false, &mask,
                                         [&](int b, int t, int m) { return m ? rule(b, t, m) : b; }))
                    << "masked x " << x << " w " << w << " flags " << flags;
            }
        }
    }
}

TEST(BitOverlay, WorkedCasesAndExports)
{
    // A 3-pixel top at x = 5 in an 8-pixel bottom: bits 2, 1, 0 of byte 0 only.
    uint8_t b = 0;
    const uint8_t t = 0xE0;
    ASSERT_TRUE(_rg6_Overlay1Bit(&b, 8, 1, 1, &t, 3, 1, 1, 5, 0, 0, 0));
    EXPECT_EQ(b, 0x07);
    // XOR twice restores; rop 8 changes nothing.
    Bytes px = Noise(8, 3);
    const Bytes before = px, top = Noise(8, 4);
    // The 29 pixels at x = 1 end exactly at the bottom's width of 30. The single comparison after
    // the three calls covers both the XOR pair, (b ^ t) ^ t = b, and the no-op.
    ASSERT_TRUE(_rg6_Overlay1Bit(px.data(), 30, 2, 4, top.data(), 29, 2, 4, 1, 0, 3, 0));
    ASSERT_TRUE(_rg6_Overlay1Bit(px.data(), 30, 2, 4, top.data(), 29, 2, 4, 1, 0, 3, 0));
    ASSERT_TRUE(_rg6_Overlay1Bit(px.data(), 30, 2, 4, top.data(), 29, 2, 4, 1, 0, 8, 0));
    EXPECT_EQ(px, before);
    // Flag 0x08 with a 2-row top at y = 0: top row 1 lands on bottom row 0.
    uint8_t two[2] = {0, 0};
    const uint8_t rows[2] = {0xF0, 0x0F};
    ASSERT_TRUE(_rg6_Overlay1Bit(two, 8, 2, 1, rows, 8, 2, 1, 0, 0, 0, 0x08));
    EXPECT_EQ(two[0], 0x0F);
    EXPECT_EQ(two[1], 0xF0);
    // An all-zero mask changes nothing whatever the flags.
    const uint8_t zero[2] = {0, 0};
    // Here two holds 0x0F, 0xF0 and the top 0xF0, 0x0F, so without the mask row 0 would become
    // 0xF0 by copy, 0 by AND or 0xFF by OR: each rule would show.
    for (uint32_t flags = 0; flags < 4; ++flags) {
        ASSERT_TRUE(_rg6_Overlay1BitMasked(two, 8, 2, 1, rows, 8, 2, 1, zero, 1, 0, 0, flags));
        EXPECT_EQ(two[0], 0x0F);
    }
    EXPECT_FALSE(_rg6_Overlay1BitMasked(two, 8, 2, 1, rows, 8, 2, 1, nullptr, 1, 0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_Overlay1BitMasked"));
    // Passing the same buffer as bottom and top is refused.
    EXPECT_FALSE(_rg6_Overlay1Bit(two, 8, 2, 1, two, 8, 2, 1, 0, 0, 0, 0));
    EXPECT_TRUE(LastLogNames("rg6_Overlay1Bit"));
    EXPECT_FALSE(_rg6_Overlay1Bit(two, 80, 2, 1, rows, 8, 2, 1, 0, 0, 0, 0));  // stride below a row
    // A position far outside is a success with nothing to draw, even where x + w exceeds a 32-bit
    // int, and it must also clear the error left by the refusals above.
    EXPECT_TRUE(_rg6_Overlay1Bit(two, 8, 2, 1, rows, 8, 2, 1, INT32_MAX, INT32_MIN, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
}

// W = 7 in a 4-byte stride leaves an eighth nibble as padding, which must survive. The x range
// includes positions with no overlap, such as x = 7, or x = -5 with w up to 5.
TEST(BitOverlay, FourBitNibbles)
{
    for (int x = -5; x <= 7; ++x) {
        for (uint32_t w = 1; w <= 9; ++w) {
            const uint32_t stride = 4, W = 7, tstride = (w + 1) / 2;
            const Bytes bottom = Noise(stride * 2, 5), top = Noise(tstride * 2, 6 + w);
            Bytes got = bottom;
            CRGImgOverlay op;
            ASSERT_TRUE(Overlay4BitImpl(op, got.data(), W, 2, stride, top.data(), w, 2, tstride, x, 0));
            Bytes want = bottom;
            for (int v = 0; v < 2; ++v)
                for (int u = 0; u < int(W); ++u) {
                    const int tu = u - x;
                    if (tu < 0 || tu >= int(w)) continue;
                    // An even pixel is the high nibble of its byte and an odd one the low nibble.
                    // At odd x the two parities differ, so nibbles must change halves.
                    const int n = tu & 1 ? top[v * tstride + tu / 2] & 15 : top[v * tstride + tu / 2] >> 4;
                    uint8_t& d = want[v * stride + u / 2];
                    d = u & 1 ? uint8_t((d & 0xF0) | n) : uint8_t((d & 0x0F) | n << 4);
                }
            ASSERT_EQ(got, want) << "x " << x << " w " << w;
        }
    }
    uint8_t b[2] = {0x12, 0x34};
    const uint8_t t = 0xA0;
    CRGImgOverlay op;
    // One pixel of value 0xA at x = 1 replaces only the low nibble of byte 0: 0x12 becomes 0x1A.
    ASSERT_TRUE(Overlay4BitImpl(op, b, 4, 1, 2, &t, 1, 1, 1, 1, 0));
    EXPECT_EQ(b[0], 0x1A);
    EXPECT_EQ(b[1], 0x34);
}

TEST(BitOverlay, TwoColoursOnPaletteAndRGBA)
{
    // The palette has a duplicate colour: weight 0 maps index 3 to its twin, index 1.
    const RGBQuad palette[4] = {{0, 0, 0, 0}, {10, 20, 30, 0}, {255, 255, 255, 0}, {10, 20, 30, 0}};
    const RGBQuad pair[2] = {{0, 0, 0, 0}, {255, 255, 255, 255}};
    uint8_t idx[4] = {3, 0, 1, 9};  // 9 lies beyond the palette and stays
    const uint8_t bits = 0x40;      // pixel 1 set
    CRGImgOverlay op;
    // Pixel 0 has a clear bit and keeps its colour, but the search returns the first match, 1
    // instead of 3. Pixel 1 is set and becomes white, index 2. Pixel 2 is already at the first
    // match.
    ASSERT_TRUE(Draw1BitColorOn8Bit(op, idx, 4, 1, 4, &bits, 4, 1, 1, 0, 0, 4, palette, pair));
    EXPECT_EQ(Bytes(idx, idx + 4), (Bytes{1, 2, 1, 9}));
    // A palette count of 0 is refused.
    EXPECT_FALSE(Draw1BitColorOn8Bit(op, idx, 4, 1, 4, &bits, 4, 1, 1, 0, 0, 0, palette, pair));

    // RGB(A): entry bytes are blue, green, red, weight.
    const RGBQuad colours[2] = {{0, 0, 0, 0}, {200, 100, 50, 255}};
    struct Case {
        uint32_t channels, flags;
        Bytes want;
    } cases[] = {
        {3, 0, {1, 2, 3, 50, 100, 200}},
        {3, 1, {1, 2, 3, 200, 100, 50}},
        {4, 0x02, {1, 2, 3, 4, 1, 2, 3, 4}},
        {4, 0x06, {1, 2, 3, 4, 1, 2, 3, 255}},
        {4, 0x08, {0, 0, 0, 0, 50, 100, 200, 255}},
        {4, 0x10, {1, 2, 3, 4, 50, 100, 200, 4}},
        {4, 0x00, {1, 2, 3, 0, 50, 100, 200, 255}},
    };
    // Pixel 0 has a clear bit with weight 0, pixel 1 a set bit with weight 255. The wanted bytes
    // show the flags: 0x01 swaps red and blue, 0x02 leaves this image alone, 0x06 changes only the
    // set pixel's alpha, 0x08 copies all four values, 0x10 blends but keeps alpha, and 0 blends
    // and stores the weight as alpha.
    for (const Case& c : cases) {
        Bytes img = c.channels == 3 ? Bytes{1, 2, 3, 1, 2, 3} : Bytes{1, 2, 3, 4, 1, 2, 3, 4};
        const uint8_t top = 0x40;
        CRGImgBufExtern<uint8_t> b(2, 1, c.channels, 2 * c.channels, img.data());
        CRGImgBufExternConst<uint8_t> t(2, 1, 1, 1, &top);
        ASSERT_TRUE(Draw1BitColorOnRGBA(op, b, t, 0, 0, colours, c.flags));
        EXPECT_EQ(img, c.want) << c.channels << " " << c.flags;
    }
    // Pooled bands equal the calling thread's run.
    _rg6_Initialize(nullptr);
    // The top's 50 pixels take 7 bytes a row, with 6 bits of padding. Both runs start from the
    // same base and differ only in flag 0x100000.
    const Bytes base = Noise(50 * 90 * 4, 8), top = Noise(7 * 90, 9);
    Bytes pooled = base, direct = base;
    CRGImgBufExtern<uint8_t> bp(50, 90, 4, 200, pooled.data()), bd(50, 90, 4, 200, direct.data());
    CRGImgBufExternConst<uint8_t> t(50, 90, 1, 7, top.data());
    ASSERT_TRUE(Draw1BitColorOnRGBA(op, bp, t, -3, 2, colours, 0));
    ASSERT_TRUE(Draw1BitColorOnRGBA(op, bd, t, -3, 2, colours, 0x100000));
    EXPECT_EQ(pooled, direct);
    // Five channels at stride 250 describe 22500 bytes while pooled holds 18000, so the channel
    // count has to be refused before a pixel is touched.
    CRGImgBufExtern<uint8_t> five(50, 90, 5, 250, pooled.data());
    EXPECT_FALSE(Draw1BitColorOnRGBA(op, five, t, 0, 0, colours, 0));
    EXPECT_FALSE(Draw1BitColorOnRGBA(op, bp, t, 0, 0, nullptr, 0));
    EXPECT_EQ(op.code, 5u);
}

}  // namespace
