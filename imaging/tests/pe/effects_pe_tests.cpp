// The image-effect exports of Rastergem60 loaded by name, as the standalone programs
// reach them: each effect on a small image with the values the native tests prove.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "rastergem.h"
#include "rastergem_effects.h"

namespace {

// Set by SetUp and cleared by TearDown. It sits at file scope because Get is a free function and
// cannot reach fixture members.
HMODULE gEffectsLib = nullptr;

template <class Fn>
Fn Get(const char* name)
{
    // A null handle gives a null pointer without asking the loader, so TearDown and the tests can
    // treat a failed load and a missing name alike.
    return gEffectsLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gEffectsLib, name))) : nullptr;
}
#define RG_FN(name) Get<decltype(&name)>(#name)

class EffectsPe : public ::testing::Test {
protected:
    // Nothing is asserted here, so a failed load does not stop the test body. Each test therefore
    // opens with its own check of the handle, and a new one needs the same.
    void SetUp() override { gEffectsLib = LoadLibraryA("Rastergem60"); }
    void TearDown() override
    {
        if (!gEffectsLib) return;
        // Called while the module is still mapped; after FreeLibrary the pointer would lead
        // nowhere.
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gEffectsLib);
        gEffectsLib = nullptr;
    }
};

using Bytes = std::vector<uint8_t>;

// Deterministic test bytes that wrap modulo 256. The i >> 3 term shifts the pattern by one every
// eight bytes: with mul 7, byte 40 is 280 + 5 = 285, stored as 29.
Bytes Ramp(size_t n, uint32_t mul)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * mul + (i >> 3));
    return b;
}

}  // namespace

TEST_F(EffectsPe, PointEffectsByName)
{
    ASSERT_NE(gEffectsLib, nullptr);
    auto posterize = RG_FN(_rg6_PosterizeImage);
    auto solarize = RG_FN(_rg6_SolarizeImage);
    auto duotone = RG_FN(_rg6_DuotoneImage);
    auto tint = RG_FN(_rg6_TintGrayscale);
    auto ascii = RG_FN(_rg6_ASCIIizeGrayscaleImage);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(posterize && solarize && duotone && tint && ascii && lastError);

    const Bytes src = Ramp(4 * 8 * 8, 7);
    Bytes img = src;
    // With a last argument of 0 just two levels remain, split at 128: 127 becomes 0 and 128
    // becomes 255. Every fourth byte must keep its source value.
    ASSERT_TRUE(posterize(img.data(), 8, 8, 4, 32, 0));
    for (size_t i = 0; i < img.size(); ++i)
        ASSERT_EQ(img[i], i % 4 == 3 ? src[i] : (src[i] < 128 ? 0 : 255)) << i;
    // The effects work in place, so each one starts from a fresh copy of the source.
    img = src;
    // Colour bytes from 127 up are inverted, so 126 stays, 127 becomes 128 and 200 becomes 55. The
    // fourth byte is again left alone.
    ASSERT_TRUE(solarize(img.data(), 8, 8, 4, 32, 1));
    for (size_t i = 0; i < img.size(); ++i)
        ASSERT_EQ(img[i], i % 4 == 3 || src[i] < 127 ? src[i] : 255 - src[i]) << i;
    EXPECT_FALSE(posterize(img.data(), 8, 8, 2, 32, 0));
    EXPECT_EQ(lastError(), 5u);

    img = src;
    ASSERT_TRUE(duotone(img.data(), 8, 8, 4, 32, 0x0000FF, 0));
    EXPECT_EQ(img[3], src[3]);
    // A red hue: red is the largest of every output colour.
    for (size_t i = 0; i < img.size(); i += 4) ASSERT_GE(img[i], img[i + 1]) << i;

    // The 0x33 fill is a marker: finding it later in each fourth byte shows that tinting writes
    // three bytes per pixel and leaves the fourth.
    Bytes grey = Ramp(16, 17), out(4 * 16, 0x33);
    ASSERT_TRUE(tint(grey.data(), 4, 4, 4, out.data(), 4, 16, 0x909090, 0));
    for (size_t i = 0; i < 16; ++i) {
        // The pointer pair covers the three colour bytes and stops before the fourth. The tint
        // 0x909090 has equal channels, so each of them must equal the grey sample.
        ASSERT_EQ(Bytes(&out[4 * i], &out[4 * i + 3]), Bytes(3, grey[i]));
        ASSERT_EQ(out[4 * i + 3], 0x33);
    }
    const uint8_t two[2] = {0, 255};
    char text[8] = {};
    // Black maps to W, white to a space, and the row ends in a newline. The zeroed buffer ends the
    // string after these three characters.
    ASSERT_TRUE(ascii(two, 2, 1, 2, text, 2, 1, nullptr, 0));
    EXPECT_EQ(std::string(text), "W \n");
    EXPECT_FALSE(ascii(two, 2, 1, 2, text, 2, 1, "", 0));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(EffectsPe, CellEffectsByName)
{
    ASSERT_NE(gEffectsLib, nullptr);
    auto mosaic = RG_FN(_rg6_MosaicImage);
    auto halftone = RG_FN(_rg6_HalftoneImage);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(mosaic && halftone && lastError);
    const Bytes src = Ramp(3 * 12 * 12, 13);
    Bytes img = src;
    // A cell of one pixel has nothing to average, so the image must come back unchanged.
    ASSERT_TRUE(mosaic(img.data(), 12, 12, 3, 36, 1));
    EXPECT_EQ(img, src);
    // Integer division finds the top left pixel of a cell, and each sample is compared with it: x
    // 10, y 7 is checked against x 8, y 4.
    ASSERT_TRUE(mosaic(img.data(), 12, 12, 3, 36, 4));
    // Every 4 x 4 cell one colour.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(img[size_t(y) * 36 + x * 3 + c], img[size_t(y / 4 * 4) * 36 + (x / 4 * 4) * 3 + c]);
    EXPECT_FALSE(mosaic(img.data(), 12, 12, 3, 36, 0));
    EXPECT_EQ(lastError(), 5u);
    img = src;
    ASSERT_TRUE(halftone(img.data(), 12, 12, 3, 36, 3, 0));
    for (uint8_t v : img) ASSERT_TRUE(v == 0 || v == 255);
    // A cell of 13 exceeds the 12 pixel sides and is refused with code 1, unlike the cell of 0
    // given to the mosaic, which gets 5.
    EXPECT_FALSE(halftone(img.data(), 12, 12, 3, 36, 13, 0));
    EXPECT_EQ(lastError(), 1u);
}

TEST_F(EffectsPe, OilPaintAndLayerEffectsByName)
{
    ASSERT_NE(gEffectsLib, nullptr);
    auto oil = RG_FN(_rg6_OilPaintRGB);
    auto shadow = RG_FN(_rg6_DropShadow);
    auto emboss = RG_FN(_rg6_EmbossRGB);
    auto inner = RG_FN(_rg6_InnerGlowRGBA);
    auto outer = RG_FN(_rg6_OuterGlowRGBA);
    auto shade = RG_FN(_rg6_ShadeBevelEdge);
    auto solid = RG_FN(_rg6_SolidBevelEdgeRGB);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(oil && shadow && emboss && inner && outer && shade && solid && lastError);

    const Bytes src = Ramp(3 * 10 * 8, 29);
    Bytes a(src.size()), b(src.size());
    // Radius 0 must copy the source exactly.
    ASSERT_TRUE(oil(src.data(), 10, 8, 30, a.data(), 30, 0, 20, 0));
    EXPECT_EQ(a, src);
    ASSERT_TRUE(oil(src.data(), 10, 8, 30, a.data(), 30, 2, 20, 1));
    // Bit 29 added to option 1 must not change a single output byte.
    ASSERT_TRUE(oil(src.data(), 10, 8, 30, b.data(), 30, 2, 20, 1 | 1u << 29));
    EXPECT_EQ(a, b);

    // The canvas is a global block the caller frees.
    void* canvas = nullptr;
    uint32_t cw = 0, ch = 0;
    int32_t at[2] = {-1, -1};
    ASSERT_TRUE(shadow(src.data(), 10, 8, 3, 30, &canvas, &cw, &ch, 10, 0, 0xFFFFFF, 0, 90, at, nullptr, 0));
    EXPECT_EQ(cw, 27u);
    EXPECT_EQ(ch, 15u);
    EXPECT_EQ(at[0], 3);
    EXPECT_EQ(at[1], 3);
    // Rows are packed without padding: 27 pixels of 3 bytes make 81, and 15 of them make 1215
    // bytes.
    ASSERT_EQ(GlobalSize(canvas), SIZE_T(27 * 15 * 3));
    // The source lands at column 3, row 3, so its first row of 10 pixels starts at 3 * 81 + 3 * 3
    // = 252 and is 30 bytes long.
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(canvas) + 3 * 81 + 9, src.data(), 30), 0);
    // GlobalFree returns null on success.
    EXPECT_EQ(GlobalFree(canvas), nullptr);

    const Bytes flat(8 * 6, 50);
    Bytes out(8 * 6 * 3, 7);
    ASSERT_TRUE(emboss(flat.data(), 8, 6, 8, 0.0, 0.5, 3, nullptr, 0, out.data(), 24, nullptr, 0, 0));
    // The 7 from the fill survives at the corner, so the border pixel is not written.
    EXPECT_EQ(out[0], 7);
    // Row 1, pixel 1 is the first interior pixel. On a flat source the shade depends on the angle
    // 0.5 alone: sin(0.5) * 255.9 is about 122.7, truncated to 122.
    EXPECT_EQ(out[24 + 3], uint8_t(int(std::sin(0.5) * 255.9)));

    Bytes rgba(8 * 8 * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 90, rgba[i + 3] = 255;
    const Bytes opaque = rgba;
    // Both glow checks compare with the opaque copy, so they have to come before the bevel, which
    // changes the pixels.
    ASSERT_TRUE(outer(rgba.data(), 8, 8, 32, 3, 1.0, 0xFF, nullptr));
    EXPECT_EQ(rgba, opaque);
    ASSERT_TRUE(inner(rgba.data(), 8, 8, 32, 3, 0.0, 0xFF, nullptr));
    EXPECT_EQ(rgba, opaque);
    ASSERT_TRUE(shade(rgba.data(), 8, 8, 32, 1, 4, 1, 50, 100, 100, 100, 0));
    // Row 3, pixel 0 lies on the left edge, where 50 percent of 90 gives 45; the alpha byte stays
    // at 255.
    EXPECT_EQ(rgba[32 * 3], 45);
    EXPECT_EQ(rgba[32 * 3 + 3], 255);
    uint8_t px[3] = {};
    ASSERT_TRUE(solid(px, 1, 1, 3, 0xFFFFFF, 0x030201));
    // The last colour argument fills the pixel, low byte first, so 0x030201 puts 1 in byte 0.
    EXPECT_EQ(px[0], 1);
    EXPECT_FALSE(solid(px, 0, 0, 3, 0, 0));
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(EffectsPe, PipelineEffectsAndPainterlyByName)
{
    ASSERT_NE(gEffectsLib, nullptr);
    auto gauzy = RG_FN(_rg6_GauzyImage);
    auto scribble = RG_FN(_rg6_Scribble);
    auto stipple = RG_FN(_rg6_Stipple);
    auto watercolour = RG_FN(_rg6_WatercolorTintRGB);
    auto painterly = RG_FN(_rg6_Painterly);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(gauzy && scribble && stipple && watercolour && painterly && lastError);

    const uint32_t W = 24, H = 16, st = W * 3;
    const Bytes src = Ramp(st * H, 11);
    Bytes out(st * H), again(st * H);
    // Mix 0 in mode 2 is the plain blur, whichever mode's blend would follow.
    ASSERT_TRUE(gauzy(src.data(), W, H, 3, st, out.data(), st, 0.2, 0.5, 0.0, 2));
    // The mix is 0.7 here, yet mode 7 must still match the first call byte for byte.
    ASSERT_TRUE(gauzy(src.data(), W, H, 3, st, again.data(), st, 0.2, 0.5, 0.7, 7));
    EXPECT_EQ(out, again);
    const Bytes flat(st * H, 100);
    ASSERT_TRUE(scribble(flat.data(), W, H, st, out.data(), st, 2, 1, 100));
    for (uint8_t v : out) ASSERT_EQ(v, 0);  // no edges; 100 posterizes to 0
    ASSERT_TRUE(stipple(src.data(), W, H, 3, st, out.data(), st, 40, 0, 1));
    EXPECT_FALSE(stipple(src.data(), W, H, 4, st, out.data(), st, 40, 0, 1));
    EXPECT_EQ(lastError(), 5u);
    // Option 0 may only darken a byte or keep it, and option 2 may only lighten it or keep it.
    for (uint32_t options : {0u, 2u}) {
        ASSERT_TRUE(watercolour(src.data(), W, H, st, out.data(), st, 0.3, options));
        for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(options ? out[i] >= src[i] : out[i] <= src[i]) << i;
    }
    // A flat source leaves the painterly canvas flat; 4 channels are refused.
    ASSERT_TRUE(painterly(flat.data(), W, H, 3, st, out.data(), 0, nullptr, 0));
    EXPECT_EQ(out, flat);
    ASSERT_TRUE(painterly(src.data(), W, H, 3, st, out.data(), 0, nullptr, 0));
    // Halving the width keeps a 4 channel row, 12 * 4 = 48 bytes, within the stride of 72, so the
    // stride is not what gets refused.
    EXPECT_FALSE(painterly(src.data(), W / 2, H, 4, st, out.data(), 0, nullptr, 0));
    EXPECT_EQ(lastError(), 5u);
}

// Crackle and fingerprint give the native library's bytes on the same fixture
// (TextureEffects.PinsForThePeTest); the operation and window rules hold in the DLL.
TEST_F(EffectsPe, CrackleAndFingerprintByName)
{
    ASSERT_NE(gEffectsLib, nullptr);
    auto crackle = RG_FN(_rg6_CrackleRGB);
    auto print = RG_FN(_rg6_Fingerprint);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(crackle && print && lastError);
    const uint32_t W = 23, H = 17;
    Bytes src(W * H * 3);
    // The hashes below depend on this formula and on the 23 by 17 size; changing either means new
    // pins in the native test too.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + (i >> 3) * 13);
    Bytes c(W * H * 3), p(W * H);
    ASSERT_TRUE(crackle(src.data(), W, H, W * 3, c.data(), W * 3, 1, 70, 1));
    // With a stride of W the source is read as one sample per pixel, so just the first 391 of its
    // 1173 bytes take part.
    ASSERT_TRUE(print(src.data(), W, H, W, p.data(), W, 16.0, 5, 1));
    // Xor comes before the multiply and the product wraps at 64 bits, so the result depends on
    // byte order. The start value is part of the pinned numbers.
    auto fnv = [](const Bytes& b) {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t v : b) h = (h ^ v) * 1099511628211ull;
        return h;
    };
    EXPECT_EQ(fnv(c), 14188817864663278296ull);
    EXPECT_EQ(fnv(p), 1692090542298334887ull);
    EXPECT_FALSE(crackle(src.data(), W, H, W * 3, c.data(), W * 3, 5, 70, 0));
    // Operation 5 is refused with the error code at 0, so the false return is the only sign of it.
    EXPECT_EQ(lastError(), 0u);
    EXPECT_FALSE(print(src.data(), W, H, W, p.data(), W, 16.0, 256, 0));
    EXPECT_EQ(lastError(), 5u);
    EXPECT_FALSE(crackle(nullptr, W, H, W * 3, c.data(), W * 3, 0, 70, 0));
    EXPECT_EQ(lastError(), 5u);
}

// Segmented colorize gives the native bytes (SegmentedColorize.PinsForThePeTest) in every mode.
TEST_F(EffectsPe, SegmentedColorizeByName)
{
    ASSERT_NE(gEffectsLib, nullptr);
    auto segment = RG_FN(_rg6_SegmentedColorizeRGB);
    auto lastError = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(segment && lastError);
    const uint32_t W = 29, H = 19;
    Bytes src(W * H * 3);
    // Blocks 6 pixels wide and 5 high, each a flat colour, with 50 between channels. Sums wrap:
    // the last pixel's third channel is 4 * 60 + 3 * 40 + 100 = 460, stored as 204.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i / 3 % W) / 6 * 60 + (i / 3 / W) / 5 * 40 + i % 3 * 50);
    // One hash runs through all four modes, taking the indices and then the palette of each, so
    // the order of modes and of the two loops is part of the pinned value.
    uint64_t h = 1469598103934665603ull;
    for (uint32_t mode = 0; mode < 4; ++mode) {
        Bytes out(W * H);
        // Zeroed for each mode, because all 64 bytes are hashed, including entries the call may
        // leave unset.
        uint8_t palette[16 * 4] = {};
        ASSERT_TRUE(segment(src.data(), W, H, W * 3, out.data(), W, palette, 16, mode, 3, 0));
        for (uint8_t v : out) h = (h ^ v) * 1099511628211ull;
        for (uint8_t v : palette) h = (h ^ v) * 1099511628211ull;
    }
    EXPECT_EQ(h, 17742161501280283897ull);
    Bytes out(W * H);
    uint8_t palette[16 * 4] = {};
    // Mode 4 is the first value past the accepted 0 to 3.
    EXPECT_FALSE(segment(src.data(), W, H, W * 3, out.data(), W, palette, 16, 4, 3, 0));
    EXPECT_EQ(lastError(), 5u);
}
