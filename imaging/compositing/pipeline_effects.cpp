// Artistic effects built as chains of the library's own engines: gauzy (blur with
// sharpened detail or a blend of the source), scribble (edge lines over a filtered
// copy), stipple (Perlin noise and a window filter) and watercolour tint (the
// blurred grey laid over the source by darken or lighten).
#include "compositing/pipeline_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "colour/colour_ops.h"
#include "colour/grey.h"
#include "colour/stretch.h"
#include "compositing/compositing_frame.h"
#include "compositing/compositing_ops.h"
#include "compositing/despeckle.h"
#include "compositing/overlay.h"
#include "compositing/point_effects.h"
#include "core/buffers.h"
#include "core/frame.h"
#include "core/rgerrors.h"
#include "core/static_tables.h"
#include "filters/box_blur.h"
#include "filters/canny.h"
#include "filters/gaussian.h"
#include "filters/window_filter.h"
#include "compositing/effect_buffers.h"
#include "rastergem_effects.h"

namespace Rastergem {

namespace {

// Sets the code and returns false together, so a failing path can't return without a reason.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

using effects_detail::Work;

bool RowsFitBytes(uint32_t width, uint32_t height, uint64_t bytesPerPixel, uint32_t stride)
{
    // A single row never steps by the stride, so any stride is accepted there. The product is
    // taken in 64 bits so that a large width can't wrap and pass.
    return height <= 1 || uint64_t(stride) >= uint64_t(width) * bytesPerPixel;
}

double Clamp01(double v) { return v >= 0 ? (v <= 1 ? v : 1) : 0; }  // NaN: 0

const RGBQuad* GreyPalette() { return tables::kGreyPalette.data(); }

// Source rows into the output rows (the output's stride may differ).
void CopyRows(const uint8_t* src, uint32_t srcStride, uint8_t* dst, uint32_t dstStride, uint64_t rowBytes,
              uint32_t height)
{
    // Copies rowBytes per row and leaves any padding at the end of the output rows alone.
    for (uint32_t y = 0; y < height; ++y)
        std::memmove(dst + uint64_t(y) * dstStride, src + uint64_t(y) * srcStride, size_t(rowBytes));
}

}  // namespace

// Entries up to 128 have exponent 0 and give 0; above that the value climbs towards 255. With
// detail 0, entry 129 gives 255 - 247.35, cut to 7, and entry 255 gives 249. More detail brings
// the base nearer to 1 and flattens the climb.
uint8_t GauzyRampEntry(uint32_t i, double detail)
{
    const double e = 0.97 + 0.03 * detail;
    return uint8_t(255 - 255 * std::pow(e, i > 128 ? double(i - 128) : 0.0));
}

// The blur goes into the output first and the other stages work on top of it. The source is read
// again afterwards for the grey copy or the blend and for the alpha, so it must not share memory
// with the output.
bool GauzyImageImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels,
                    uint32_t srcStride, uint8_t* out, uint32_t outStride, double blurAmount, double detailAmount,
                    double mixAmount, uint32_t mode)
{
    code = 0;
    // The grey copy and the palette overlay take 3 or 4 channels.
    if (!src || !out || (channels != 3 && channels != 4) || !RowsFitBytes(width, height, channels, srcStride) ||
        !RowsFitBytes(width, height, channels, outStride))
        return Fail(code, kRgBadParameter);
    // The amounts of 0 to 1 become a blur of up to 30, a sharpening of up to 0.2 and an opacity of
    // up to 0.5. Amounts of 0.5 give 15, 0.1 and 0.25.
    const double s = Clamp01(blurAmount) * 30, d = Clamp01(detailAmount) * 0.2, o = Clamp01(mixAmount) * 0.5;
    OperationScope quiet;
    CRGRecursiveGaussian blur;
    // The fallback code makes sure that a failed blur doesn't return with code 0, which callers
    // read as success.
    if (!blur.Blur(src, width, height, channels, srcStride, out, outStride, s, s, 7))
        return Fail(code, blur.error ? blur.error : kRgOperationFailed);
    // Modes 0 and 1 lay sharpened grey over the blur, mode 1 after sending the grey through the
    // ramp. Modes 2 to 4 lay the source itself over it. Any other mode leaves the plain blur.
    if (mode == 0 || mode == 1) {
        std::vector<uint8_t> g, t;
        if (!Work(g, uint64_t(width) * height) || !Work(t, uint64_t(width) * height)) return Fail(code, kRgOutOfMemory);
        GreyUtil<uint8_t> grey;
        // The working planes have no padding, so width serves as their stride from here on.
        grey.ImageToGrayScaleSingle(src, width, height, channels, srcStride, g.data(), width, 0);
        if (mode == 1)
            for (uint8_t& v : g) v = GauzyRampEntry(v, d);
        BoxFilterRecord sharpen{255.0};
        SharpenImageImpl(sharpen, g.data(), width, height, t.data(), 1, width, width, 3, d, 1);
        CRGImgOverlay op;
        // The grey bytes serve as indices into the grey palette. Flags of 0 select the exact
        // tables and no transparent index, so each pixel is mixed at opacity o.
        Overlay8BitOnImageImpl(op, out, width, height, channels, outStride, t.data(), width, height, width,
                               GreyPalette(), 0, 0, o, 0, 0);
        code = op.code;
    } else if (mode >= 2 && mode <= 4) {
        // Maps modes 2, 3 and 4 to the overlay engine's own modes 0, 5 and 6.
        static const uint32_t kModes[3] = {0, 5, 6};
        CRGImgBufExtern<uint8_t> bottom(width, height, channels, outStride, out);
        CRGImgBufExternConst<uint8_t> top(width, height, channels, srcStride, src);
        uint32_t ignored = 0;
        CRGImgOverlayT<uint8_t>::Overlay(ignored, bottom, top, 0, 0, o, 0.0, kModes[mode - 2], 0);
    }
    // Done last, so the output carries the source's alpha whatever the blur and overlay stages
    // wrote there.
    if (channels == 4)
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* a = src + uint64_t(y) * srcStride + 3;
            uint8_t* b = out + uint64_t(y) * outStride + 3;
            for (uint32_t x = 0; x < width; ++x) b[4 * size_t(x)] = a[4 * size_t(x)];
        }
    return code == 0;
}

// order decides what the lines are drawn from. At 0 the edges come from the untouched source and
// the filter runs afterwards; otherwise the filter runs first and the edges come from its result.
// In both cases the lines are laid over the filtered copy at the end.
bool ScribbleImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                  uint8_t* out, uint32_t outStride, uint32_t preFilter, uint32_t order, uint32_t lineOpacity)
{
    code = 0;
    // Pre-filters above 3 would leave the output as the caller gave it under the lines.
    if (!src || !out || preFilter > 3 || !RowsFitBytes(width, height, 3, srcStride) ||
        !RowsFitBytes(width, height, 3, outStride))
        return Fail(code, kRgBadParameter);
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> g, e, c;
    // All working memory is taken before the output is touched, so a lack of it leaves the output
    // as it was.
    if (!Work(g, n) || !Work(e, n) || !Work(c, n * 3)) return Fail(code, kRgOutOfMemory);
    OperationScope quiet;
    // Fills the output with the filtered copy. It is called once per run, before or after the edge
    // search depending on order. Only the posterize case can return false, and it has code at hand
    // to set the reason.
    auto prefilter = [&]() -> bool {
        switch (preFilter) {
        case 0: {
            CRGRecursiveGaussian blur;
            blur.Blur(src, width, height, 3, srcStride, out, outStride, 2.5, 2.5, 7);
            return true;
        }
        case 1: {
            CRGImgFilterT<uint8_t> filter;
            CRGImgBufExternConst<uint8_t> in(width, height, 3, srcStride, src);
            CRGImgBufExtern<uint8_t> to(width, height, 3, outStride, out);
            filter.FilterMidpoint(in, to, 5, 7);
            return true;
        }
        case 2:
            // Posterize and despeckle work in place, so the source is first copied into the
            // output.
            CopyRows(src, srcStride, out, outStride, uint64_t(width) * 3, height);
            return PosterizeImageImpl(code, out, width, height, 3, outStride);
        default: {
            CopyRows(src, srcStride, out, outStride, uint64_t(width) * 3, height);
            CRGDespeckle engine;
            // Two passes when the edges will be taken from the despeckled image, one when they
            // come from the source.
            for (int pass = 0; pass < (order ? 2 : 1); ++pass) DespeckleImageImpl(engine, out, width, height, 3, outStride, 7);
            return true;
        }
        }
    };
    if (order && !prefilter()) return false;
    GreyUtil<uint8_t> grey;
    const bool fromOutput = order != 0;
    // The stride has to change along with the image, as the source and output may be padded
    // differently.
    grey.ImageToGrayScaleSingle(fromOutput ? out : src, width, height, 3, fromOutput ? outStride : srcStride,
                                g.data(), width, 0);
    uint32_t ignored = 0;
    CannyEdgeDetectorImpl(ignored, g.data(), width, height, width, e.data(), width, 0.1, 0.5, 0.9, 0);
    // The edge plane becomes a 3-channel image because the keyed overlay takes no single-channel
    // top.
    Convert8BitToRGBImpl(ignored, e.data(), c.data(), width, height, width, width * 3, 256, GreyPalette(), 0);
    if (!order && !prefilter()) return false;
    CRGImgOverlay op;
    // White is the key, so white pixels of the edge image let the filtered copy through. The
    // tolerance of 2 is a squared distance: grey 254 lies at 3 and is still drawn. A lineOpacity
    // of 40 gives 0.4, and anything above 100 counts as 100.
    OverlayRGBTransImpl(op, out, width, height, outStride, c.data(), width, height, width * 3, 0, 0,
                        std::min<uint32_t>(lineOpacity, 100) / 100.0, 0xFFFFFF, 2, 0);
    return true;
}

void StippleSettings(uint32_t density, double& scale, uint32_t& window)
{
    const uint32_t p = std::min<uint32_t>(density, 100);
    // The scale is the noise step per pixel: density 0 gives 1, 50 gives 0.55 and 100 gives 0.1,
    // where a noise cell spans ten pixels. Higher density thus means broader noise.
    scale = 1 - 0.9 * p / 100;
    // The window grows with density as well: 3 up to 50, 5 up to 80, then 7.
    window = p <= 50 ? 3 : p <= 80 ? 5 : 7;
}

// Adds noise and a window filter in an order set by bit 1 of options. A caller may pass its own
// noise source, which it keeps owning; with null, a classic one is made for this call and dropped
// once the noise plane is filled.
bool StippleImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels,
                 uint32_t srcStride, uint8_t* out, uint32_t outStride, uint32_t density, uint32_t filterKind,
                 uint32_t options, CRGPerlinBase* noiseSource)
{
    code = 0;
    // Filters above 4 would leave the working image unfilled.
    if (!src || !out || width == 0 || height == 0 || channels != 3 || filterKind > 4 ||
        !RowsFitBytes(width, height, 3, srcStride) || !RowsFitBytes(width, height, 3, outStride))
        return Fail(code, kRgBadParameter);
    double q;
    uint32_t k;
    StippleSettings(density, q, k);
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> N, work;
    if (!Work(N, n) || !Work(work, n * 3)) return Fail(code, kRgOutOfMemory);
    const uint32_t ws = width * 3;
    // Runs the chosen filter with window k on a 3-channel image and returns the filter's error, 0
    // for success. Both branches below call it, with different inputs and targets.
    auto filter = [&](const uint8_t* in, uint32_t inStride, uint8_t* to, uint32_t toStride) -> uint32_t {
        OperationScope quiet;
        CRGImgFilterT<uint8_t> f;
        CRGImgBufExternConst<uint8_t> a(width, height, 3, inStride, in);
        CRGImgBufExtern<uint8_t> b(width, height, 3, toStride, to);
        switch (filterKind) {
        case 0: f.FilterArithmeticMean(a, b, k, 7); break;
        case 1: f.FilterMinimum(a, b, k, 7); break;
        case 2: f.FilterMaximum(a, b, k, 7); break;
        case 3: f.FilterGeometricMean(a, b, k, 7); break;
        default: f.FilterPowerMean(a, b, k, 1, 7); break;
        }
        return f.error;
    };
    {
        OperationScope quiet;
        std::unique_ptr<CRGPerlinNoise> own;
        CRGPerlinBase* noise = noiseSource;
        if (!noise) {
            own.reset(new (std::nothrow) CRGPerlinNoise);
            if (!own) return Fail(code, kRgOutOfMemory);
            noise = own.get();
        }
        // An unrotated slice at z = 0 that starts at the origin. At density 0 the step is 1, so
        // all samples fall on lattice points, where both noises are 0, and the plane is a flat
        // 127.
        if (!GetPerlinNoiseSlice8BitImpl(*noise, N.data(), width, height, width, q, 0, 0, 0, 0, 0, 0))
            return Fail(code, noise->error ? noise->error : kRgOperationFailed);
    }
    // Bit 1 clear: filter first, then add noise, which stays crisp. Bit 1 set: add noise first, so
    // that the filter works on it too.
    if (!(options & 1)) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* s = src + uint64_t(y) * srcStride;
            uint8_t* w = work.data() + uint64_t(y) * ws;
            // Zeros become 1, because a single 0 in a window would pull its geometric mean down to
            // 0.
            for (uint32_t i = 0; i < ws; ++i) w[i] = s[i] ? s[i] : 1;
        }
        std::vector<uint8_t> f;
        if (!Work(f, n * 3)) return Fail(code, kRgOutOfMemory);
        // The filter writes to a buffer of its own, since the noise still has to be added before
        // the result goes out.
        if (const uint32_t c = filter(work.data(), ws, f.data(), ws)) return Fail(code, c);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* s = f.data() + uint64_t(y) * ws;
            const uint8_t* nz = N.data() + uint64_t(y) * width;
            uint8_t* d = out + uint64_t(y) * outStride;
            // i / 3 gives all three channels of a pixel the same noise, so brightness shifts by
            // one amount. 128 is neutral: a byte of 250 with noise 200 makes 322 and is held at
            // 255, while noise 127 lowers a byte by 1.
            for (uint32_t i = 0; i < ws; ++i) d[i] = uint8_t(std::clamp(int(s[i]) + nz[i / 3] - 128, 0, 255));
            if (!ReportProgress(code, y, height)) return false;
        }
    } else {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* s = src + uint64_t(y) * srcStride;
            const uint8_t* nz = N.data() + uint64_t(y) * width;
            uint8_t* w = work.data() + uint64_t(y) * ws;
            // The lower limit is 1 and not 0 for the same reason as in the other branch: this is
            // the filter's input.
            for (uint32_t i = 0; i < ws; ++i) w[i] = uint8_t(std::clamp(int(s[i]) + nz[i / 3] - 128, 1, 255));
            if (!ReportProgress(code, y, height)) return false;
        }
        // Here the filter comes last and writes straight into the output with the caller's stride.
        if (const uint32_t c = filter(work.data(), ws, out, outStride)) return Fail(code, c);
    }
    return true;
}

// Builds a tint plane from the source's grey (blurred, optionally stretched, widened to three
// channels) and lays it over a copy of the source in the output. Six stages each report progress,
// and a false report ends the run between two stages.
bool WatercolorTintRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                           uint8_t* out, uint32_t outStride, double softness, uint32_t options)
{
    code = 0;
    if (!src || !out || !RowsFitBytes(width, height, 3, srcStride) || !RowsFitBytes(width, height, 3, outStride))
        return Fail(code, kRgBadParameter);
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> g, a, c;
    if (!Work(g, n) || !Work(a, n) || !Work(c, n * 3)) return Fail(code, kRgOutOfMemory);
    const double sigma = Clamp01(softness) * 30;
    uint32_t step = 0;
    // The step counts up with each report, from 0 to 5 out of 6. The stretch stage reports even
    // when it is switched off, so the count is the same for all options.
    auto stepDone = [&]() { return ReportProgress(code, step++, 6); };
    uint32_t ignored = 0;
    {
        OperationScope quiet;
        GreyUtil<uint8_t> grey;
        grey.ImageToGrayScaleSingle(src, width, height, 3, srcStride, g.data(), width, 0);
    }
    if (!stepDone()) return false;
    {
        OperationScope quiet;
        CRGRecursiveGaussian blur;
        // A failed blur is not an error here: the unblurred grey takes its place and the effect
        // goes on.
        if (!blur.Blur(g.data(), width, height, 1, width, a.data(), width, sigma, sigma, 1)) a = g;
    }
    if (!stepDone()) return false;
    // Works in place on the blurred plane, before it is widened to three channels.
    if (options & 1) {
        OperationScope quiet;
        TypedOp<uint8_t> op;
        HistogramStretchImageT(op, a.data(), width, height, 1, width, 5.0, 5.0, 1, 1);
    }
    if (!stepDone()) return false;
    {
        OperationScope quiet;
        Convert8BitToRGBImpl(ignored, a.data(), c.data(), width, height, width, width * 3, 256, GreyPalette(), 0);
    }
    if (!stepDone()) return false;
    CRGImgBufExtern<uint8_t> bottom(width, height, 3, outStride, out);
    {
        OperationScope quiet;
        CRGImgBufExternConst<uint8_t> top(width, height, 3, srcStride, src);
        // Puts the source into the output at full opacity as the base. It must come before the
        // tint, which mixes with what the output holds.
        CRGImgOverlayT<uint8_t>::Overlay(ignored, bottom, top, 0, 0, 1.0, 0.0, 0, 0);
    }
    if (!stepDone()) return false;
    {
        OperationScope quiet;
        CRGImgBufExternConst<uint8_t> top(width, height, 3, width * 3, c.data());
        // Bit 2 of options picks overlay mode 5, otherwise 6, the same two modes that
        // GauzyImageImpl uses for its modes 3 and 4.
        CRGImgOverlayT<uint8_t>::Overlay(ignored, bottom, top, 0, 0, 1.0, 0.0, (options & 2) ? 5 : 6, 0);
    }
    // A false from the last report makes the run return false although the output is already
    // complete.
    return stepDone();
}

}  // namespace Rastergem

using namespace Rastergem;

// The implementation's bool is dropped; the outcome travels in f.code, so each failing path has to
// set it.
RG_EXPORT RGBOOL RG_CALL _rg6_GauzyImage(const uint8_t* source, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t sourceStride, uint8_t* output, uint32_t outputStride,
                                         double blurAmount, double detailAmount, double mixAmount, uint32_t mode)
{
    return RunExportBool("rg6_GauzyImage", [&](Frame& f) {
        GauzyImageImpl(f.code, source, width, height, channels, sourceStride, output, outputStride, blurAmount,
                       detailAmount, mixAmount, mode);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Scribble(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                                       uint8_t* output, uint32_t outputStride, uint32_t preFilter, uint32_t order,
                                       uint32_t lineOpacity)
{
    return RunExportBool("rg6_Scribble", [&](Frame& f) {
        ScribbleImpl(f.code, source, width, height, sourceStride, output, outputStride, preFilter, order, lineOpacity);
    });
}

// Passes no noise source, so each call makes a classic one with freshly drawn tables.
RG_EXPORT RGBOOL RG_CALL _rg6_Stipple(const uint8_t* source, uint32_t width, uint32_t height, uint32_t channels,
                                      uint32_t sourceStride, uint8_t* output, uint32_t outputStride, uint32_t density,
                                      uint32_t filter, uint32_t options)
{
    return RunExportBool("rg6_Stipple", [&](Frame& f) {
        StippleImpl(f.code, source, width, height, channels, sourceStride, output, outputStride, density, filter,
                    options, nullptr);
    });
}

// softness is clamped to 0..1 further in, so values outside are accepted and behave like the
// nearest end.
RG_EXPORT RGBOOL RG_CALL _rg6_WatercolorTintRGB(const uint8_t* source, uint32_t width, uint32_t height,
                                                uint32_t sourceStride, uint8_t* output, uint32_t outputStride,
                                                double softness, uint32_t options)
{
    return RunExportBool("rg6_WatercolorTintRGB", [&](Frame& f) {
        WatercolorTintRGBImpl(f.code, source, width, height, sourceStride, output, outputStride, softness, options);
    });
}
