// Filter-pipeline effects: each equals the same chain of the library's own engines
// called step by step here; gauzy's ramp, stipple's windows and scales, the
// watercolour's direction, progress and the codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/colour_ops.h"
#include "colour/grey.h"
#include "colour/stretch.h"
#include "colour/tests/log_check.h"
#include "compositing/compositing_ops.h"
#include "compositing/overlay.h"
#include "compositing/pipeline_effects.h"
#include "compositing/point_effects.h"
#include "compositing/tests/compositing_test_util.h"
#include "core/buffers.h"
#include "core/static_tables.h"
#include "filters/box_blur.h"
#include "filters/canny.h"
#include "filters/gaussian.h"
#include "filters/window_filter.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"

using namespace Rastergem;
using namespace comptest;

namespace {

// A smooth image with a few hard edges, so that every step has something to do.
Bytes Scene(uint32_t W, uint32_t H, uint32_t ch, uint32_t seed)
{
    // The noise fills the buffer first and is then folded into the pattern in place, so a seed
    // changes a byte by at most 15 (v / 16).
    Bytes b = Noise(size_t(W) * H * ch, seed);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            for (uint32_t c = 0; c < ch; ++c) {
                uint8_t& v = b[(size_t(y) * W + x) * ch + c];
                // The sum can pass 255 and wraps, which adds further hard edges beside the step
                // right of W / 2. At W = 32, x = 31, y = 23, c = 2 it is 193 + 80 = 273 plus
                // noise, stored as 17 to 32.
                v = uint8_t((x * 7 + y * 3 + c * 50) / 2 + (x > W / 2 ? 80 : 0) + v / 16);
            }
    return b;
}

TEST(PipelineEffects, GauzyChainsAndRamp)
{
    // With a second argument of 0 the ramp is still 0 at 128, jumps to 7 at 129 and ends at 249,
    // not at 255.
    EXPECT_EQ(GauzyRampEntry(0, 0), 0);
    EXPECT_EQ(GauzyRampEntry(128, 0), 0);
    EXPECT_EQ(GauzyRampEntry(129, 0), 7);
    EXPECT_EQ(GauzyRampEntry(255, 0), 249);
    const uint32_t W = 32, H = 24;
    for (uint32_t ch : {3u, 4u}) {
        const Bytes src = Scene(W, H, ch, 3 + ch);
        const uint32_t st = W * ch;
        Bytes blurred(src.size());
        CRGRecursiveGaussian blur;
        // The first strength argument sets the blur: 0.4 * 30 = 12 on both axes. Each mode below
        // starts from this one result, so it is computed once per channel count and must stay
        // unmodified.
        ASSERT_TRUE(blur.Blur(src.data(), W, H, ch, st, blurred.data(), st, 0.4 * 30, 0.4 * 30, 7));
        // Takes its argument by value, so restoring the source's alpha never alters blurred or
        // want themselves. The expected image therefore doesn't depend on what the separate
        // engines leave in the fourth byte.
        auto keepAlpha = [&](Bytes b) {
            if (ch == 4)
                for (size_t i = 3; i < b.size(); i += 4) b[i] = src[i];
            return b;
        };
        Bytes out(src.size());
        // Mode 2 with a third strength of 0.0, and mode 9 with 0.8, must both give the blur alone.
        ASSERT_TRUE(_rg6_GauzyImage(src.data(), W, H, ch, st, out.data(), st, 0.4, 0.5, 0.0, 2));
        EXPECT_EQ(out, keepAlpha(blurred));
        ASSERT_TRUE(_rg6_GauzyImage(src.data(), W, H, ch, st, out.data(), st, 0.4, 0.5, 0.8, 9));
        EXPECT_EQ(out, keepAlpha(blurred));
        // Lighten: the source over the blur at 0.4.
        Bytes want = blurred;
        // The bottom buffer wraps want itself, so Overlay writes the expected image in place while
        // the source on top stays const.
        CRGImgBufExtern<uint8_t> bottom(W, H, ch, st, want.data());
        CRGImgBufExternConst<uint8_t> top(W, H, ch, st, src.data());
        uint32_t code = 0;
        // The opacity 0.4 equals 0.5 * 0.8, the second and third strengths of the call below. The
        // loop over modes follows the same product: 0.5 * 0.6 = 0.3.
        ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, bottom, top, 0, 0, 0.4, 0.0, 5, 0));
        ASSERT_TRUE(_rg6_GauzyImage(src.data(), W, H, ch, st, out.data(), st, 0.4, 0.5, 0.8, 3));
        EXPECT_EQ(out, keepAlpha(want));
        // Modes 0 and 1: the sharpened grey (through the ramp in mode 1) as a grey palette image.
        for (uint32_t mode : {0u, 1u}) {
            Bytes g(W * H), t(W * H);
            GreyUtil<uint8_t> grey;
            ASSERT_TRUE(grey.ImageToGrayScaleSingle(src.data(), W, H, ch, st, g.data(), W, 0));
            // The ramp has to run before sharpening. Applied afterwards it would also flatten the
            // overshoot that sharpening produces, and the bytes would differ.
            if (mode) for (uint8_t& v : g) v = GauzyRampEntry(v, 0.1);
            BoxFilterRecord sharpen{255.0};
            ASSERT_TRUE(SharpenImageImpl(sharpen, g.data(), W, H, t.data(), 1, W, W, 3, 0.1, 1));
            // Starts again from the plain blur, because the overlay writes into want. Without this
            // reset the layer would land on the lighten result or on that of the previous mode.
            want = blurred;
            CRGImgOverlay op;
            ASSERT_TRUE(Overlay8BitOnImageImpl(op, want.data(), W, H, ch, st, t.data(), W, H, W,
                                               tables::kGreyPalette.data(), 0, 0, 0.3, 0, 0));
            ASSERT_TRUE(_rg6_GauzyImage(src.data(), W, H, ch, st, out.data(), st, 0.4, 0.5, 0.6, mode));
            EXPECT_EQ(out, keepAlpha(want)) << mode;
        }
    }
    // Twelve bytes are exactly 2 x 2 pixels of 3 channels at stride 6. The name is checked
    // straight after its call, since LastLogNames looks at the latest entry only.
    Bytes img(12);
    EXPECT_FALSE(_rg6_GauzyImage(nullptr, 2, 2, 3, 6, img.data(), 6, 0.5, 0.5, 0.5, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_GauzyImage"));
    EXPECT_FALSE(_rg6_GauzyImage(img.data(), 2, 2, 2, 4, img.data(), 4, 0.5, 0.5, 0.5, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(PipelineEffects, ScribbleLinesOverTheFilteredCopy)
{
    const uint32_t W = 40, H = 30, st = W * 3;
    // A flat image has no edges: the output is just the pre-filtered image.
    const Bytes flat(st * H, 140);
    // The output starts at 1, a value posterizing cannot produce, so bytes that were never written
    // would show up in the comparison.
    Bytes out(st * H, 1), want = flat;
    uint32_t code = 0;
    ASSERT_TRUE(PosterizeImageImpl(code, want.data(), W, H, 3, st));
    ASSERT_TRUE(_rg6_Scribble(flat.data(), W, H, st, out.data(), st, 2, 1, 100));
    EXPECT_EQ(out, want);
    // Blur pre-filter, edges from the source, lines at 60 %.
    const Bytes src = Scene(W, H, 3, 9);
    Bytes g(W * H), e(W * H), c(st * H);
    GreyUtil<uint8_t> grey;
    // Edges come from the grey of the unfiltered source, not from the blurred copy in want, so the
    // two branches are independent until the overlay joins them.
    ASSERT_TRUE(grey.ImageToGrayScaleSingle(src.data(), W, H, 3, st, g.data(), W, 0));
    ASSERT_TRUE(CannyEdgeDetectorImpl(code, g.data(), W, H, W, e.data(), W, 0.1, 0.5, 0.9, 0));
    ASSERT_TRUE(Convert8BitToRGBImpl(code, e.data(), c.data(), W, H, W, st, 256, tables::kGreyPalette.data(), 0));
    // Makes sure the scene really yields line pixels. If the edge map held no zero, the comparison
    // below could pass without a single line being drawn.
    ASSERT_TRUE(std::count(e.begin(), e.end(), 0) > 0);
    want.assign(st * H, 0);
    CRGRecursiveGaussian blur;
    ASSERT_TRUE(blur.Blur(src.data(), W, H, 3, st, want.data(), st, 2.5, 2.5, 7));
    CRGImgOverlay op;
    // White is passed as the transparent colour, so only the non-white pixels of the expanded edge
    // map are blended onto the blurred copy, at 60 / 100 = 0.6.
    ASSERT_TRUE(OverlayRGBTransImpl(op, want.data(), W, H, st, c.data(), W, H, st, 0, 0, 0.6, 0xFFFFFF, 2, 0));
    ASSERT_TRUE(_rg6_Scribble(src.data(), W, H, st, out.data(), st, 0, 0, 60));
    EXPECT_EQ(out, want);
    // Pre-filter 4 is refused with code 5, and so is a null output with otherwise valid arguments.
    EXPECT_FALSE(_rg6_Scribble(src.data(), W, H, st, out.data(), st, 4, 0, 60));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_Scribble"));
    EXPECT_FALSE(_rg6_Scribble(src.data(), W, H, st, nullptr, st, 0, 0, 60));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(PipelineEffects, StippleNoiseAndWindows)
{
    double q;
    uint32_t k;
    // The level drives both results: q falls from 1.0 at 0 to 0.1 at 100, while the window k grows
    // through 3, 5 and 7. At 500 the window is still 7.
    StippleSettings(0, q, k);
    EXPECT_EQ(q, 1.0);
    EXPECT_EQ(k, 3u);
    StippleSettings(51, q, k);
    EXPECT_EQ(k, 5u);
    StippleSettings(100, q, k);
    // 0.1 has no exact binary form, so the comparison allows a few units in the last place, unlike
    // the exact test for 1.0 above.
    EXPECT_DOUBLE_EQ(q, 0.1);
    EXPECT_EQ(k, 7u);
    StippleSettings(500, q, k);
    EXPECT_EQ(k, 7u);

    const uint32_t W = 30, H = 20, st = W * 3;
    Bytes src = Scene(W, H, 3, 12);
    // Plants zeros so that the lift from 0 to 1 before filtering is really exercised. One zero in
    // a window would otherwise pull a geometric mean down to 0.
    src[0] = src[5] = 0;
    const CRGPerlinNoise noise;
    for (uint32_t options : {0u, 1u})
        for (uint32_t kind = 0; kind <= 4; ++kind) {
            // Two copies of one generator, one for the expected noise and one handed to
            // StippleImpl, so both sides start from the same state whatever generating does to it.
            CRGPerlinNoise a = noise, b = noise;
            Bytes N(W * H), work(st * H), want(st * H);
            StippleSettings(60, q, k);
            ASSERT_TRUE(GetPerlinNoiseSlice8BitImpl(a, N.data(), W, H, W, q, 0, 0, 0, 0, 0, 0));
            // Reads k and kind by reference, so StippleSettings must have run before the first
            // call. The default branch serves kind 4, the last one in the loop.
            auto filter = [&](const Bytes& in, Bytes& to) {
                CRGImgFilterT<uint8_t> f;
                CRGImgBufExternConst<uint8_t> x(W, H, 3, st, in.data());
                CRGImgBufExtern<uint8_t> y(W, H, 3, st, to.data());
                switch (kind) {
                case 0: return f.FilterArithmeticMean(x, y, k, 7);
                case 1: return f.FilterMinimum(x, y, k, 7);
                case 2: return f.FilterMaximum(x, y, k, 7);
                case 3: return f.FilterGeometricMean(x, y, k, 7);
                default: return f.FilterPowerMean(x, y, k, 1, 7);
                }
            };
            // The option bit swaps the order: clear filters first and then adds noise, set adds
            // noise first and then filters. Either way the filter's input holds no zero.
            if (!options) {
                for (size_t i = 0; i < work.size(); ++i) work[i] = src[i] ? src[i] : 1;
                Bytes f(st * H);
                ASSERT_TRUE(filter(work, f));
                // One noise byte serves all three channels of a pixel, hence i / 3, which works
                // because the rows have no padding. 128 is neutral: 200 with noise 100 gives 172,
                // and 250 with noise 200 gives 322, clamped to 255.
                for (size_t i = 0; i < f.size(); ++i) want[i] = uint8_t(std::clamp(f[i] + N[i / 3] - 128, 0, 255));
            } else {
                // The lower bound is 1 here, not 0, because this result feeds the filter. Source 0
                // with noise 128 becomes 1.
                for (size_t i = 0; i < work.size(); ++i) work[i] = uint8_t(std::clamp(src[i] + N[i / 3] - 128, 1, 255));
                ASSERT_TRUE(filter(work, want));
            }
            Bytes out(st * H);
            uint32_t code = 0;
            // Calls the inner function because it accepts a generator. The exported one takes
            // none, so below it is checked for success and error codes, not for its pixels.
            ASSERT_TRUE(StippleImpl(code, src.data(), W, H, 3, st, out.data(), st, 60, kind, options, &b));
            EXPECT_EQ(out, want) << options << " " << kind;
        }
    Bytes out(st * H);
    ASSERT_TRUE(_rg6_Stipple(src.data(), W, H, 3, st, out.data(), st, 30, 0, 0));
    EXPECT_FALSE(_rg6_Stipple(src.data(), W, H, 4, st, out.data(), st, 30, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Kind 5 is one past the last filter. A zero width, tried next, also gives code 5, whereas
    // _rg6_PosterizeImage answers 1 for it.
    EXPECT_FALSE(_rg6_Stipple(src.data(), W, H, 3, st, out.data(), st, 30, 5, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_Stipple(src.data(), 0, H, 3, st, out.data(), st, 30, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_Stipple"));
    // The second value is the number of calls let through: with 4, the fifth call cancels, so the
    // count ends at 5.
    Canceller c{0, 4};
    _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&c));
    EXPECT_FALSE(_rg6_Stipple(src.data(), W, H, 3, st, out.data(), st, 30, 0, 1));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    // The callback holds a pointer to the local c, so it must be removed before c goes out of
    // scope or later calls would use a dead object.
    _rg6_SetCallback(nullptr, 0);
    EXPECT_EQ(c.calls, 5);
}

TEST(PipelineEffects, WatercolourDirectionChainAndSteps)
{
    const uint32_t W = 36, H = 28, st = W * 3;
    const Bytes src = Scene(W, H, 3, 21);
    for (uint32_t options : {0u, 1u, 2u, 3u}) {
        Bytes g(W * H), a(W * H), c(st * H), want = src;
        GreyUtil<uint8_t> grey;
        ASSERT_TRUE(grey.ImageToGrayScaleSingle(src.data(), W, H, 3, st, g.data(), W, 0));
        CRGRecursiveGaussian blur;
        // The blur works on the single grey channel, and its 9.0 is the strength 0.3 * 30, the
        // same factor as in the gauzy effect.
        ASSERT_TRUE(blur.Blur(g.data(), W, H, 1, W, a.data(), W, 9.0, 9.0, 1));
        // Bit 0 stretches the blurred grey in place before it is expanded to RGB. Bit 1 is
        // independent of it, so the four option values cover every combination.
        if (options & 1) {
            TypedOp<uint8_t> op;
            ASSERT_TRUE(HistogramStretchImageT(op, a.data(), W, H, 1, W, 5.0, 5.0, 1, 1));
        }
        uint32_t code = 0;
        ASSERT_TRUE(Convert8BitToRGBImpl(code, a.data(), c.data(), W, H, W, st, 256, tables::kGreyPalette.data(), 0));
        // Bit 1 picks the direction per byte. Source 120 against tint 90 gives 90 when it is clear
        // and 120 when it is set.
        for (size_t i = 0; i < want.size(); ++i)
            want[i] = (options & 2) ? std::max(want[i], c[i]) : std::min(want[i], c[i]);
        Bytes out(st * H);
        ASSERT_TRUE(_rg6_WatercolorTintRGB(src.data(), W, H, st, out.data(), st, 0.3, options));
        EXPECT_EQ(out, want) << options;
        // Checks the direction without relying on the chain above: bit 1 may never darken a byte,
        // and its absence may never brighten one.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE((options & 2) ? out[i] >= src[i] : out[i] <= src[i]) << i;
    }
    Bytes out(st * H, 0);
    // A limit of 100 is never reached, so this run only counts the progress reports of a complete
    // pass with the stretch on.
    Canceller all{0, 100};
    _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&all));
    ASSERT_TRUE(_rg6_WatercolorTintRGB(src.data(), W, H, st, out.data(), st, 0.3, 1));
    EXPECT_EQ(all.calls, 6);
    Canceller c{0, 3};
    _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&c));
    // Clears what the successful run wrote. Only then does an all-zero buffer after the cancel
    // prove that the output was not touched.
    out.assign(st * H, 0);
    EXPECT_FALSE(_rg6_WatercolorTintRGB(src.data(), W, H, st, out.data(), st, 0.3, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    _rg6_SetCallback(nullptr, 0);
    EXPECT_EQ(out, Bytes(st * H, 0));  // cancelled after the palette step, before the copy
    EXPECT_FALSE(_rg6_WatercolorTintRGB(nullptr, W, H, st, out.data(), st, 0.3, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_WatercolorTintRGB"));
}

}  // namespace
