// Rastergem60 loaded by name: the blend-mode overlay across the DLL boundary, its
// row-blend path included.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rastergem_compositing.h"
#include "rastergem_core.h"

namespace {

// Loaded for one test and freed after it: other tests unload the library and
// expect it to go.
struct Library {
    // Stays null when the DLL can't be loaded. Get then returns null for each name, so the
    // ASSERT_TRUE on the pointers ends the test before one is called.
    HMODULE handle = LoadLibraryA("Rastergem60");
    ~Library()
    {
        // Function pointers fetched through this object may dangle once the library is freed, so
        // none may outlive the Library they came from.
        if (handle) FreeLibrary(handle);
    }
    template <class Fn>
    Fn Get(const char* name) const
    {
        return handle ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name))) : nullptr;
    }
};

// Expects a local variable called lib at the place of use. The header's declaration supplies the
// pointer type through decltype, which doesn't evaluate its operand and so needs no import
// library.
#define RG_FN(name) lib.Get<decltype(&name)>(#name)

}  // namespace

TEST(RastergemCompositingPe, OverlayImageByName)
{
    const Library lib;
    auto overlay = RG_FN(_rg6_OverlayImage);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(overlay && lastError);

    // 8-bit mode 0 at one half through the row-blend objects: (t x 128 + b x 128) >> 8.
    std::vector<uint8_t> b(3 * 40 * 5), t(3 * 40 * 5);
    for (size_t i = 0; i < b.size(); ++i) {
        // Both patterns wrap modulo 256: b[37] is 259 - 256 = 3.
        b[i] = uint8_t(i * 7);
        t[i] = uint8_t(255 - i * 3);
    }
    std::vector<uint8_t> mix = b;
    // At i = 1 the top is 252 and the bottom 7, so (252 x 128 + 7 x 128) >> 8 = 129. Only mix is
    // written; b must stay intact for the comparison and for the copies below.
    ASSERT_TRUE(overlay(mix.data(), 40, 5, 3, 120, t.data(), 40, 5, 120, 0, 0, 0.5, 0, 0, 0));
    for (size_t i = 0; i < b.size(); ++i) ASSERT_EQ(mix[i], (t[i] * 128 + b[i] * 128) >> 8) << i;
    // Difference and screen at full opacity, placed at (-2, 1).
    for (uint32_t mode : {11u, 14u}) {
        std::vector<uint8_t> out = b;
        ASSERT_TRUE(overlay(out.data(), 40, 5, 3, 120, t.data(), 40, 5, 120, -2, 1, 1.0, 0, mode, 0));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 120; ++x) {
                // x counts bytes, not pixels: 40 pixels of 3 channels make 120.
                const size_t i = size_t(y) * 120 + x;
                int want = b[i];
                // Shifted left by 2 pixels, the top loses its first 6 bytes per row and covers
                // bytes 0 to 113. Row 0 and bytes 114 to 119 must keep the bottom's values.
                if (y >= 1 && x < 114) {
                    const int s = t[size_t(y - 1) * 120 + x + 6];
                    // Screen shifts by 8 instead of dividing by 255, so black on black gives 255 -
                    // (65025 >> 8) = 1, not 0.
                    want = mode == 11 ? std::abs(b[i] - s) : 255 - (((255 - s) * (255 - b[i])) >> 8);
                }
                ASSERT_EQ(out[i], want) << mode << " at " << x << "," << y;
            }
    }
    // 16-bit mode 0 adds two truncated halves; float add does not clamp; double mode
    // 47 mixes magnitudes.
    uint16_t wb = 101, wt = 201;
    // 101 and 201 halve to 50 and 100 once truncated, which makes 150. Adding first and halving
    // afterwards would give 151. Strides count samples here, not bytes: one 16-bit pixel has
    // stride 1.
    ASSERT_TRUE(overlay(&wb, 1, 1, 1, 1, &wt, 1, 1, 1, 0, 0, 0.5, 0, 0, 0x200));
    EXPECT_EQ(wb, 150);
    std::vector<float> fb(19, 0.75f), ft(19, 0.5f);
    ASSERT_TRUE(overlay(fb.data(), 19, 1, 1, 19, ft.data(), 19, 1, 19, 0, 0, 1.0, 0, 7, 0x600));
    for (float v : fb) EXPECT_EQ(v, 1.25f);
    double db = -2, dt = 4;
    // |-2| x 0.5 + |4| x 0.5 = 3, where a signed mix would give 1.
    ASSERT_TRUE(overlay(&db, 1, 1, 1, 1, &dt, 1, 1, 1, 0, 0, 0.5, 0, 47, 0x400));
    EXPECT_EQ(db, 3.0);
    // Has to come before the refused calls, which leave 5 behind.
    EXPECT_EQ(lastError(), 0u);
    // Unknown modes and shared pixels fail with 5.
    EXPECT_FALSE(overlay(b.data(), 40, 5, 3, 120, t.data(), 40, 5, 120, 0, 0, 1.0, 0, 43, 0));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(overlay(b.data(), 40, 5, 3, 120, b.data(), 40, 5, 120, 0, 0, 1.0, 0, 5, 0));
    EXPECT_EQ(lastError(), 5u);
    // The same buffers, opacity and flags passed with mode 7 above, so mode 2 alone causes the
    // refusal.
    EXPECT_FALSE(overlay(fb.data(), 19, 1, 1, 19, ft.data(), 19, 1, 19, 0, 0, 1.0, 0, 2, 0x600));
    EXPECT_EQ(lastError(), 5u);
}

TEST(RastergemCompositingPe, AlphaBlendsAndMasksByName)
{
    const Library lib;
    auto lastError = RG_FN(_rg6_GetLastError);
    auto gray = RG_FN(_rg6_AlphaBlend8BitGray);
    auto rgbBlend = RG_FN(_rg6_AlphaBlendRGB);
    auto rgbaBlend = RG_FN(_rg6_AlphaBlendRGBA);
    auto colour = RG_FN(_rg6_AlphaBlendColor);
    auto fill = RG_FN(_rg6_FillTransparentRectOnImage);
    auto fade = RG_FN(_rg6_MakeRectFadeMask);
    ASSERT_TRUE(lastError && gray && rgbBlend && rgbaBlend && colour && fill && fade);

    uint8_t g[2] = {10, 20};
    const uint8_t gt[4] = {200, 0, 99, 255};
    // The top holds gray and alpha pairs, hence 4 bytes for 2 pixels. Alpha 0 leaves the first
    // pixel alone and alpha 255 replaces the second with 99.
    ASSERT_TRUE(gray(g, 2, 1, 2, gt, 2, 1, 4, 0, 0, 0));
    EXPECT_EQ(g[1], 99);
    uint8_t rgb[3] = {0, 0, 0};
    const uint8_t white[3] = {255, 255, 255}, m255 = 255;
    // A full mask at opacity 0.5 gives 127.5, which is cut to 127.
    ASSERT_TRUE(rgbBlend(rgb, 1, 1, 3, white, 1, 1, 3, &m255, 0, 0, 0.5));
    EXPECT_EQ(rgb[0], 127);
    // RGBA over RGB through the row kernel: 40 pixels, a block of 16 and a remainder.
    std::vector<uint8_t> bottom(40 * 3, 60), top(40 * 4);
    // Alpha runs from 0 to 39 x 6 = 234, so it doesn't wrap.
    for (int i = 0; i < 40; ++i) top[4 * i] = 250, top[4 * i + 1] = 0, top[4 * i + 2] = 9, top[4 * i + 3] = uint8_t(i * 6);
    ASSERT_TRUE(rgbaBlend(bottom.data(), 40, 1, 3, 120, top.data(), 40, 1, 160, 0, 0, 1.0, 0, 0));
    for (int i = 0; i < 40; ++i) {
        const int a = i * 6;
        // At i = 20 alpha is 120: (60 x 135 + 250 x 120) / 255 = 149 after truncation.
        ASSERT_EQ(bottom[3 * i], (60 * (255 - a) + 250 * a) / 255) << i;
        ASSERT_EQ(bottom[3 * i + 1], (60 * (255 - a)) / 255) << i;
    }
    uint8_t over[4] = {10, 20, 30, 128}, src[4] = {0, 0, 0, 128};
    ASSERT_TRUE(rgbaBlend(over, 1, 1, 4, 4, src, 1, 1, 4, 0, 0, 1.0, 5, 0));
    // Two half-covering alphas combine to 128 + 128 x 127 / 255 = 191.75, expected as 192.
    EXPECT_EQ(over[3], 192);
    EXPECT_FALSE(rgbaBlend(over, 1, 1, 4, 4, over, 1, 1, 4, 0, 0, 1.0, 5, 0));
    EXPECT_EQ(lastError(), 5u);

    uint8_t px[8] = {0, 0, 0, 255, 9, 9, 9, 0};
    const uint8_t m[2] = {100, 100};
    // White through a mask of 100 over black gives 255 x 100 / 255 = 100. The second pixel has the
    // same mask value but alpha 0, and keeps its 9.
    ASSERT_TRUE(colour(px, 2, 1, 4, 8, m, 2, 1, 2, 0x00FFFFFF, 0, 0, 0x20));
    EXPECT_EQ(px[0], 100);
    EXPECT_EQ(px[4], 9);
    const int32_t rect[4] = {0, 0, 1, 1};
    // The pixel is overwritten, not blended: its alpha drops from 255 to 0x80 and its red goes
    // from 100 straight to 255.
    ASSERT_TRUE(fill(px, 2, 1, 4, 8, rect, 0x80FFFFFF, 1.0, 0));
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[3], 0x80);
    std::vector<uint8_t> mask(100 * 50);
    ASSERT_TRUE(fade(mask.data(), 100, 50, 0.1));
    // Row 2 of a 5-row ramp (0.1 x 50 rows) gives 255 x 2 / 5 = 102. Column 50 is far from the
    // left and right edges.
    EXPECT_EQ(mask[2 * 100 + 50], 102);
    EXPECT_FALSE(fade(mask.data(), 100, 50, 0.5));
    EXPECT_EQ(lastError(), 5u);
}

TEST(RastergemCompositingPe, BitOverlaysByName)
{
    const Library lib;
    auto one = RG_FN(_rg6_Overlay1Bit);
    auto masked = RG_FN(_rg6_Overlay1BitMasked);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(one && masked && lastError);
    uint8_t b = 0;
    const uint8_t t = 0xE0;
    // Bits run from the high end: the three set pixels of 0xE0, placed at x = 5, land in the
    // lowest three bits, 0x07.
    ASSERT_TRUE(one(&b, 8, 1, 1, &t, 3, 1, 1, 5, 0, 0, 0));
    EXPECT_EQ(b, 0x07);
    // 0x07 ^ 0xE0 = 0xE7.
    ASSERT_TRUE(one(&b, 8, 1, 1, &t, 3, 1, 1, 0, 0, 3, 0));  // XOR
    EXPECT_EQ(b, 0xE7);
    const uint8_t m = 0x80;
    ASSERT_TRUE(masked(&b, 8, 1, 1, &t, 8, 1, 1, &m, 1, 1, 0, 0));
    EXPECT_EQ(b, 0xE7);  // the masked pixel 1 takes top pixel 0, which is 1 already
    EXPECT_FALSE(one(&b, 8, 1, 1, &b, 8, 1, 1, 0, 0, 0, 0));
    EXPECT_EQ(lastError(), 5u);
}

TEST(RastergemCompositingPe, PaletteAndRGBOverlaysByName)
{
    const Library lib;
    auto pal8 = RG_FN(_rg6_Overlay8Bit);
    auto onImage = RG_FN(_rg6_Overlay8BitOnImage);
    auto transIdx = RG_FN(_rg6_Overlay8BitTransIdxOnRGBA);
    auto alpha8 = RG_FN(_rg6_OverlayImage8BitAlpha);
    auto alphaRgb = RG_FN(_rg6_OverlayImage8BitAlphaOnRGB);
    auto rgbOnRgba = RG_FN(_rg6_OverlayRGBOnRGBA);
    auto rgbTrans = RG_FN(_rg6_OverlayRGBTrans);
    auto hsl = RG_FN(_rg6_OverlayImageColor);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(pal8 && onImage && transIdx && alpha8 && alphaRgb && rgbOnRgba && rgbTrans && hsl && lastError);
    // Four entries of 4 bytes, blue first. Entry 1 is red with fourth byte 255, the one that the
    // single top pixel t selects in the calls below.
    const uint8_t pal[16] = {0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 100, 0, 255, 255, 255, 128};
    uint8_t b = 3;
    const uint8_t t = 1;
    ASSERT_TRUE(pal8(&b, 1, 1, 1, 4, pal, &t, 1, 1, 1, nullptr, 0, 0, 1.0, 0, 0));
    EXPECT_EQ(b, 1);
    uint8_t rgb[3] = {0, 0, 0};
    ASSERT_TRUE(onImage(rgb, 1, 1, 3, 3, &t, 1, 1, 1, pal, 0, 0, 0.5, 99, 0));
    EXPECT_EQ(rgb[0], 127);
    uint8_t px[4] = {9, 9, 9, 50};
    // The top pixel's index equals the 1 passed before the flags. The bottom alpha falls from 50
    // to 0.
    ASSERT_TRUE(transIdx(px, 1, 1, 4, &t, 1, 1, 1, pal, 0, 0, 1, 0x04));
    EXPECT_EQ(px[3], 0);
    uint8_t b8 = 0;
    ASSERT_TRUE(alpha8(&b8, 1, 1, 1, &t, 1, 1, 1, 0, 0, 4, pal));
    EXPECT_EQ(b8, 1);
    uint8_t two[3] = {5, 5, 5};
    ASSERT_TRUE(alphaRgb(two, 1, 1, 3, &t, 1, 1, 1, pal, 0, 0, 0));
    EXPECT_EQ(two[0], 255);
    uint8_t rgba[4] = {1, 2, 3, 4};
    const uint8_t top[3] = {200, 100, 50};
    ASSERT_TRUE(rgbOnRgba(rgba, 1, 1, 4, top, 1, 1, 3, 0, 0, 1.0, 0));
    EXPECT_EQ(rgba[0], 200);
    EXPECT_EQ(rgba[3], 4);
    uint8_t keyed[3] = {0, 0, 0};
    // The key has red in its low byte: 0xC8, 0x64 and 0x32 are 200, 100 and 50, exactly the top
    // pixel.
    ASSERT_TRUE(rgbTrans(keyed, 1, 1, 3, top, 1, 1, 3, 0, 0, 1.0, 0x3264C8, 0, 0));
    EXPECT_EQ(keyed[0], 0);  // the key colour is skipped
    uint8_t colour[3] = {200, 50, 50};
    const uint8_t grey[3] = {128, 128, 128};
    // Grey has no saturation, so the reddish pixel must come out with equal red and blue.
    ASSERT_TRUE(hsl(colour, 1, 1, 3, 3, grey, 1, 1, 3, 0, 0, 0.0, 0, 0));
    EXPECT_EQ(colour[0], colour[2]);
    EXPECT_FALSE(hsl(colour, 1, 1, 3, 3, grey, 1, 1, 3, 0, 0, 0.0, 4, 0));
    EXPECT_EQ(lastError(), 5u);
}

TEST(RastergemCompositingPe, ChromaKeyByName)
{
    const Library lib;
    auto mask = RG_FN(_rg6_ChromaKeyGetMask);
    auto overlay = RG_FN(_rg6_ChromaKeyOverlayRGB);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(mask && overlay && lastError);
    const uint8_t px[15] = {0, 255, 0, 0, 200, 0, 60, 180, 60, 255, 0, 0, 128, 128, 128};
    uint8_t m[5] = {};
    ASSERT_TRUE(mask(px, 5, 1, 15, m, 5, 0x00FF00, 30.0, 0, 0));
    // 255 marks the key colour. Both strong greens reach it, the paler one lands between at 155,
    // and red and grey stay 0.
    const uint8_t want[5] = {255, 255, 155, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m[i], want[i]) << i;
    const uint8_t top[6] = {0, 255, 0, 255, 255, 255};
    uint8_t bottom[6] = {255, 255, 255, 0, 0, 0};
    // The left top pixel is the key, so the white bottom shows; the right one is white and covers
    // black. White arrives as 254 in both cases.
    ASSERT_TRUE(overlay(bottom, 2, 1, 6, top, 2, 1, 6, 0, 0, 0x00FF00, 30.0, 0, 0));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bottom[i], 254) << i;
    // A grey key has no hue to match against and is refused.
    EXPECT_FALSE(mask(px, 5, 1, 15, m, 5, 0x808080, 30.0, 0, 0));
    EXPECT_EQ(lastError(), 5u);
}

TEST(RastergemCompositingPe, DibOnDibByName)
{
    const Library lib;
    auto overlay = RG_FN(_rg6_OverlayDIBOnDIB);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(overlay && lastError);
    // Two 1 x 1 24-bit DIBs (rows padded to 4 bytes): white over black at one half.
    auto dib = [](uint8_t value, int32_t height) {
        // 40 header bytes and one row of 3 colour bytes padded to 4. The header fields after the
        // image size stay 0.
        std::vector<uint8_t> d(44, 0);
        const uint32_t words[] = {40, 1, uint32_t(height), 1u | (24u << 16), 0, 4};
        std::memcpy(d.data(), words, sizeof words);
        d[40] = d[41] = d[42] = value;
        return d;
    };
    std::vector<uint8_t> bottom = dib(0, 1);
    // A negative height marks a top-down DIB. The pixel is the same as in top, so the row order
    // alone makes the second call fail.
    const std::vector<uint8_t> top = dib(255, 1), topDown = dib(255, -1);
    ASSERT_TRUE(overlay(bottom.data(), top.data(), 0, 0, 0, 0, 0.5));
    EXPECT_EQ(bottom[40], 127);
    EXPECT_FALSE(overlay(bottom.data(), topDown.data(), 0, 0, 0, 0, 0.5));
    EXPECT_EQ(lastError(), 5u);
}
