// Palette and RGB overlays: the worked cases, the bounds on palette indices, the
// HSL overlay as the composition of the library's own converters, bad input.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "colour/converters.h"
#include "colour/tests/log_check.h"
#include "rastergem_compositing.h"
#include "rastergem_core.h"
#include "compositing/tests/compositing_test_util.h"

using namespace Rastergem;
using namespace comptest;

namespace {

TEST(PaletteOverlay, WorkedCases)
{
    // Palette: 0 black, 1 red, 2 dark red, 3 white; entries blue, green, red, fourth.
    const uint8_t pal[16] = {0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 100, 0, 255, 255, 255, 128};
    // Opacity 1 maps to the nearest of the top colour, 0 to its own; a null top
    // palette blends with the bottom's.
    for (auto [o, want] : {std::pair{1.0, 1}, std::pair{0.0, 3}, std::pair{2.0, 1}, std::pair{-1.0, 3}}) {
        uint8_t b = 3;
        const uint8_t t = 1;
        ASSERT_TRUE(_rg6_Overlay8Bit(&b, 1, 1, 1, 4, pal, &t, 1, 1, 1, nullptr, 0, 0, o, 0, 0));
        EXPECT_EQ(b, want) << o;
    }
    // An index at or above the entry count leaves the pixel.
    uint8_t beyond = 9;
    const uint8_t t1 = 1;
    ASSERT_TRUE(_rg6_Overlay8Bit(&beyond, 1, 1, 1, 4, pal, &t1, 1, 1, 1, nullptr, 0, 0, 1.0, 0, 0));
    EXPECT_EQ(beyond, 9);
    EXPECT_FALSE(_rg6_Overlay8Bit(&beyond, 1, 1, 1, 0, pal, &t1, 1, 1, 1, nullptr, 0, 0, 1.0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_Overlay8Bit"));

    // Red 255 over red 0 at one half: 127 with either mix; red 1 over red 1: 1 exact, 0 bytes.
    const uint8_t one[4] = {1, 1, 1, 0};
    for (auto [flags, p, b0, want] : {std::tuple{0u, pal, 0, 127}, std::tuple{1u, pal, 0, 127},
                                      std::tuple{0u, one, 1, 1}, std::tuple{1u, one, 1, 0}}) {
        uint8_t rgb[3] = {uint8_t(b0), uint8_t(b0), uint8_t(b0)};
        const uint8_t t = p == pal ? 1 : 0;
        ASSERT_TRUE(_rg6_Overlay8BitOnImage(rgb, 1, 1, 3, 3, &t, 1, 1, 1, p, 0, 0, 0.5, 99, flags));
        EXPECT_EQ(rgb[0], want) << flags;
    }
    // Transparent index: flags 0x04 clear the alpha, 0x1C paint and keep it.
    for (auto [flags, want] : {std::pair{0x04u, Bytes{9, 9, 9, 0}}, std::pair{0x1Cu, Bytes{255, 0, 0, 50}},
                               std::pair{0x00u, Bytes{255, 0, 0, 255}}}) {
        uint8_t px[4] = {9, 9, 9, 50};
        const uint8_t t = 1;
        ASSERT_TRUE(_rg6_Overlay8BitTransIdxOnRGBA(px, 1, 1, 4, &t, 1, 1, 1, pal, 0, 0, 1, flags));
        EXPECT_EQ(Bytes(px, px + 4), want) << flags;
    }
    // Palette alpha 0 leaves, 255 writes the colour (red in byte 0).
    uint8_t rgb[6] = {5, 5, 5, 5, 5, 5};
    const uint8_t idx[2] = {2, 1};
    ASSERT_TRUE(_rg6_OverlayImage8BitAlphaOnRGB(rgb, 2, 1, 6, idx, 2, 1, 2, pal, 0, 0, 0));
    EXPECT_EQ(Bytes(rgb, rgb + 6), (Bytes{5, 5, 5, 255, 0, 0}));
    uint8_t b8 = 0;
    ASSERT_TRUE(_rg6_OverlayImage8BitAlpha(&b8, 1, 1, 1, idx + 1, 1, 1, 1, 0, 0, 4, pal));
    EXPECT_EQ(b8, 1);
    EXPECT_FALSE(_rg6_OverlayImage8BitAlpha(&b8, 1, 1, 1, &b8, 1, 1, 1, 0, 0, 4, pal));
    EXPECT_FALSE(_rg6_Overlay8BitOnImage(rgb, 1, 1, 2, 2, idx, 1, 1, 1, pal, 0, 0, 0.5, 0, 0));
    EXPECT_FALSE(_rg6_Overlay8BitTransIdxOnRGBA(rgb, 1, 1, 4, idx, 1, 1, 1, nullptr, 0, 0, 0, 0));
    EXPECT_TRUE(_rg6_Overlay8BitOnImage(rgb, 1, 1, 3, 3, idx, 1, 1, 1, pal, INT32_MAX, 0, 0.5, 0, 0));
}

TEST(RGBOverlay, WorkedCases)
{
    // Opacity 1 copies the colour and keeps the alpha; 0 changes nothing.
    uint8_t px[4] = {1, 2, 3, 4};
    const uint8_t t[3] = {200, 100, 50};
    ASSERT_TRUE(_rg6_OverlayRGBOnRGBA(px, 1, 1, 4, t, 1, 1, 3, 0, 0, 0.0, 0));
    EXPECT_EQ(Bytes(px, px + 4), (Bytes{1, 2, 3, 4}));
    ASSERT_TRUE(_rg6_OverlayRGBOnRGBA(px, 1, 1, 4, t, 1, 1, 3, 0, 0, 1.0, 0));
    EXPECT_EQ(Bytes(px, px + 4), (Bytes{200, 100, 50, 4}));
    // Tolerance 3: a distance of 3 is skipped, 4 is not.
    const uint8_t tops[9] = {11, 21, 31, 12, 20, 30, 10, 20, 30};
    uint8_t b[9] = {};
    ASSERT_TRUE(_rg6_OverlayRGBTrans(b, 3, 1, 9, tops, 3, 1, 9, 0, 0, 1.5, 0x1E140A, 3, 0));
    EXPECT_EQ(Bytes(b, b + 9), (Bytes{0, 0, 0, 12, 20, 30, 0, 0, 0}));
    // Flag 0x02 with colour 0x0000FF keys (0, 0, 255) and blends (255, 0, 0).
    const uint8_t pair[6] = {0, 0, 255, 255, 0, 0};
    uint8_t c[6] = {};
    ASSERT_TRUE(_rg6_OverlayRGBTrans(c, 2, 1, 6, pair, 2, 1, 6, 0, 0, 1.0, 0x0000FF, 0, 2));
    EXPECT_EQ(Bytes(c, c + 6), (Bytes{0, 0, 0, 255, 0, 0}));
    EXPECT_FALSE(_rg6_OverlayRGBTrans(c, 2, 1, 6, c, 2, 1, 6, 0, 0, 1.0, 0, 0, 0));
    EXPECT_TRUE(LastLogNames("rg6_OverlayRGBTrans"));
    EXPECT_FALSE(_rg6_OverlayRGBOnRGBA(nullptr, 1, 1, 4, t, 1, 1, 3, 0, 0, 1.0, 0));
}

TEST(RGBOverlay, HslComponentsComposeTheLibrarysConverters)
{
    const Bytes bottom = Noise(3 * 40, 1), top = Noise(3 * 40, 2);
    const CRGColorConversion::Conv_RGB_byte_To_HSL_dbl toHsl;
    const CRGColorConversion::Conv_HSL_dbl_To_RGB_byte toRgb;
    for (uint32_t mode = 0; mode < 4; ++mode) {
        Bytes got = bottom;
        ASSERT_TRUE(_rg6_OverlayImageColor(got.data(), 40, 1, 3, 120, top.data(), 40, 1, 120, 0, 0, 0.0, mode, 0));
        for (int i = 0; i < 40; ++i) {
            double h, s, l, th, ts, tl;
            toHsl.Convert(bottom[3 * i], bottom[3 * i + 1], bottom[3 * i + 2], &h, &s, &l);
            toHsl.Convert(top[3 * i], top[3 * i + 1], top[3 * i + 2], &th, &ts, &tl);
            if (mode == 0 || mode == 2) h = th;
            if (mode == 1 || mode == 2) s = ts;
            if (mode == 3) l = tl;
            uint8_t r, g, b;
            toRgb.Convert(h, s, l, &r, &g, &b);
            ASSERT_EQ(Bytes(got.begin() + 3 * i, got.begin() + 3 * i + 3), (Bytes{r, g, b})) << mode << " " << i;
        }
    }
    // A grey top turns the bottom grey at its own lightness; mode 4 fails unless
    // nothing overlaps.
    uint8_t px[3] = {200, 50, 50};
    const uint8_t grey[3] = {128, 128, 128};
    ASSERT_TRUE(_rg6_OverlayImageColor(px, 1, 1, 3, 3, grey, 1, 1, 3, 0, 0, 0.0, 0, 0));
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
    const Bytes before(px, px + 3);
    EXPECT_FALSE(_rg6_OverlayImageColor(px, 1, 1, 3, 3, grey, 1, 1, 3, 0, 0, 0.0, 4, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(Bytes(px, px + 3), before);
    EXPECT_TRUE(_rg6_OverlayImageColor(px, 1, 1, 3, 3, grey, 1, 1, 3, 5, 0, 0.0, 4, 0));
}

}  // namespace
