// Layer effects: the drop shadow's canvas and positions by angle, the shadow layers
// as the same chain of the library's fill, Gaussian and blends called step by step,
// the emboss shade and coverage, the glow and bevel formulas (the blurred planes from
// the library's own recursive Gaussian), progress and the codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "colour/tests/log_check.h"
#include "compositing/compositing_ops.h"
#include "compositing/layer_effects.h"
#include "compositing/tests/compositing_test_util.h"
#include "core/buffers.h"
#include "core/fill_rect.h"
#include "core/platform.h"
#include "filters/gaussian.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"

using namespace Rastergem;
using namespace comptest;

namespace {

// Holds what one drop shadow call hands back: the canvas block, its size and the two positions.
// The destructor frees the canvas, so a failing ASSERT, which returns from the test early, still
// releases it. One object can take several calls in a row only while the earlier ones were refused
// and left canvas null; a second success would overwrite the pointer to the first block.
struct Shadow {
    void* canvas = nullptr;
    uint32_t w = 0, h = 0;
    // Starting at -1 makes a position the call failed to write stand out from a written 0.
    int32_t image[2] = {-1, -1}, shadow[2] = {-1, -1};
    ~Shadow() { plat::GlobalFreeBlock(canvas); }
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(canvas); }
};

// Checks the geometry alone. The canvas is the image plus the blur kernel plus the size of the
// shadow's offset on each axis, and whichever of image and shadow lies further left or up starts
// at half the kernel. At angle 90 the width is 20 + 7 + 10 = 37, with the image at x = 3 and the
// shadow at 3 + 10 = 13.
TEST(LayerEffects, DropShadowCanvasAndPositionsByAngle)
{
    struct Case {
        int32_t angle, softness;
        uint32_t w, h;
        int32_t ix, iy, sx, sy;
    };
    // Image 20 x 10, distance 10: softness 0 gives sigma 1, kernel 7, half 3; 50 gives 17 and 8.
    const Case cases[] = {
        {0, 0, 27, 27, 3, 13, 3, 3},     {45, 0, 34, 24, 3, 10, 10, 3},   {90, 0, 37, 17, 3, 3, 13, 3},
        {135, 0, 34, 24, 3, 3, 10, 10},  {180, 0, 27, 27, 3, 3, 3, 13},   {270, 0, 37, 17, 13, 3, 3, 3},
        {360, 0, 27, 27, 3, 13, 3, 3},   {400, 0, 33, 24, 0, 0, 0, 0},    {90, 50, 47, 27, 8, 8, 18, 8},
    };
    const Bytes img(20 * 10 * 3, 200);
    for (const Case& c : cases) {
        Shadow s;
        ASSERT_TRUE(_rg6_DropShadow(img.data(), 20, 10, 3, 60, &s.canvas, &s.w, &s.h, 10, c.softness, 0xFFFFFF, 0,
                                    c.angle, s.image, s.shadow, 0))
            << c.angle;
        EXPECT_EQ(s.w, c.w) << c.angle;
        EXPECT_EQ(s.h, c.h) << c.angle;
        // The block is exactly width x height x channels, so canvas rows are packed with no
        // padding at their ends.
        EXPECT_EQ(plat::GlobalBlockSize(s.canvas), uint64_t(c.w) * c.h * 3) << c.angle;
        EXPECT_EQ((std::vector<int32_t>{s.image[0], s.image[1], s.shadow[0], s.shadow[1]}),
                  (std::vector<int32_t>{c.ix, c.iy, c.sx, c.sy}))
            << c.angle;
    }
    // Distance and softness 0: 7 wider and higher, the image at (3, 3).
    Shadow s;
    // The shadow position pointer is null here: a caller may leave it out and still receive the
    // image position.
    ASSERT_TRUE(_rg6_DropShadow(img.data(), 20, 10, 3, 60, &s.canvas, &s.w, &s.h, 0, 0, 0, 0, 0, s.image,
                                nullptr, 0));
    EXPECT_EQ(s.w, 27u);
    EXPECT_EQ(s.h, 17u);
    EXPECT_EQ(s.image[0], 3);
    EXPECT_EQ(s.image[1], 3);
}

// Rebuilds the canvas from the library's own fill, blur and blend and compares every byte. The
// layout and positions are taken from the library, so this test proves the order and arguments of
// the steps, while the geometry rests on the angle test.
TEST(LayerEffects, DropShadowLayersAreTheEnginesComposed)
{
    const uint32_t W = 24, H = 18;
    // Flags 0 takes the three-channel path, where the shadow is a solid rectangle. Flag 1 takes
    // four channels and shapes the shadow by the image's alpha; adding 2 also gives that shadow
    // its colour.
    for (uint32_t flags : {0u, 1u, 3u}) {
        const uint32_t ch = flags ? 4 : 3;
        Bytes img = Noise(size_t(W) * H * ch, 31 + flags);
        // The alpha is opaque in the lower right and a ramp of 9 per column elsewhere, from 0 at x
        // = 0 to 207 at x = 23, so the blend meets clear, partial and full pixels.
        if (flags)
            for (uint32_t y = 0; y < H; ++y)
                for (uint32_t x = 0; x < W; ++x) img[(size_t(y) * W + x) * 4 + 3] = (x > 4 && y > 3) ? 255 : x * 9;
        Shadow s;
        const uint32_t bg = 0x103050, sc = 0x203040;
        ASSERT_TRUE(_rg6_DropShadow(img.data(), W, H, ch, W * ch, &s.canvas, &s.w, &s.h, 6, 30, bg, sc, 135, s.image,
                                    s.shadow, flags));
        const DropShadowGeometry g = DropShadowLayout(W, H, 6, 30, 135);
        const uint32_t cw = s.w, chh = s.h, cs = cw * ch;
        Bytes want(size_t(cs) * chh, 0);
        uint32_t code = 0;
        CRGRecursiveGaussian blur;
        if (!flags) {
            // Background and shadow rectangle are drawn first and blurred together, which lets the
            // shadow's edge fade into the background colour.
            Bytes scratch(want.size());
            ASSERT_TRUE(FillSolidRectRGBImpl(code, scratch.data(), cw, chh, cs, 0, 0, cw, chh, bg, 3, 0));
            ASSERT_TRUE(FillSolidRectRGBImpl(code, scratch.data(), cw, chh, cs, uint32_t(g.shadowX),
                                             uint32_t(g.shadowY), W, H, sc, 3, 0));
            ASSERT_TRUE(blur.Blur(scratch.data(), cw, chh, 3, cs, want.data(), cs, g.sigma, g.sigma, 15));
            // The image is copied after the blur so that it stays sharp and covers the part of the
            // shadow beneath it.
            for (uint32_t y = 0; y < H; ++y)
                std::memcpy(&want[(size_t(y) + s.image[1]) * cs + size_t(s.image[0]) * 3], &img[size_t(y) * W * 3],
                            W * 3);
        } else {
            Bytes plane(size_t(cw) * chh, 0), soft(plane.size());
            // The image's alpha is laid at the shadow position in an otherwise zero plane, so the
            // blurred plane becomes the alpha of a shadow with the image's outline.
            for (uint32_t y = 0; y < H; ++y)
                for (uint32_t x = 0; x < W; ++x)
                    plane[(y + s.shadow[1]) * size_t(cw) + x + s.shadow[0]] = img[(size_t(y) * W + x) * 4 + 3];
            ASSERT_TRUE(blur.Blur(plane.data(), cw, chh, 1, cw, soft.data(), cw, g.sigma, g.sigma, 1));
            for (size_t i = 0; i < soft.size(); ++i) {
                // Colours are stored low byte first, so 0x203040 becomes 0x40, 0x30, 0x20. Without
                // flag 2 the shadow colour is ignored and these channels stay 0, a black shadow.
                if (flags & 2) want[4 * i] = 0x40, want[4 * i + 1] = 0x30, want[4 * i + 2] = 0x20;
                want[4 * i + 3] = soft[i];
            }
            // This buffer wraps want itself, so the blend below writes its result straight into
            // the expected canvas.
            CRGImgBufExtern<uint8_t> bottom(cw, chh, 4, cs, want.data());
            CRGImgBufExternConst<uint8_t> top(W, H, 4, W * 4, img.data());
            CRGImgOverlay op;
            ASSERT_TRUE(AlphaBlendRGBAImpl(op, bottom, top, s.image[0], s.image[1], 1.0, 4, 0));
        }
        ASSERT_EQ(Bytes(s.Bytes(), s.Bytes() + want.size()), want) << flags;
    }
}

// A refused call must leave a null canvas and zero sizes. That also lets the same Shadow object be
// reused down to the one successful call at the end without losing a block.
TEST(LayerEffects, DropShadowRefusalsLeaveNoCanvas)
{
    const Bytes img(4 * 4 * 4, 9);
    Shadow s;
    // Non-zero sizes are set beforehand, since otherwise the check that they are cleared would
    // pass even if nothing were written.
    s.w = s.h = 77;
    // Flag 1 needs an alpha channel, so a three-channel image is refused with it.
    EXPECT_FALSE(_rg6_DropShadow(img.data(), 4, 4, 3, 12, &s.canvas, &s.w, &s.h, 1, 0, 0, 0, 0, nullptr, nullptr, 1));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_DropShadow"));
    EXPECT_EQ(s.canvas, nullptr);
    EXPECT_EQ(s.w, 0u);  // the outputs are cleared before the checks
    EXPECT_FALSE(_rg6_DropShadow(img.data(), 4, 4, 5, 20, &s.canvas, &s.w, &s.h, 1, 0, 0, 0, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(_rg6_DropShadow(nullptr, 4, 4, 3, 12, &s.canvas, &s.w, &s.h, 1, 0, 0, 0, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(_rg6_DropShadow(img.data(), 4, 4, 3, 12, &s.canvas, nullptr, &s.h, 1, 0, 0, 0, 0, nullptr, nullptr, 0));
    // One and two channels: the fill takes 3 or 4 only.
    EXPECT_FALSE(_rg6_DropShadow(img.data(), 4, 4, 1, 4, &s.canvas, &s.w, &s.h, 1, 0, 0, 0, 0, nullptr, nullptr, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(s.canvas, nullptr);
    EXPECT_EQ(s.w, 0u);
    // Canvases at or beyond the global block limit, distances and softness near 2^31.
    int32_t pos[2] = {5, 5};
    // A canvas too large gives code 1, unlike the bad arguments above, which give 5. The position
    // is already cleared to 0 by the time the size is refused.
    EXPECT_FALSE(_rg6_DropShadow(img.data(), 4, 4, 3, 12, &s.canvas, &s.w, &s.h, 0x7FFFFFFF, 0, 0, 0, 90, pos,
                                 nullptr, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    EXPECT_EQ(pos[0], 0);
    EXPECT_FALSE(_rg6_DropShadow(img.data(), 4, 4, 3, 12, &s.canvas, &s.w, &s.h, 1, 0x7FFFFFFF, 0, 0, 90, nullptr,
                                 nullptr, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    // Softness of the same magnitude but negative counts as a bad argument, code 5, and not as a
    // canvas that is too large.
    EXPECT_FALSE(_rg6_DropShadow(img.data(), 4, 4, 3, 12, &s.canvas, &s.w, &s.h, 1, -0x7FFFFFFF, 0, 0, 90, nullptr,
                                 nullptr, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(s.canvas, nullptr);
    // A negative distance puts the shadow off the canvas: clipped, no fault.
    ASSERT_TRUE(_rg6_DropShadow(img.data(), 4, 4, 3, 12, &s.canvas, &s.w, &s.h, -20, 0, 0, 0, 90, nullptr, nullptr, 0));
}

// The emboss transcribed: light, normal, shade and coverage.
Bytes EmbossReference(const Bytes& bump, uint32_t W, uint32_t H, double az, double el, uint32_t fw,
                      const Bytes* texture, const Bytes* mask, Bytes out, uint32_t flags)
{
    // The light direction is scaled by 255.9 and truncated, so a component of exactly 1 becomes
    // 255 and none can exceed it. For an elevation of 0.5, Lz is 0.4794 x 255.9 = 122.7, cut to
    // 122.
    const int Lx = int(std::trunc(std::cos(az) * std::cos(el) * 255.9));
    const int Ly = int(std::trunc(std::sin(az) * std::cos(el) * 255.9));
    const int Lz = int(std::trunc(std::sin(el) * 255.9));
    // The normal's height is 6 x 255 divided by the filter width in whole numbers: 1530 for width
    // 1, 510 for 3 and 0 for 2000. A larger width therefore makes slopes look steeper. Width 0
    // must not get here, as it would divide by zero.
    const int Nz = int(1530 / fw);
    const bool whole = flags & 2;
    // Coordinates are clamped to the image, which repeats the edge pixels. Only flag 2 needs it,
    // because without that flag the loops stay one pixel inside the border.
    auto at = [&](int x, int y) {
        x = std::min(std::max(x, 0), int(W) - 1);
        y = std::min(std::max(y, 0), int(H) - 1);
        return int(bump[size_t(y) * W + x]);
    };
    for (int y = whole ? 0 : 1; y < int(H) - (whole ? 0 : 1); ++y)
        for (int x = whole ? 0 : 1; x < int(W) - (whole ? 0 : 1); ++x) {
            // Left column minus right column: positive where the bump falls towards the right. Ny
            // is the row below minus the row above.
            const int Nx = at(x - 1, y - 1) + at(x - 1, y) + at(x - 1, y + 1) - at(x + 1, y - 1) - at(x + 1, y) -
                           at(x + 1, y + 1);
            const int Ny = at(x - 1, y + 1) + at(x, y + 1) + at(x + 1, y + 1) - at(x - 1, y - 1) - at(x, y - 1) -
                           at(x + 1, y - 1);
            int shade;
            // A flat spot takes Lz directly, which also avoids dividing by a zero length when Nz
            // is 0. The cast wraps a negative Lz: elevation -0.3 gives -75, stored as 181, whereas
            // a sloped pixel facing away from the light is clamped to 0.
            if (Nx == 0 && Ny == 0) shade = uint8_t(Lz);
            else {
                const long d = long(Nx) * Lx + long(Ny) * Ly + long(Nz) * Lz;
                // Dividing by the normal's length leaves the light's projection on it. The light
                // vector is no longer than 255.9, so the result needs no upper clamp.
                shade = d < 0 ? 0 : int(double(d) / std::sqrt(double(Nx * Nx + Ny * Ny + Nz * Nz)));
            }
            const size_t i = (size_t(y) * W + x) * 3;
            for (int k = 0; k < 3; ++k) {
                // Without a texture the shade itself is written as grey and the mask is not
                // consulted. With one, a zero mask byte copies the texture unlit.
                if (!texture) out[i + k] = uint8_t(shade);
                else if (mask && (*mask)[size_t(y) * W + x] == 0) out[i + k] = (*texture)[i + k];
                else {
                    const int p = (*texture)[i + k] * shade;
                    // Flag 1 doubles the brightness and so has to clamp. Texture 200 with shade
                    // 200 gives 40000, which is 312 after the shift by 7 and is held at 255; the
                    // shift by 8 gives 156 and cannot overflow a byte.
                    out[i + k] = uint8_t((flags & 1) ? std::min(p >> 7, 255) : p >> 8);
                }
            }
        }
    return out;
}

TEST(LayerEffects, EmbossShadeAndCoverage)
{
    const uint32_t W = 19, H = 13;
    const Bytes flat(W * H, 90), bump = Noise(W * H, 77), texture = Noise(W * H * 3, 78);
    Bytes mask = Noise(W * H, 79);
    // Random bytes are seldom 0, so every third mask entry is forced to 0 to exercise the unlit
    // copy.
    for (size_t i = 0; i < mask.size(); i += 3) mask[i] = 0;
    const Bytes start(W * H * 3, 0x5C);
    // A flat bump: Lz everywhere written, the ring kept without 0x2.
    Bytes out = start;
    ASSERT_TRUE(_rg6_EmbossRGB(flat.data(), W, H, W, 0.7, 0.5, 3, nullptr, 0, out.data(), W * 3, nullptr, 0, 0));
    const uint8_t Lz = uint8_t(int(std::trunc(std::sin(0.5) * 255.9)));
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const bool ring = x == 0 || y == 0 || x == W - 1 || y == H - 1;
            ASSERT_EQ(out[(size_t(y) * W + x) * 3], ring ? 0x5C : Lz);
        }
    struct Case {
        double az, el;
        uint32_t fw, flags;
        bool tex, msk;
    };
    // The cases mix both flags, texture and mask. The fourth has a light below the horizon, and
    // the last has a width above 1530, which makes the normal's height 0.
    const Case cases[] = {{0.3, 0.9, 1, 0, false, false}, {2.5, 0.4, 3, 2, false, false}, {4.0, 1.2, 6, 1, true, true},
                          {1.0, -0.3, 2, 3, true, false}, {0.0, 0.5, 2000, 2, true, true}};
    for (const Case& c : cases) {
        out = start;
        ASSERT_TRUE(_rg6_EmbossRGB(bump.data(), W, H, W, c.az, c.el, c.fw, c.tex ? texture.data() : nullptr, W * 3,
                                   out.data(), W * 3, c.msk ? mask.data() : nullptr, W, c.flags));
        EXPECT_EQ(out, EmbossReference(bump, W, H, c.az, c.el, c.fw, c.tex ? &texture : nullptr,
                                       c.msk ? &mask : nullptr, start, c.flags))
            << c.az << " " << c.flags;
    }
    EXPECT_FALSE(_rg6_EmbossRGB(bump.data(), 3, 3, 3, 0, 0, 1, nullptr, 0, out.data(), 9, nullptr, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_EmbossRGB(bump.data(), W, H, W, 0, 0, 0, nullptr, 0, out.data(), W * 3, nullptr, 0, 0));
    EXPECT_FALSE(_rg6_EmbossRGB(nullptr, W, H, W, 0, 0, 1, nullptr, 0, out.data(), W * 3, nullptr, 0, 0));
    // NaN and huge angles: no light, nothing undefined.
    ASSERT_TRUE(_rg6_EmbossRGB(bump.data(), W, H, W, std::nan(""), 1e300, 1, nullptr, 0, out.data(), W * 3, nullptr,
                               0, 2));
}

TEST(LayerEffects, GlowsOverTheLibrarysGaussian)
{
    const uint32_t W = 20, H = 16;
    Bytes img = Noise(W * H * 4, 5);
    // An opaque 10 x 8 block, a column of alpha 90 at x = 2 and clear pixels elsewhere, so each
    // glow meets all three kinds of coverage.
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            img[(size_t(y) * W + x) * 4 + 3] = (x >= 5 && x < 15 && y >= 4 && y < 12) ? 255 : (x == 2 ? 90 : 0);
    const uint32_t colour = 0x3366FF;
    // Inner glow transcribed over the library's blur of the inverted alpha.
    Bytes alpha(W * H), glow(W * H);
    // Blurring the inverted alpha makes the glow strongest just inside the edges and weaker
    // towards the middle of the shape.
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = 255 - img[4 * i + 3];
    CRGRecursiveGaussian blur;
    // The glow size becomes a sigma by dividing by 2.5, so size 5 blurs with sigma 2.
    ASSERT_TRUE(blur.Blur(alpha.data(), W, H, 1, W, glow.data(), W, 5 / 2.5, 5 / 2.5, 1025));
    uint8_t curve[256];
    BuildDefaultGlowCurve(curve, 1.0);
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[255], uint8_t(std::pow(255 / 256.0, 0.5555555555555556) * 256));
    Bytes want = img;
    for (size_t i = 0; i < glow.size(); ++i) {
        const uint32_t a = img[4 * i + 3];
        if (!a) continue;
        // g is the glow's weight, k what the image keeps, scaled by its alpha, and w the glow's
        // share of the two on a scale of 255. At alpha 255 and g = 100, k is 155 and w is 100. At
        // alpha 90, k falls to 54 and w rises to 165, so thin pixels take more glow colour. Alpha
        // itself is not changed.
        const uint32_t g = uint32_t(curve[glow[i]] * 0.75), k = (255 - g) * a / 255;
        const uint32_t w = g + k ? 255 * g / (g + k) : 0;
        for (int c = 0; c < 3; ++c) want[4 * i + c] = uint8_t((img[4 * i + c] * (255 - w) + ((colour >> 8 * c) & 255) * w) / 255);
    }
    Bytes out = img;
    ASSERT_TRUE(_rg6_InnerGlowRGBA(out.data(), W, H, W * 4, 5, 0.75, colour, nullptr));
    EXPECT_EQ(out, want);
    out = img;
    ASSERT_TRUE(_rg6_InnerGlowRGBA(out.data(), W, H, W * 4, 5, 0.0, colour, nullptr));
    EXPECT_EQ(out, img);
    // Fully clear pixels keep their colour bytes even at full opacity, because the inner glow
    // skips alpha 0.
    Bytes clear(W * H * 4, 0);
    for (size_t i = 0; i < clear.size(); i += 4) clear[i] = 40;
    out = clear;
    ASSERT_TRUE(_rg6_InnerGlowRGBA(out.data(), W, H, W * 4, 5, 1.0, colour, nullptr));
    EXPECT_EQ(out, clear);

    // Outer glow: alpha max(curve(blur(alpha)) x o, alpha), colours over the glow colour.
    Bytes a0(W * H), ab(W * H);
    for (size_t i = 0; i < a0.size(); ++i) a0[i] = img[4 * i + 3];
    ASSERT_TRUE(blur.Blur(a0.data(), W, H, 1, W, ab.data(), W, 4 / 2.5, 4 / 2.5, 1025));
    uint8_t own[256];
    for (int i = 0; i < 256; ++i) own[i] = uint8_t(255 - i);
    // Null selects the default curve, which takes the opacity as it is built. A caller's curve is
    // multiplied by the opacity entry by entry. The falling curve used here would expose an export
    // that ignored the table it was given.
    for (const uint8_t* c : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(own)}) {
        uint8_t table[256];
        if (c)
            for (int i = 0; i < 256; ++i) table[i] = uint8_t(c[i] * 0.6);
        else
            BuildDefaultGlowCurve(table, 0.6);
        Bytes layer(W * H * 4);
        for (size_t i = 0; i < a0.size(); ++i) {
            // The image's own alpha is the floor, so the glow can add coverage around the shape
            // but cannot thin it.
            const uint8_t A = std::max(table[ab[i]], a0[i]);
            layer[4 * i] = 0xFF, layer[4 * i + 1] = 0x66, layer[4 * i + 2] = 0x33, layer[4 * i + 3] = A;
        }
        CRGImgBufExtern<uint8_t> bottom(W, H, 4, W * 4, layer.data());
        CRGImgBufExternConst<uint8_t> top(W, H, 4, W * 4, img.data());
        CRGImgOverlay op;
        // The original image is blended over the glow layer, which is why opaque pixels keep their
        // colours.
        ASSERT_TRUE(AlphaBlendRGBAImpl(op, bottom, top, 0, 0, 1.0, 0, 0));
        out = img;
        ASSERT_TRUE(_rg6_OuterGlowRGBA(out.data(), W, H, W * 4, 4, 0.6, colour, c));
        EXPECT_EQ(out, layer);
    }
    // A fully opaque image keeps its colours.
    Bytes opaque = Noise(W * H * 4, 8);
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    out = opaque;
    ASSERT_TRUE(_rg6_OuterGlowRGBA(out.data(), W, H, W * 4, 6, 1.0, colour, nullptr));
    EXPECT_EQ(out, opaque);
    EXPECT_FALSE(_rg6_OuterGlowRGBA(nullptr, W, H, W * 4, 6, 1.0, colour, nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_InnerGlowRGBA(nullptr, W, H, W * 4, 6, 1.0, colour, nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // NaN opacity is 0; huge sizes blur everything.
    out = img;
    ASSERT_TRUE(_rg6_InnerGlowRGBA(out.data(), W, H, W * 4, 5, std::nan(""), colour, nullptr));
    EXPECT_EQ(out, img);
    ASSERT_TRUE(_rg6_OuterGlowRGBA(out.data(), W, H, W * 4, 0xFFFFFFFF, 1.0, colour, nullptr));
}

TEST(LayerEffects, BevelsRingsAndCorners)
{
    const uint32_t W = 7, H = 6;
    const Bytes img(W * H * 4, 200);
    Bytes out = img;
    // Neither 100 percent on all sides nor a bevel width of 0 may change a byte.
    ASSERT_TRUE(_rg6_ShadeBevelEdge(out.data(), W, H, W * 4, 2, 4, 0, 100, 100, 100, 100, 0));
    EXPECT_EQ(out, img);
    ASSERT_TRUE(_rg6_ShadeBevelEdge(out.data(), W, H, W * 4, 0, 4, 0, 10, 20, 30, 40, 0));
    EXPECT_EQ(out, img);
    // Left 50, top 110, right 25, bottom 75 (percent) on bands of 2.
    ASSERT_TRUE(_rg6_ShadeBevelEdge(out.data(), W, H, W * 4, 2, 4, 1, 50, 110, 25, 75, 0));
    // The expected side for each pixel, with a dot for the untouched middle. The top and bottom
    // rows belong wholly to T and B, and the side bands narrow by one pixel per row towards them,
    // so the corners are mitred.
    const char* rows[] = {"TTTTTTT", "LTTTTTR", "LL...RR", "LL...RR", "LBBBBBR", "BBBBBBB"};
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const char k = rows[y][x];
            const int pct = k == 'L' ? 50 : k == 'T' ? 110 : k == 'R' ? 25 : k == 'B' ? 75 : 100;
            const uint8_t* p = &out[(size_t(y) * W + x) * 4];
            ASSERT_EQ(p[0], std::min(200 * pct / 100, 255)) << x << "," << y;
            ASSERT_EQ(p[3], 200);  // flag 0x1 keeps the alpha
        }
    // Softened: the map through the library's blur.
    Bytes map(W * H, 100), soft(W * H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const char k = rows[y][x];
            map[y * W + x] = uint8_t(k == 'L' ? 50 : k == 'T' ? 110 : k == 'R' ? 25 : k == 'B' ? 75 : 100);
        }
    CRGRecursiveGaussian blur;
    ASSERT_TRUE(blur.Blur(map.data(), W, H, 1, W, soft.data(), W, 1.5, 1.5, 1));
    out = img;
    ASSERT_TRUE(_rg6_ShadeBevelEdge(out.data(), W, H, W * 4, 2, 4, 0, 50, 110, 25, 75, 150));
    // With flags 0 the alpha is shaded like the colours, so all four channels are compared.
    for (size_t i = 0; i < soft.size(); ++i)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(out[4 * i + c], std::min(200 * soft[i] / 100, 255)) << i;
    // Two opposite bands of 4 need 8 pixels, more than this 7 x 6 image has in either direction.
    EXPECT_FALSE(_rg6_ShadeBevelEdge(out.data(), W, H, W * 4, 4, 4, 0, 50, 50, 50, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // NaN and out-of-range percentages clamp.
    ASSERT_TRUE(_rg6_ShadeBevelEdge(out.data(), W, H, W * 4, 1, 4, 0, std::nan(""), 1e300, -5, 300, 0));

    uint8_t one[3] = {1, 2, 3};
    // A single pixel lies on all four edges at once, and the dark colour wins. Its bytes are
    // stored low byte first.
    ASSERT_TRUE(_rg6_SolidBevelEdgeRGB(one, 1, 1, 3, 0x0A0B0C, 0x141516));
    EXPECT_EQ(Bytes(one, one + 3), (Bytes{0x16, 0x15, 0x14}));
    Bytes frame(3 * 4 * 3, 0);
    ASSERT_TRUE(_rg6_SolidBevelEdgeRGB(frame.data(), 4, 3, 12, 0xFFFFFF, 0x010101));
    EXPECT_EQ(frame[3 * 3], 1);          // top-right dark
    EXPECT_EQ(frame[2 * 12], 255);       // bottom-left light
    EXPECT_EQ(frame[1 * 12 + 3], 0);     // inside untouched
    EXPECT_FALSE(_rg6_SolidBevelEdgeRGB(frame.data(), 0, 3, 12, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_SolidBevelEdgeRGB"));
}

TEST(LayerEffects, ProgressAndCancellation)
{
    const uint32_t W = 12, H = 10;
    const Bytes bump = Noise(W * H, 1);
    Bytes out(W * H * 3, 0x44);
    // Two callbacks are allowed and the third cancels, giving code 14. The untouched last byte
    // shows that the emboss stopped before the end.
    Canceller c{0, 2};
    _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&c));
    EXPECT_FALSE(_rg6_EmbossRGB(bump.data(), W, H, W, 0.5, 0.5, 2, nullptr, 0, out.data(), W * 3, nullptr, 0, 2));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    EXPECT_EQ(out.back(), 0x44);
    // Assigning to c resets the counter in place, so the pointer registered above stays valid.
    c = {0, 1};
    Bytes img(W * H * 4, 100);
    EXPECT_FALSE(_rg6_ShadeBevelEdge(img.data(), W, H, W * 4, 1, 4, 0, 50, 50, 50, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    // Cancelling does not roll back: the first pixel is already shaded to 50 percent while the
    // last still holds 100.
    EXPECT_EQ(img[0], 50);
    EXPECT_EQ(img.back(), 100);
    // The inner glow's curve stage cancels before any pixel changes.
    for (size_t i = 3; i < img.size(); i += 4) img[i] = 255;
    const Bytes before = img;
    c = {0, 0};
    EXPECT_FALSE(_rg6_InnerGlowRGBA(img.data(), W, H, W * 4, 3, 1.0, 0xFF, nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    EXPECT_EQ(img, before);
    // The drop shadow reports nothing.
    c = {0, 0};
    Shadow s;
    EXPECT_TRUE(_rg6_DropShadow(img.data(), W, H, 4, W * 4, &s.canvas, &s.w, &s.h, 3, 10, 0, 0, 45, nullptr, nullptr, 1));
    EXPECT_EQ(c.calls, 0);
    // The callback holds a pointer to the local c, so it must be removed before the test returns.
    // The checks above are all EXPECT, which do not return early, so this line is reached even
    // when one fails.
    _rg6_SetCallback(nullptr, 0);
}

}  // namespace
