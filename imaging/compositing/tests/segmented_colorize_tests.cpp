// Segmented colorize: the element table, the area order, the output as the composition of
// the quantiser, histogram and one-bit morphology in that order, the documented edge cases,
// progress and cancellation, the codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "colour/colour_ops.h"
#include "colour/histogram.h"
#include "colour/palette.h"
#include "compositing/segmented_colorize.h"
#include "compositing/tests/compositing_test_util.h"
#include "core/rgerrors.h"
#include "filters/median.h"
#include "filters/morphology.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"

using namespace Rastergem;
using namespace comptest;

namespace {

// Blobs of a few colours with speckle, so every smoothing changes something.
Bytes Blobs(uint32_t w, uint32_t h, uint32_t stride, uint32_t seed)
{
    static const uint8_t colours[5][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}, {20, 20, 20}};
    // Bytes between 3 * w and the stride stay zero, so the padding has a fixed content.
    Bytes b(size_t(stride) * h, 0);
    const Bytes noise = Noise(size_t(w) * h, seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Cells of 9 x 7 pixels cycle through the first four colours: x = 10, y = 8 gives (1 +
            // 2) % 4 = 3.
            uint32_t c = (x / 9 + (y / 7) * 2) % 4;
            // A disc of radius just under 8 around (20, 14) takes the fifth colour. The unsigned
            // differences wrap for smaller x or y, but their squares come out right modulo 2^32: x
            // = 18 gives 4.
            if ((x - 20) * (x - 20) + (y - 14) * (y - 14) < 60) c = 4;
            // Noise bytes 0 to 11 become single-pixel speckle; a byte of 7 picks colour 2.
            if (noise[y * w + x] < 12) c = noise[y * w + x] % 5;
            std::memcpy(&b[size_t(y) * stride + x * 3], colours[c], 3);
        }
    return b;
}

// The same steps by hand.
Bytes Composed(const Bytes& src, uint32_t w, uint32_t h, uint32_t stride, uint32_t colours, uint32_t mode,
               uint32_t shape, std::vector<RGBQuad>& palette)
{
    // An index is one byte, so a request for 300 colours works with 256.
    const uint32_t n = colours < 256 ? colours : 256;
    Bytes index(size_t(w) * h);
    palette.assign(256, RGBQuad{});
    uint32_t code = 0;
    EXPECT_TRUE(QuantizeRGBTo8BitImpl(code, src.data(), index.data(), w, h, stride, w, n, palette.data(), 0, 0, 0));
    uint32_t hist[256] = {};
    uint32_t* hists[1] = {hist};
    TypedOp<uint8_t> op;
    EXPECT_TRUE(GetImageChannelHistogramsT(op, index.data(), w, h, 1, w, hists));
    // The insertion sort below moves an index only past strictly larger counts. With <= in its
    // place, equal counts would swap and the painting order of equal areas would change.
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    // Ascending counts, equal counts by index.
    for (uint32_t i = 1; i < n; ++i)
        for (uint32_t j = i; j > 0 && hist[order[j]] < hist[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
    // Pixels that no smoothed mask covers keep this fill, the index with the smallest area, which
    // may be one that no pixel uses.
    Bytes out(size_t(w) * h, uint8_t(order[0]));
    uint32_t size = 0;
    // not_e is the complement of e and serves as the second element of the hit-or-miss step. It
    // reads e, so e must be declared first.
    const std::vector<uint32_t> e = SegmentElement(shape, size), not_e = [&] {
        std::vector<uint32_t> c(e.size());
        for (size_t i = 0; i < e.size(); ++i) c[i] = !e[i];
        return c;
    }();
    // One-bit rows are packed to whole bytes: 43 pixels take 6.
    const uint32_t ms = (w + 7) / 8;
    // Smoothed masks of different colours can overlap, and the last one painted wins. Going from
    // small to large area gives the larger region the disputed pixels, so the order is part of the
    // result.
    for (uint32_t k : order) {
        Bytes a(size_t(ms) * h), b(size_t(ms) * h, 0);
        EXPECT_TRUE(Create1BitMaskFromColorImpl(code, index.data(), w, h, w, a.data(), ms, uint8_t(k)));
        CRGImgMorphoUtils m;
        if (mode == 0) {
            // The median window is the shape number made odd: 0 gives 1, 4 gives 5, 7 stays 7. The
            // element e is not used in this mode.
            RankFilterRecord r{1};
            EXPECT_TRUE(MedianFilter1BitImpl(r, a.data(), w, h, ms, b.data(), ms, shape | 1));
        } else if (mode == 1) {
            EXPECT_TRUE(m.Close1Bit(a.data(), w, h, ms, b.data(), ms, e.data(), size, size, 0));
        } else if (mode == 2) {
            EXPECT_TRUE(m.HitOrMiss1Bit(a.data(), w, h, ms, b.data(), ms, e.data(), size, size, not_e.data(), size,
                                        size, 0));
        } else {
            EXPECT_TRUE(m.BoundaryExtraction1Bit(a.data(), w, h, ms, b.data(), ms, e.data(), size, size, 0));
        }
        // Bits run from the highest down: pixel 10 is bit 5 of byte 1. Clear bits leave what an
        // earlier colour painted.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if ((b[size_t(y) * ms + x / 8] >> (7 - x % 8)) & 1) out[size_t(y) * w + x] = uint8_t(k);
    }
    return out;
}

}  // namespace

TEST(SegmentedColorize, ElementTable)
{
    // Side lengths by shape number; each is odd, so size / 2 is a true centre.
    const uint32_t sizes[12] = {3, 3, 5, 5, 7, 7, 9, 9, 9, 15, 15, 15};
    for (uint32_t shape = 0; shape < 12; ++shape) {
        uint32_t size = 0;
        const std::vector<uint32_t> e = SegmentElement(shape, size);
        ASSERT_EQ(size, sizes[shape]) << shape;
        ASSERT_EQ(e.size(), size_t(size) * size) << shape;
        for (uint32_t v : e) ASSERT_TRUE(v == 0 || v == 1);
        // Every element but the skewed 8 reaches the middle of each side.
        const uint32_t c = size / 2;
        // The four checks after this line are top, left, right and bottom middle, which shape 8
        // need not reach.
        if (shape == 8) continue;
        EXPECT_EQ(e[c], 1u) << shape;
        EXPECT_EQ(e[c * size], 1u) << shape;
        EXPECT_EQ(e[c * size + size - 1], 1u) << shape;
        EXPECT_EQ(e[(size - 1) * size + c], 1u) << shape;
    }
    // Diamonds: |r - c| + |k - c| <= c.
    for (uint32_t shape : {7u, 9u}) {
        uint32_t size = 0;
        // For the 9 x 9 shape the centre is 4: cell (0, 4) is at distance 4 and set, cell (1, 0)
        // is at 3 + 4 = 7 and clear.
        const std::vector<uint32_t> e = SegmentElement(shape, size);
        const int c = int(size) / 2;
        for (int r = 0; r < int(size); ++r)
            for (int k = 0; k < int(size); ++k)
                EXPECT_EQ(e[r * size + k], std::abs(r - c) + std::abs(k - c) <= c ? 1u : 0u) << shape;
    }
    // Shape 3 is the 5 x 5 diamond, shape 1 the cross, 0, 2, 4 full squares; 11 a ring
    // with a hole in the middle; numbers above 11 the 3 x 3 square.
    uint32_t s3 = 0, s11 = 0, s99 = 0, s1 = 0;
    const auto e3 = SegmentElement(3, s3), e11 = SegmentElement(11, s11), e99 = SegmentElement(99, s99),
               e1 = SegmentElement(1, s1);
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 5; ++k) EXPECT_EQ(e3[r * 5 + k], std::abs(r - 2) + std::abs(k - 2) <= 2 ? 1u : 0u);
    EXPECT_EQ(e1, (std::vector<uint32_t>{0, 1, 0, 1, 1, 1, 0, 1, 0}));
    // Row 7, column 7 is the centre of the 15 x 15 element.
    EXPECT_EQ(e11[7 * 15 + 7], 0u);
    EXPECT_EQ(s99, 3u);
    EXPECT_EQ(e99, std::vector<uint32_t>(9, 1));
    for (uint32_t shape : {0u, 2u, 4u}) {
        uint32_t size = 0;
        const auto e = SegmentElement(shape, size);
        EXPECT_EQ(e, std::vector<uint32_t>(size * size, 1)) << shape;
    }
}

TEST(SegmentedColorize, AreaOrderIsStable)
{
    // Sorted counts are 0, 2, 2, 5, 5, 9. The two equal pairs, indices 1 and 3 and indices 0 and
    // 5, must stay in index order.
    const uint32_t hist[6] = {5, 2, 9, 2, 0, 5};
    EXPECT_EQ(SegmentAreaOrder(hist, 6), (std::vector<uint32_t>{4, 1, 3, 0, 5, 2}));
}

TEST(SegmentedColorize, EqualsTheCompositionInAreaOrder)
{
    // Source and output rows both carry padding (131 bytes for 129 used, 48 for 43), so mixing up
    // a width and a stride shifts the picture and fails.
    const uint32_t W = 43, H = 31, S = W * 3 + 2, OS = W + 5;
    const Bytes src = Blobs(W, H, S, 3);
    struct Case {
        // The list reaches each mode, a colour count above 256, a single colour, and shape 12,
        // which falls back to the 3 x 3 square.
        uint32_t colours, mode, shape;
    } cases[] = {{5, 0, 0}, {5, 0, 4}, {8, 0, 7}, {5, 1, 0}, {5, 1, 3}, {6, 1, 9}, {5, 2, 0},
                 {5, 2, 1}, {5, 3, 0}, {5, 3, 2}, {4, 3, 12}, {300, 1, 5}, {1, 1, 0}};
    for (const Case& c : cases) {
        Bytes out(size_t(OS) * H, 0xEE);
        std::vector<RGBQuad> palette(256);
        // The last argument has no counterpart in Composed, so an arbitrary value here shows that
        // the result does not depend on it.
        ASSERT_TRUE(_rg6_SegmentedColorizeRGB(src.data(), W, H, S, out.data(), OS, palette.data(), c.colours, c.mode,
                                              c.shape, 0xDEADBEEF))
            << _rg6_GetLastError();
        std::vector<RGBQuad> refPalette;
        const Bytes ref = Composed(src, W, H, S, c.colours, c.mode, c.shape, refPalette);
        // Mismatches are counted so that a wrong case gives one failure instead of one for each
        // pixel.
        int wrong = 0;
        for (uint32_t y = 0; y < H; ++y) {
            for (uint32_t x = 0; x < W; ++x) wrong += out[size_t(y) * OS + x] != ref[size_t(y) * W + x];
            for (uint32_t x = W; x < OS; ++x) ASSERT_EQ(out[size_t(y) * OS + x], 0xEE);  // padding kept
        }
        EXPECT_EQ(wrong, 0) << c.colours << " " << c.mode << " " << c.shape;
        // Only the entries asked for are compared, four bytes each; 300 colours compare 256
        // entries.
        EXPECT_EQ(std::memcmp(palette.data(), refPalette.data(), 4 * std::min(c.colours, 256u)), 0);
    }
}

TEST(SegmentedColorize, EdgeCasesOfThePart)
{
    const uint32_t W = 40, H = 28, S = W * 3;
    const Bytes src = Blobs(W, H, S, 8);
    std::vector<RGBQuad> palette(256);
    // Mode 0, shape 0: a median window of 1 keeps every region: the quantised image.
    Bytes out(size_t(W) * H), index(size_t(W) * H);
    ASSERT_TRUE(_rg6_SegmentedColorizeRGB(src.data(), W, H, S, out.data(), W, palette.data(), 5, 0, 0, 0));
    std::vector<RGBQuad> p2(256);
    uint32_t code = 0;
    ASSERT_TRUE(QuantizeRGBTo8BitImpl(code, src.data(), index.data(), W, H, S, W, 5, p2.data(), 0, 0, 0));
    // Each pixel belongs to exactly one colour, so painting unchanged regions gives back the index
    // image whatever the order.
    EXPECT_EQ(out, index);
    // Mode 3 paints boundaries only: the inside of a flat image keeps the first index of the
    // order, an index no pixel uses (one colour found of the three asked).
    const Bytes flat(size_t(S) * H, 90);
    // Of three entries one holds all 1120 pixels and two hold none. If the used one is 0, the area
    // order is 1, 2, 0, so the fill is 1 and only the boundary gets 0.
    ASSERT_TRUE(_rg6_SegmentedColorizeRGB(flat.data(), W, H, S, out.data(), W, palette.data(), 3, 3, 0, 0));
    uint32_t hist[256] = {};
    for (uint8_t v : out) ++hist[v];
    ASSERT_NE(out[(H / 2) * W + W / 2], 0) << "the inside holds an unused index";
    // Just two values may occur, the boundary index 0 and the fill, and together they must account
    // for the whole image.
    EXPECT_EQ(hist[0] + hist[out[(H / 2) * W + W / 2]], W * H);
}

TEST(SegmentedColorize, ProgressPerColourAndCancel)
{
    const uint32_t W = 30, H = 20, S = W * 3;
    const Bytes src = Blobs(W, H, S, 5);
    std::vector<RGBQuad> palette(256);
    Canceller all;
    // Far more than the five calls expected, so this run is not stopped.
    all.allow = 1000;
    _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&all));
    Bytes full(size_t(W) * H);
    ASSERT_TRUE(_rg6_SegmentedColorizeRGB(src.data(), W, H, S, full.data(), W, palette.data(), 5, 1, 0, 0));
    EXPECT_EQ(all.calls, 5);
    Canceller two;
    two.allow = 2;
    _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&two));
    // Five colours give indices 0 to 4, so a 0xAB left over would mark a pixel the call never
    // wrote.
    Bytes part(size_t(W) * H, 0xAB);
    EXPECT_FALSE(_rg6_SegmentedColorizeRGB(src.data(), W, H, S, part.data(), W, palette.data(), 5, 1, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgCancelled);
    // Two calls are let through and the third stops the run, so the work ends at the third of five
    // colours.
    EXPECT_EQ(two.calls, 3);
    // The callback holds a pointer to a local object, so it has to be removed before this test
    // returns.
    _rg6_SetCallback(nullptr, 0);
    // The three colours painted before the cancel are kept: the fill plus them.
    EXPECT_EQ(std::count(part.begin(), part.end(), uint8_t(0xAB)), 0);
    EXPECT_NE(part, full);
}

TEST(SegmentedColorize, Codes)
{
    const uint32_t W = 10, H = 8, S = W * 3;
    const Bytes src = Blobs(W, H, S, 1);
    Bytes out(W * H);
    std::vector<RGBQuad> palette(256);
    // Returns 0 on success and the library's last error otherwise; the output stride is fixed at
    // the full width W.
    auto run = [&](const uint8_t* s, uint8_t* o, RGBQuad* p, uint32_t w, uint32_t h, uint32_t stride,
                   uint32_t colours, uint32_t mode, uint32_t shape) {
        return _rg6_SegmentedColorizeRGB(s, w, h, stride, o, W, p, colours, mode, shape, 0) ? 0u : _rg6_GetLastError();
    };
    EXPECT_EQ(run(nullptr, out.data(), palette.data(), W, H, S, 4, 1, 0), kRgBadParameter);
    EXPECT_EQ(run(src.data(), nullptr, palette.data(), W, H, S, 4, 1, 0), kRgBadParameter);
    EXPECT_EQ(run(src.data(), out.data(), nullptr, W, H, S, 4, 1, 0), kRgBadParameter);
    // Modes run from 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(run(src.data(), out.data(), palette.data(), W, H, S, 4, 4, 0), kRgBadParameter);
    EXPECT_EQ(run(src.data(), out.data(), palette.data(), W, H, S, 0, 1, 0), kRgBadParameter);
    // Ten RGB pixels need 30 bytes, so a stride of 29 is one short.
    EXPECT_EQ(run(src.data(), out.data(), palette.data(), W, H, S - 1, 4, 1, 0), kRgBadParameter);
    // A median window beyond the bound; any shape number in the element modes is 3 x 3.
    EXPECT_EQ(run(src.data(), out.data(), palette.data(), W, H, S, 4, 0, kMaxSegmentMedianWindow + 1),
              kRgBadParameter);
    // The bound itself is still accepted, even though the window is tied to no image size here.
    EXPECT_EQ(run(src.data(), out.data(), palette.data(), W, H, S, 4, 0, kMaxSegmentMedianWindow), 0u);
    EXPECT_EQ(run(src.data(), out.data(), palette.data(), W, H, S, 4, 2, 0xFFFFFFFF), 0u);
    // A zero width or height reports out of memory, not a bad parameter; callers that tell the
    // codes apart depend on this.
    EXPECT_EQ(run(src.data(), out.data(), palette.data(), 0, H, S, 4, 1, 0), kRgOutOfMemory);
    EXPECT_EQ(run(src.data(), out.data(), palette.data(), W, 0, S, 4, 1, 0), kRgOutOfMemory);
    // The smallest image with the largest colour count and a 15 x 15 element that overhangs the
    // single pixel on every side must still succeed.
    EXPECT_EQ(run(src.data(), out.data(), palette.data(), 1, 1, S, 0xFFFFFFFF, 3, 11), 0u);
}

// The bytes the PE test expects of the DLL on the same fixture.
TEST(SegmentedColorize, PinsForThePeTest)
{
    const uint32_t W = 29, H = 19;
    Bytes src(W * H * 3);
    // Steps of 6 columns and 5 rows plus a channel offset: x = 7, y = 5, channel 1 gives 60 + 40 +
    // 50 = 150. Larger sums wrap to a byte, so the fixture depends on the cast.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i / 3 % W) / 6 * 60 + (i / 3 / W) / 5 * 40 + i % 3 * 50);
    uint64_t h = 1469598103934665603ull;
    for (uint32_t mode = 0; mode < 4; ++mode) {
        Bytes out(W * H);
        // Sixteen entries of four bytes, cleared for each mode so that bytes the call leaves alone
        // hash the same every time.
        uint8_t palette[16 * 4] = {};
        ASSERT_TRUE(_rg6_SegmentedColorizeRGB(src.data(), W, H, W * 3, out.data(), W, palette, 16, mode, 3, 0));
        // The hash runs on through all four modes, indices first and then palette. A change in the
        // order, the fixture or any single output byte therefore alters the one pinned value; the
        // multiplication wraps modulo 2^64 by design of unsigned arithmetic.
        for (uint8_t v : out) h = (h ^ v) * 1099511628211ull;
        for (uint8_t v : palette) h = (h ^ v) * 1099511628211ull;
    }
    EXPECT_EQ(h, 17742161501280283897ull) << h;
}
