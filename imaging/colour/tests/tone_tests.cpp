// Grey conversion, red/blue swaps and the grey to 1-bit thresholds through the exports.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "colour/grey.h"
#include "colour/tests/log_check.h"
#include "core/thread_state.h"
#include "rastergem_tone.h"

using namespace Rastergem;

namespace {
using Bytes = std::vector<uint8_t>;
}  // namespace

TEST(GreyConversion, FixedAndCallerWeights)
{
    struct Case {
        uint8_t r, g, b;
        uint32_t flags;
        uint8_t single, inPlace, weighted;  // weighted: 0.299, 0.587, 0.114
    } cases[] = {
        {255, 255, 255, 0, 255, 255, 254},
        {128, 128, 128, 0, 128, 127, 127},
        {1, 1, 1, 0, 1, 0, 0},
        {255, 0, 0, 0, 76, 76, 76},
        {255, 0, 0, 1, 29, 29, 28},  // BGR: the first byte is blue
        {255, 0, 0, 0x400, 76, 76, 76},  // double and float flags take the 8-bit path
        {255, 0, 0, 0x600, 76, 76, 76},
    };
    for (const Case& c : cases) {
        for (uint32_t ch : {3u, 4u}) {
            Bytes px = {c.r, c.g, c.b, 77};
            px.resize(ch);
            Bytes grey(1, 0);
            ASSERT_TRUE(_rg6_ImageToGrayScaleSingle(px.data(), 1, 1, ch, ch, grey.data(), 1, c.flags));
            EXPECT_EQ(grey[0], c.single) << int(c.r) << " flags " << c.flags;
            Bytes a = px;
            ASSERT_TRUE(_rg6_ImageToGrayScale(a.data(), 1, 1, ch, ch, c.flags));
            EXPECT_EQ(a[0], c.inPlace);
            EXPECT_EQ(a[1], c.inPlace);
            EXPECT_EQ(a[2], c.inPlace);
            Bytes w = px;
            ASSERT_TRUE(_rg6_ImageToGrayScaleWeighted(w.data(), 1, 1, ch, ch, 0.299, 0.587, 0.114, c.flags));
            EXPECT_EQ(w[0], c.weighted);
            ASSERT_TRUE(_rg6_ImageToGrayScaleSingleWeighted(px.data(), 1, 1, ch, ch, grey.data(), 1, 0.299, 0.587,
                                                            0.114, c.flags));
            EXPECT_EQ(grey[0], c.weighted);
            if (ch == 4) {
                EXPECT_EQ(a[3], 77);
                EXPECT_EQ(w[3], 77);
            }
        }
    }
    // Weights summing above 1 wrap instead of clamping: 765 keeps its low byte.
    Bytes px = {255, 255, 255};
    ASSERT_TRUE(_rg6_ImageToGrayScaleWeighted(px.data(), 1, 1, 3, 3, 1.0, 1.0, 1.0, 0));
    EXPECT_EQ(px[0], 253);
    // 16-bit: the in-place double sum truncates 65535 to 65534.
    std::vector<uint16_t> w16 = {65535, 65535, 65535, 9};
    ASSERT_TRUE(_rg6_ImageToGrayScale(w16.data(), 1, 1, 4, 4, 0x200));
    EXPECT_EQ(w16[0], 65534);
    EXPECT_EQ(w16[3], 9);
}

TEST(GreyConversion, BadChannelCountsAndNullBuffers)
{
    Bytes px(20, 1), grey(4, 0xEE);
    for (uint32_t ch : {0u, 2u, 5u}) {
        EXPECT_FALSE(_rg6_ImageToGrayScaleSingle(px.data(), 2, 2, ch, 10, grey.data(), 2, 0));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
        EXPECT_TRUE(LastLogNames("rg6_ImageToGrayScale8Bit"));
        EXPECT_FALSE(_rg6_ImageToGrayScale(px.data(), 2, 2, ch, 10, 0));
        EXPECT_FALSE(_rg6_ImageToGrayScaleWeighted(px.data(), 2, 2, ch, 10, 1, 1, 1, 0x200));
        EXPECT_FALSE(_rg6_ImageToGrayScaleSingleWeighted(px.data(), 2, 2, ch, 10, grey.data(), 2, 1, 1, 1, 0));
    }
    EXPECT_EQ(grey, Bytes(4, 0xEE));
    EXPECT_FALSE(_rg6_ImageToGrayScaleSingle(nullptr, 2, 2, 3, 6, grey.data(), 2, 0));
    EXPECT_FALSE(_rg6_ImageToGrayScaleSingle(px.data(), 2, 2, 3, 6, nullptr, 2, 0x200));
    EXPECT_FALSE(_rg6_RGBToBGR(nullptr, 1, 1, 3, 0));
    EXPECT_FALSE(_rg6_RGBAToBGRA(nullptr, 1, 1, 4, 0x200));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(GreyConversion, PooledBandsMatchTheCallingThread)
{
    // 200 rows with a padded stride: the pooled split must give every row.
    const uint32_t w = 37, h = 200, stride = 3 * w + 5;
    Bytes src(size_t(stride) * h);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 131 + 7);
    Bytes pooled(size_t(w) * h, 0), single(size_t(w) * h, 0);
    ASSERT_TRUE(_rg6_ImageToGrayScaleSingle(src.data(), w, h, 3, stride, pooled.data(), w, 0));
    uint32_t code = 0;
    ASSERT_TRUE(ImageToGrayScaleSingleRows<uint8_t>(code, src.data(), w, h, 3, stride, single.data(), w, 0, nullptr));
    EXPECT_EQ(pooled, single);
}

TEST(RedBlueSwap, ThreeAndFourSamplesBothDepths)
{
    // 19 pixels so that the vector kernel leaves a tail; row padding stays.
    const uint32_t w = 19, stride8 = 3 * w + 2;
    Bytes rgb(stride8 * 2);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i);
    Bytes want = rgb;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < w; ++x) std::swap(want[y * stride8 + 3 * x], want[y * stride8 + 3 * x + 2]);
    ASSERT_TRUE(_rg6_RGBToBGR(rgb.data(), w, 2, stride8, 0));
    EXPECT_EQ(rgb, want);

    Bytes rgba(4 * w);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 3);
    Bytes want4 = rgba;
    for (uint32_t x = 0; x < w; ++x) std::swap(want4[4 * x], want4[4 * x + 2]);
    ASSERT_TRUE(_rg6_RGBAToBGRA(rgba.data(), w, 1, 4 * w, 0));
    EXPECT_EQ(rgba, want4);

    std::vector<uint16_t> s16 = {1, 2, 3, 4, 5, 6, 7, 8, 0xBEEF}, want16 = {3, 2, 1, 6, 5, 4, 9, 8, 7};
    s16[6] = 7, s16[8] = 9;  // row 2 after one sample of padding: {7, 8, 9}
    ASSERT_TRUE(_rg6_RGBToBGR(s16.data(), 2, 1, 6, 0x200));
    EXPECT_EQ(std::vector<uint16_t>(s16.begin(), s16.begin() + 6), std::vector<uint16_t>(want16.begin(), want16.begin() + 6));
    std::vector<uint16_t> a16 = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(_rg6_RGBAToBGRA(a16.data(), 2, 1, 8, 0x200));
    EXPECT_EQ(a16, (std::vector<uint16_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

namespace {
// Packs a row of 0/1 bits MSB first.
Bytes PackBits(const Bytes& bits)
{
    Bytes out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[i / 8] |= uint8_t(0x80 >> (i % 8));
    return out;
}
}  // namespace

TEST(GreyTo1Bit, FixedThresholdsAndPacking)
{
    // One row 0..255 (odd widths are covered by the cross-check).
    Bytes ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = uint8_t(i);
    struct Case {
        uint32_t arg;
        int firstOne;  // the lowest grey that becomes 1
    } cases[] = {{100, 101}, {254, 255}, {1000, 255}, {0xFFFFFFFFu, 0}, {0, 1}};
    for (const Case& c : cases) {
        Bytes out(33, 0xEE);
        ASSERT_TRUE(_rg6_GrayscaleTo1Bit(ramp.data(), 256, 1, 256, out.data(), 33, 0, c.arg, 0));
        Bytes bits(256);
        for (int i = 0; i < 256; ++i) bits[i] = i >= c.firstOne;
        Bytes want = PackBits(bits);
        want.push_back(0xEE);  // bytes past the packed row are not touched
        EXPECT_EQ(out, want) << c.arg;
    }
    EXPECT_EQ(_rg6_GetGrayscaleTo1BitThreshold(ramp.data(), 256, 1, 256, 0, 100, 0), 101u);
    EXPECT_EQ(_rg6_GetGrayscaleTo1BitThreshold(ramp.data(), 256, 1, 256, 8, 100, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Mode 14 and above: every pixel 1, no error.
    Bytes out(32, 0);
    ASSERT_TRUE(_rg6_GrayscaleTo1Bit(ramp.data(), 256, 1, 256, out.data(), 32, 14, 0, 0));
    EXPECT_EQ(out, Bytes(32, 0xFF));
    EXPECT_EQ(_rg6_GetGrayscaleTo1BitThreshold(ramp.data(), 256, 1, 256, 200, 0, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
}

TEST(GreyTo1Bit, AutomaticModeEdgeCases)
{
    // Mean of a large image of 255: the sum does not overflow.
    {
        const uint32_t n = 4096;
        Bytes img(size_t(n) * n, 255);
        EXPECT_EQ(_rg6_GetGrayscaleTo1BitThreshold(img.data(), n, n, n, 2, 0, 0), 255u);
    }
    // One grey level: Otsu finds no positive variance, T = 0 (reported 1).
    Bytes flat(64, 90);
    EXPECT_EQ(_rg6_GetGrayscaleTo1BitThreshold(flat.data(), 8, 8, 8, 4, 0, 0), 1u);
    // Percentile 50% of a ramp of equal bins.
    Bytes ramp(512);
    for (int i = 0; i < 512; ++i) ramp[i] = uint8_t(i / 2);
    EXPECT_EQ(_rg6_GetGrayscaleTo1BitThreshold(ramp.data(), 512, 1, 512, 6, 5000, 0), 128u);
    // Fewer than three grey levels: the entropy sum gives no threshold, every pixel 1.
    Bytes two = {10, 10, 200, 200, 10, 200, 10, 10};
    Bytes out(1, 0);
    ASSERT_TRUE(_rg6_GrayscaleTo1Bit(two.data(), 8, 1, 8, out.data(), 1, 7, 0, 0));
    EXPECT_EQ(out[0], 0xFF);
    // Adaptive on an image narrower than 8: a zero window, every pixel 1.
    Bytes narrow = {0, 50, 100, 150, 200, 250, 0, 50, 100, 150, 200, 250};
    Bytes out2(2, 0);
    ASSERT_TRUE(_rg6_GrayscaleTo1Bit(narrow.data(), 6, 2, 6, out2.data(), 1, 8, 1000, 0));
    EXPECT_EQ(out2, (Bytes{0xFC, 0xFC}));
    // Entropy balance: the lowest occupied bin can be the answer.
    Bytes skew(100, 40);
    skew[0] = 41;
    EXPECT_EQ(_rg6_GetGrayscaleTo1BitThreshold(skew.data(), 100, 1, 100, 12, 0, 0), 41u);
}

TEST(GreyTo1Bit, BadInput)
{
    Bytes img(16, 7), out(4, 0xEE);
    EXPECT_FALSE(_rg6_GrayscaleTo1Bit(nullptr, 4, 4, 4, out.data(), 1, 4, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_GrayscaleTo1Bit(img.data(), 4, 4, 4, nullptr, 1, 4, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_GrayscaleTo1Bit(img.data(), 0, 4, 4, out.data(), 1, 0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    EXPECT_EQ(_rg6_GetGrayscaleTo1BitThreshold(img.data(), 0, 0, 4, 3, 0, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    EXPECT_FALSE(_rg6_GrayscaleTo1Bit(img.data(), 0, 4, 4, out.data(), 1, 8, 0, 0));
    EXPECT_EQ(out, Bytes(4, 0xEE));
    // Every mode on an empty histogram answers without crashing.
    for (uint32_t mode = 0; mode < 16; ++mode) {
        if (mode == 2 || mode == 3 || mode == 8) continue;
        _rg6_GetGrayscaleTo1BitThreshold(img.data(), 0, 0, 4, mode, 0, 0);
        EXPECT_EQ(_rg6_GetLastError(), 0u) << mode;
    }
}

namespace {
RGBQuad Q(uint8_t r, uint8_t g, uint8_t b) { return RGBQuad{b, g, r, 0}; }
bool Same(const RGBQuad& a, const RGBQuad& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
}  // namespace

TEST(PaletteMapping, DiffusionAndCacheCases)
{
    // Two mid greys on {white, black}: the first goes white, its error pushes the second to black.
    const RGBQuad bw[2] = {Q(255, 255, 255), Q(0, 0, 0)};
    Bytes grey = {128, 128, 128, 128, 128, 128}, out(2, 9);
    ASSERT_TRUE(_rg6_RGBTo8BitDithered(grey.data(), 2, 1, 6, out.data(), 2, 2, bw, 1, 127, 0));
    EXPECT_EQ(out, (Bytes{0, 1}));
    // Limit 0: no diffusion, and a cell keeps the answer of its first colour.
    const RGBQuad near[2] = {Q(8, 8, 8), Q(15, 15, 15)};
    Bytes two = {8, 8, 8, 15, 15, 15};
    ASSERT_TRUE(_rg6_RGBTo8BitDithered(two.data(), 2, 1, 6, out.data(), 2, 2, near, 1, 0, 0));
    EXPECT_EQ(out, (Bytes{0, 0}));
    Bytes rev = {15, 15, 15, 8, 8, 8};
    ASSERT_TRUE(_rg6_RGBTo8BitDithered(rev.data(), 2, 1, 6, out.data(), 2, 2, near, 0, 0, 0));
    EXPECT_EQ(out, (Bytes{1, 1}));
    // No entries: every pixel index 0. More than 256: refused, nothing written.
    out.assign(2, 9);
    ASSERT_TRUE(_rg6_RGBTo8BitDithered(two.data(), 2, 1, 6, out.data(), 2, 0, nullptr, 1, 20, 0));
    EXPECT_EQ(out, (Bytes{0, 0}));
    std::vector<RGBQuad> big(300);
    out.assign(2, 9);
    EXPECT_FALSE(_rg6_RGBTo8BitDithered(two.data(), 2, 1, 6, out.data(), 2, 257, big.data(), 1, 20, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(out, Bytes(2, 9));
    EXPECT_FALSE(_rg6_RGBTo8BitDithered(two.data(), 2, 1, 6, out.data(), 2, 2, nullptr, 1, 20, 0));
    EXPECT_FALSE(_rg6_RGBTo8BitDithered(two.data(), 2, 1, 6, out.data(), 2, 0xFFFFFFFFu, big.data(), 1, 20, 0));
}

TEST(PaletteFromRGB, CubeAndOctreeCases)
{
    // Three colours asked for 256: both give 3; the cube writes all 256 entries, the rest black.
    Bytes img = {250, 10, 10, 10, 250, 10, 10, 10, 250, 250, 10, 10};
    for (uint32_t flags : {0u, 4u}) {
        std::vector<RGBQuad> pal(256, Q(1, 2, 3));
        uint32_t count = 0;
        ASSERT_TRUE(_rg6_Get8BitPaletteFromRGB(img.data(), 4, 1, 12, 256, pal.data(), &count, flags));
        EXPECT_EQ(count, 3u) << flags;
        EXPECT_TRUE(Same(pal[3], flags ? Q(1, 2, 3) : Q(0, 0, 0))) << flags;
    }
    // Colours 0 means one: the image mean, rounded (cube) or truncated (octree).
    Bytes two = {10, 20, 30, 11, 21, 31};
    for (uint32_t flags : {0u, 4u}) {
        RGBQuad pal[256] = {};
        uint32_t count = 0;
        ASSERT_TRUE(_rg6_Get8BitPaletteFromRGB(two.data(), 2, 1, 6, 0, pal, &count, flags));
        EXPECT_EQ(count, 1u);
        EXPECT_TRUE(Same(pal[0], flags ? Q(10, 20, 30) : Q(11, 21, 31))) << flags;
    }
    // Differences below the top five bits share a cube leaf: one entry, their mean.
    {
        RGBQuad pal[256] = {};
        uint32_t count = 0;
        ASSERT_TRUE(_rg6_Get8BitPaletteFromRGB(two.data(), 2, 1, 6, 256, pal, &count, 0));
        EXPECT_EQ(count, 1u);
    }
    // Cube order: children before parents, child 7 first, so white before black; BGR swaps red and blue;
    // 4-byte pixels ignore their fourth byte.
    Bytes bwx = {0, 0, 0, 77, 255, 255, 255, 99, 200, 0, 0, 5};
    RGBQuad pal[256] = {};
    uint32_t count = 0;
    ASSERT_TRUE(_rg6_Get8BitPaletteFromRGB(bwx.data(), 3, 1, 12, 256, pal, &count, 2));
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(Same(pal[0], Q(255, 255, 255)));
    EXPECT_TRUE(Same(pal[1], Q(200, 0, 0)));
    EXPECT_TRUE(Same(pal[2], Q(0, 0, 0)));
    ASSERT_TRUE(_rg6_Get8BitPaletteFromRGB(bwx.data(), 3, 1, 12, 256, pal, &count, 3));
    EXPECT_TRUE(Same(pal[1], Q(0, 0, 200)));
    EXPECT_FALSE(_rg6_Get8BitPaletteFromRGB(nullptr, 3, 1, 12, 256, pal, &count, 0));
    EXPECT_FALSE(_rg6_Get8BitPaletteFromRGB(bwx.data(), 3, 1, 12, 256, pal, nullptr, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(RGBTo1Bit, ThresholdAndDiffusion)
{
    // Grey 128 is on the dark side of threshold 128, 129 is not; 9 pixels pack into two bytes.
    Bytes img;
    for (int i = 0; i < 9; ++i) {
        const uint8_t v = i % 2 ? 129 : 128;
        img.insert(img.end(), {v, v, v});
    }
    Bytes out(2, 0);
    ASSERT_TRUE(_rg6_RGBTo1Bit(img.data(), 9, 1, 27, out.data(), 2, 128, 0));
    EXPECT_EQ(out, (Bytes{0xAA, 0x80}));
    // Black and white diffusion with limit 0: plain nearest, dark pixels are 1.
    Bytes bw = {10, 10, 10, 240, 240, 240};
    ASSERT_TRUE(_rg6_RGBTo1Bit(bw.data(), 2, 1, 6, out.data(), 1, 0, 2 | 4));
    EXPECT_EQ(out[0] & 0xC0, 0x80);
    // Two colours from the image: still 1 for the darker one, whichever entry it got.
    Bytes br = {250, 250, 20, 5, 5, 60, 250, 250, 20};
    ASSERT_TRUE(_rg6_RGBTo1Bit(br.data(), 3, 1, 9, out.data(), 1, 0, 2));
    EXPECT_EQ(out[0] & 0xE0, 0x40);
    EXPECT_FALSE(_rg6_RGBTo1Bit(br.data(), 0, 1, 9, out.data(), 1, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    EXPECT_FALSE(_rg6_RGBTo1Bit(br.data(), 3, 1, 9, nullptr, 1, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(MedianCutRGBA, PaletteOrderCountsAndBadInput)
{
    // Four colours, one transparent, asked for 16: one box each, the transparent one at index 0,
    // the opaque ones from the top of the four entries; the rest stays zero.
    Bytes img = {200, 0, 0, 255, 0, 200, 0, 255, 0, 0, 200, 0, 9, 9, 9, 255, 200, 0, 0, 255, 0, 0, 200, 0};
    std::vector<RGBQuad> pal(256, Q(7, 7, 7));
    Bytes out(6, 0xEE);
    uint32_t count = 0;
    ASSERT_TRUE(_rg6_QuantizeRGBATo8Bit(img.data(), 6, 1, 24, out.data(), 6, 16, pal.data(), 0, &count, 0));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(pal[0].reserved, 0);
    EXPECT_EQ(pal[0].blue, 200);
    for (int i : {0, 1, 3}) {
        EXPECT_GE(out[i], 1);
        EXPECT_EQ(pal[out[i]].reserved, 255);
        EXPECT_EQ(pal[out[i]].red, img[4 * i]);
    }
    EXPECT_EQ(out[0], out[4]);
    EXPECT_TRUE(Same(pal[4], Q(0, 0, 0)));
    EXPECT_EQ(pal[15].reserved, 0);
    // Dithered: random first-row errors, but every index names an entry made.
    Bytes ramp;
    for (int i = 0; i < 64 * 8; ++i) ramp.insert(ramp.end(), {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 255});
    Bytes idx(64 * 8);
    ASSERT_TRUE(_rg6_QuantizeRGBATo8Bit(ramp.data(), 64, 8, 256, idx.data(), 64, 8, pal.data(), 1, &count, 0));
    EXPECT_EQ(count, 8u);
    for (uint8_t v : idx) EXPECT_LT(v, 8);
    // No colours or more than 256: refused.
    for (uint32_t colours : {0u, 257u, 0xFFFFFFFFu}) {
        out.assign(6, 0xEE);
        EXPECT_FALSE(_rg6_QuantizeRGBATo8Bit(img.data(), 6, 1, 24, out.data(), 6, colours, pal.data(), 0, &count, 0));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
        EXPECT_EQ(out, Bytes(6, 0xEE));
    }
    EXPECT_FALSE(_rg6_QuantizeRGBATo8Bit(img.data(), 6, 1, 24, nullptr, 6, 16, pal.data(), 0, &count, 0));
    EXPECT_FALSE(_rg6_QuantizeRGBATo8Bit(img.data(), 6, 1, 24, out.data(), 6, 16, nullptr, 0, &count, 0));
}

TEST(DepthConversion, EdgeValuesAndBadInput)
{
    const std::vector<uint16_t> s16 = {0x0000, 0xFFFF, 0x80FF, 0x0081, 0x00FF, 0xFF00, 0x1234};
    Bytes d(7, 0xEE);
    ASSERT_TRUE(_rg6_Convert16bpcTo8bpc(s16.data(), 7, 1, 1, 16, 7, d.data(), 7, 0));
    EXPECT_EQ(d, (Bytes{0, 255, 0x80, 1, 1, 255, 0x12}));
    ASSERT_TRUE(_rg6_Convert16bpcTo8bpc(s16.data(), 7, 1, 1, 16, 7, d.data(), 7, 1));
    EXPECT_EQ(d[6], 0x34);
    const std::vector<uint16_t> s12 = {4095, 16};
    ASSERT_TRUE(_rg6_Convert16bpcTo8bpc(s12.data(), 2, 1, 1, 12, 2, d.data(), 2, 0));
    EXPECT_EQ(d[0], 255);
    EXPECT_EQ(d[1], 1);
    for (uint32_t bits : {0u, 8u, 17u}) {
        EXPECT_FALSE(_rg6_Convert16bpcTo8bpc(s12.data(), 2, 1, 1, bits, 2, d.data(), 2, 0));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
    }
    std::vector<uint16_t> same(4);
    EXPECT_FALSE(_rg6_Convert16bpcTo8bpc(same.data(), 2, 1, 1, 16, 2, reinterpret_cast<uint8_t*>(same.data()), 2, 0));
    EXPECT_FALSE(_rg6_Convert8bpcTo16bpc(nullptr, 2, 1, 1, 2, same.data(), 2));
    // Palette to RGB and RGBA; only the channels' sample positions are written.
    const RGBQuad pal[1] = {{10, 20, 30, 40}};
    const Bytes idx = {0};
    Bytes rgba(4, 0);
    ASSERT_TRUE(_rg6_8BitToRGB(idx.data(), 1, 1, 1, rgba.data(), 3, 1, pal, 0));
    EXPECT_EQ(rgba, (Bytes{30, 20, 10, 0}));
    ASSERT_TRUE(_rg6_8BitToRGBA(idx.data(), 1, 1, 1, rgba.data(), 4, 1, pal, 2));
    EXPECT_EQ(rgba, (Bytes{30, 20, 10, 255}));
    ASSERT_TRUE(_rg6_8BitToRGBA(idx.data(), 1, 1, 1, rgba.data(), 4, 1, pal, 1));
    EXPECT_EQ(rgba, (Bytes{10, 20, 30, 40}));
    EXPECT_FALSE(_rg6_8BitToRGBA(idx.data(), 1, 1, 1, rgba.data(), 4, 1, nullptr, 0));
    // The byte swap leaves samples past width x channels alone.
    std::vector<uint16_t> img = {0x1234, 0x5678, 0xABCD, 0x1234, 0x5678, 0xABCD};
    ASSERT_TRUE(_rg6_SwapByteOrderIn16bpcImage(img.data(), 1, 2, 2, 3, 0));
    EXPECT_EQ(img, (std::vector<uint16_t>{0x3412, 0x7856, 0xABCD, 0x3412, 0x7856, 0xABCD}));
    EXPECT_FALSE(_rg6_SwapByteOrderIn16bpcImage(nullptr, 1, 2, 2, 3, 0));
}

TEST(ColourCounting, EdgeCasesAndLimits)
{
    Bytes one(4 * 5 * 3, 77);
    EXPECT_EQ(_rg6_CountImageColors(one.data(), 4, 5, 3, 12, 0), 1u);
    EXPECT_EQ(_rg6_CountImageColors(one.data(), 4, 5, 3, 12, 1), 1u);
    EXPECT_EQ(_rg6_CountImageColors(nullptr, 4, 5, 3, 12, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_CountImageColors(one.data(), 4, 5, 2, 12, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Every 24-bit colour once: counted in full, none unused.
    {
        const uint32_t side = 4096;
        Bytes all(size_t(side) * side * 3);
        for (uint32_t i = 0; i < side * side; ++i) {
            all[3 * size_t(i)] = uint8_t(i), all[3 * size_t(i) + 1] = uint8_t(i >> 8),
                        all[3 * size_t(i) + 2] = uint8_t(i >> 16);
        }
        EXPECT_EQ(_rg6_CountImageColors(all.data(), side, side, 3, side * 3, 0), 1u << 24);
        EXPECT_EQ(_rg6_FindFirstUnusedRGBColor(all.data(), side, side, 3, side * 3, 1), 0xFFFFFFFFu);
        EXPECT_EQ(_rg6_GetLastError(), 0u);
    }
    // Counters accumulate over calls.
    Bytes idx = {0, 1, 1, 255};
    uint32_t counters[256] = {};
    ASSERT_TRUE(_rg6_FindColorsUsedIn8BitImage(idx.data(), 2, 2, 2, counters));
    ASSERT_TRUE(_rg6_FindColorsUsedIn8BitImage(idx.data(), 2, 2, 2, counters));
    EXPECT_EQ(counters[1], 4u);
    EXPECT_EQ(counters[255], 2u);
    // First N: red, red, green, blue with N = 2; limits 0 and all bits set do not overrun.
    Bytes rrgb = {255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    std::vector<RGBQuad> pal(4, Q(1, 1, 1));
    EXPECT_EQ(_rg6_GetFirstNColorsInRGB(rrgb.data(), 4, 1, 12, 2, pal.data(), 0), 2u);
    EXPECT_TRUE(Same(pal[0], Q(255, 0, 0)));
    EXPECT_TRUE(Same(pal[1], Q(0, 255, 0)));
    EXPECT_TRUE(Same(pal[2], Q(1, 1, 1)));
    EXPECT_EQ(_rg6_GetFirstNColorsInRGB(rrgb.data(), 4, 1, 12, 0, pal.data(), 0), 0u);
    EXPECT_EQ(_rg6_GetFirstNColorsInRGB(rrgb.data(), 4, 1, 12, 0xFFFFFFFFu, pal.data(), 0), 3u);
    EXPECT_EQ(_rg6_GetFirstNColorsInRGB(rrgb.data(), 4, 1, 12, 2, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Palette fitting refuses empty and oversized palettes.
    Bytes out(4, 0xEE);
    std::vector<RGBQuad> big(300);
    for (uint32_t colours : {0u, 257u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(_rg6_RGBTo8BitBestFit(rrgb.data(), 4, 1, 12, out.data(), 4, colours, big.data(), 0));
        EXPECT_EQ(_rg6_GetLastError(), 5u);
    }
    EXPECT_EQ(out, Bytes(4, 0xEE));
    // Swapping an index with itself changes nothing; otherwise both image and palette swap.
    uint32_t entries[3] = {10, 20, 30};
    Bytes img = {0, 1, 2, 1};
    ASSERT_TRUE(_rg6_SwapPaletteEntriesIn8Bit(img.data(), 2, 2, entries, 1, 1));
    EXPECT_EQ(img, (Bytes{0, 1, 2, 1}));
    ASSERT_TRUE(_rg6_SwapPaletteEntriesIn8Bit(img.data(), 2, 2, entries, 0, 1));
    EXPECT_EQ(img, (Bytes{1, 0, 2, 0}));
    EXPECT_EQ(entries[0], 20u);
    EXPECT_EQ(entries[1], 10u);
}

TEST(ColourReplace, ToleranceFlagsAndRanges)
{
    // Exact 3-byte match on (0, 0, 255); tolerance 12 takes +2 in each byte, not +4 in one.
    Bytes img = {0, 0, 255, 255, 0, 0, 2, 2, 253, 4, 0, 255};
    Bytes a = img;
    ASSERT_TRUE(_rg6_ColorReplaceImage(a.data(), 4, 1, 3, 12, 0x00FF0000u, 0x00010203u, 0, 0));
    EXPECT_EQ(a, (Bytes{3, 2, 1, 255, 0, 0, 2, 2, 253, 4, 0, 255}));
    a = img;
    ASSERT_TRUE(_rg6_ColorReplaceImage(a.data(), 4, 1, 3, 12, 0x00FF0000u, 0x00010203u, 12, 0));
    EXPECT_EQ(a, (Bytes{3, 2, 1, 255, 0, 0, 3, 2, 1, 4, 0, 255}));
    // Flags bit 0: the colour's byte 0 is the pixel's byte 2.
    a = img;
    ASSERT_TRUE(_rg6_ColorReplaceImage(a.data(), 4, 1, 3, 12, 0x000000FFu, 0x00000009u, 0, 1));
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 6), (Bytes{0, 0, 9, 255, 0, 0}));
    // 4 bytes: flags 4 needs alpha to match, 0 keeps it, 2 overwrites it.
    const Bytes px = {10, 20, 30, 40};
    a = px;
    ASSERT_TRUE(_rg6_ColorReplaceImage(a.data(), 1, 1, 4, 4, 0x0030201Au, 0x05060708u, 0, 4));
    EXPECT_EQ(a, px);
    ASSERT_TRUE(_rg6_ColorReplaceImage(a.data(), 1, 1, 4, 4, 0x281E140Au, 0x05060708u, 0, 4));
    EXPECT_EQ(a, (Bytes{8, 7, 6, 5}));
    a = px;
    ASSERT_TRUE(_rg6_ColorReplaceImage(a.data(), 1, 1, 4, 4, 0x001E140Au, 0x05060708u, 0, 0));
    EXPECT_EQ(a, (Bytes{8, 7, 6, 40}));
    a = px;
    ASSERT_TRUE(_rg6_ColorReplaceImage(a.data(), 1, 1, 4, 4, 0x001E140Au, 0x05060708u, 0, 2));
    EXPECT_EQ(a, (Bytes{8, 7, 6, 5}));
    // Two bytes a pixel: refused, untouched.
    a = px;
    EXPECT_FALSE(_rg6_ColorReplaceImage(a.data(), 2, 1, 2, 4, 0x0A, 0x0B, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(a, px);
    // Range with mask 3: red and green within tolerance, blue anything; all three replaced.
    Bytes rng = {100, 100, 0, 100, 120, 0};
    const uint8_t centre[3] = {105, 95, 0}, repl[3] = {1, 2, 3}, tol[3] = {5, 5, 0};
    ASSERT_TRUE(_rg6_ColorReplaceImageRangeSpecified(rng.data(), 2, 1, 3, 6, centre, repl, tol, 3, 0));
    EXPECT_EQ(rng, (Bytes{1, 2, 3, 100, 120, 0}));
    EXPECT_FALSE(_rg6_ColorReplaceImageRangeSpecified(rng.data(), 2, 1, 5, 6, centre, repl, tol, 3, 0));
    EXPECT_FALSE(_rg6_ColorReplaceImageRangeSpecified(rng.data(), 2, 1, 3, 6, nullptr, repl, tol, 3, 0));
}

TEST(ColourCorrections, RedEyeSaturationVibranceWhitePoint)
{
    // Red eye: (200, 30, 40) is red enough, (200, 120, 40) is orange; the rectangle is clipped.
    Bytes eye = {200, 30, 40, 200, 120, 40};
    const uint32_t rect[4] = {0, 0, 99, 99};
    ASSERT_TRUE(_rg6_ApplyRedEyeFilter(eye.data(), 2, 1, rect, 50, 80));
    EXPECT_EQ(eye, (Bytes{35, 30, 40, 200, 120, 40}));
    EXPECT_FALSE(_rg6_ApplyRedEyeFilter(eye.data(), 0, 1, rect, 50, 80));
    // Saturation: 1 is the identity, 2 gives the truncated and clamped matrix values.
    Bytes sat = {100, 150, 200, 7};
    ASSERT_TRUE(_rg6_ModifyImageSaturation(sat.data(), 1, 1, 4, 4, 1.0));
    EXPECT_EQ(sat, (Bytes{100, 150, 200, 7}));
    ASSERT_TRUE(_rg6_ModifyImageSaturation(sat.data(), 1, 1, 4, 4, 2.0));
    EXPECT_EQ(sat, (Bytes{61, 161, 255, 7}));
    EXPECT_FALSE(_rg6_ModifyImageSaturation(sat.data(), 1, 1, 2, 4, 2.0));
    // Vibrance 0 (bell) and 1 (power) keep the saturation.
    Bytes vib = {100, 150, 200, 30, 60, 90};
    for (uint32_t flags : {0u, 1u}) {
        Bytes v = vib;
        ASSERT_TRUE(_rg6_Vibrance(v.data(), 2, 1, 3, 6, flags ? 1.0 : 0.0, flags));
        EXPECT_EQ(v, vib) << flags;
    }
    // White point: (255, 255, 255) is the identity; (200, 255, 255) brings red 200 and 220 to 255.
    Bytes wp = {200, 10, 20, 220, 30, 40};
    ASSERT_TRUE(_rg6_SimpleWhitePointCorrection(wp.data(), 2, 1, 3, 6, 255, 255, 255, 0));
    EXPECT_EQ(wp, (Bytes{200, 10, 20, 220, 30, 40}));
    ASSERT_TRUE(_rg6_SimpleWhitePointCorrection(wp.data(), 2, 1, 3, 6, 200, 255, 255, 0));
    EXPECT_EQ(wp[0], 255);
    EXPECT_EQ(wp[3], 255);
    EXPECT_FALSE(_rg6_SimpleWhitePointCorrection(wp.data(), 2, 1, 3, 6, 0, 255, 255, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    std::vector<uint16_t> w16 = {30000, 60000, 1000, 9};
    ASSERT_TRUE(_rg6_SimpleWhitePointCorrection(w16.data(), 1, 1, 4, 4, 60000, 60000, 60000, 0x200));
    EXPECT_EQ(w16[0], 32767);
    EXPECT_EQ(w16[1], 65535);
    EXPECT_EQ(w16[3], 9);
}

TEST(BufferLogic, InPlaceTailsAndBadInput)
{
    Bytes a = {0xF0, 0x0F, 0xFF, 0x00, 0xAA, 0x55, 0x3C}, b = {0xFF, 0xFF, 0x0F, 0xFF, 0x0F, 0xF0, 0xC3};
    Bytes x = a;
    ASSERT_TRUE(_rg6_IntersectBuffers(x.data(), b.data(), x.data(), 7));
    EXPECT_EQ(x, (Bytes{0xF0, 0x0F, 0x0F, 0x00, 0x0A, 0x50, 0x00}));
    ASSERT_TRUE(_rg6_UnionBuffers(a.data(), b.data(), x.data(), 7));
    EXPECT_EQ(x, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xAF, 0xF5, 0xFF}));
    ASSERT_TRUE(_rg6_XORBuffers(a.data(), b.data(), x.data(), 0));
    EXPECT_FALSE(_rg6_XORBuffers(a.data(), b.data(), nullptr, 7));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    Bytes inv = {1, 2, 3, 4};
    ASSERT_TRUE(_rg6_InvertBuffer(inv.data() + 1, 3));
    EXPECT_EQ(inv, (Bytes{1, 0xFD, 0xFC, 0xFB}));
    EXPECT_FALSE(_rg6_InvertBuffer(nullptr, 3));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    Bytes c(2, 0);
    _rg6_CopyInvertedBuffer(inv.data(), c.data(), 2);
    EXPECT_EQ(c, (Bytes{0xFE, 0x02}));
    // 11 pixels: one whole byte and three bits; the last byte's other bits stay.
    Bytes r1 = {0xFF, 0xFF}, r2 = {0x0F, 0xA0}, out = {0x00, 0x1F};
    ASSERT_TRUE(_rg6_IntersectRow1Bit(r1.data(), r2.data(), out.data(), 11));
    EXPECT_EQ(out, (Bytes{0x0F, 0xBF}));
}

TEST(ChannelShift, SelectedChannelsFillAndHugeShifts)
{
    // 3 x 2, two channels; channel 0 moves right by one, channel 1 stays.
    const Bytes src = {1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16};
    Bytes dst(12, 0);
    ASSERT_TRUE(_rg6_ShiftImageChannels(src.data(), 3, 2, 2, 6, dst.data(), 6, 1, 0, 99, 1));
    EXPECT_EQ(dst, (Bytes{99, 11, 1, 12, 2, 13, 99, 14, 4, 15, 5, 16}));
    // Shifts beyond the image, to the extremes: every selected sample is the fill.
    for (int32_t d : {3, -3, 1000000, INT32_MIN, INT32_MAX}) {
        ASSERT_TRUE(_rg6_ShiftImageChannels(src.data(), 3, 2, 2, 6, dst.data(), 6, d, d, 7, 3));
        EXPECT_EQ(dst, Bytes(12, 7)) << d;
    }
    // No shift: a plain copy with equal strides, refused with different ones.
    ASSERT_TRUE(_rg6_ShiftImageChannels(src.data(), 3, 2, 2, 6, dst.data(), 6, 0, 0, 7, 1));
    EXPECT_EQ(dst, src);
    EXPECT_FALSE(_rg6_ShiftImageChannels(src.data(), 3, 2, 2, 6, dst.data(), 8, 0, 0, 7, 1));
    EXPECT_FALSE(_rg6_ShiftImageChannels(src.data(), 3, 2, 9, 6, dst.data(), 6, 1, 0, 7, 1));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}
