// Layer effects on 8-bit images: drop shadow on a new canvas, bump-map emboss,
// inner and outer glow by the alpha channel, shaded and solid bevels. Built from
// the recursive Gaussian, the overlay engine, the alpha blends and the fills.
#include "compositing/layer_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "colour/buffer_logic.h"
#include "colour/lut.h"
#include "compositing/compositing_frame.h"
#include "compositing/compositing_ops.h"
#include "compositing/overlay.h"
#include "core/buffers.h"
#include "core/fill_rect.h"
#include "core/frame.h"
#include "core/imgutil.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "filters/gaussian.h"
#include "rastergem_effects.h"

namespace Rastergem {

namespace {

// Stores the error code and returns false, so that a refusal is a single return statement in the
// methods below.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// Sizes v to n zeroed bytes and turns a failed allocation into false. The bound is tested before
// the cast to size_t, which would drop high bits where size_t has 32 bits.
bool Planes(std::vector<uint8_t>& v, uint64_t n)
{
    if (n > uint64_t(SIZE_MAX / 2)) return false;
    try {
        v.assign(size_t(n), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A single row is never stepped over by its stride, so with height 0 or 1 any stride is accepted.
// The product is formed in 64 bits and cannot wrap.
bool RowsFitBytes(uint32_t width, uint32_t height, uint64_t bytesPerPixel, uint32_t stride)
{
    return height <= 1 || uint64_t(stride) >= uint64_t(width) * bytesPerPixel;
}

// A rectangle at (x, y) clipped to the canvas, filled through the fill engine.
bool FillClipped(uint32_t& code, uint8_t* canvas, uint32_t cw, uint32_t ch, uint32_t stride, int64_t x, int64_t y,
                 int64_t w, int64_t h, uint32_t colour, uint32_t channels)
{
    // The corners are worked out in 64 bits, so x + w cannot wrap for canvas-sized values. With x
    // = -5 and w = 20 the filled columns are 0 to 14.
    const int64_t l = std::max<int64_t>(0, x), t = std::max<int64_t>(0, y);
    const int64_t r = std::min<int64_t>(cw, x + w), b = std::min<int64_t>(ch, y + h);
    // A rectangle wholly off the canvas counts as done, but a channel count other than 3 or 4 is
    // still refused even though nothing would be painted.
    if (l >= r || t >= b) return channels == 3 || channels == 4 ? true : Fail(code, kRgBadParameter);
    return FillSolidRectRGBImpl(code, canvas, cw, ch, stride, uint32_t(l), uint32_t(t), uint32_t(r - l),
                                uint32_t(b - t), colour, channels, 0);
}

}  // namespace

// Places image and shadow on a canvas with room for the blur on each side. Angle 0 moves the
// shadow towards row 0, and 90 towards higher x. With distance 10, softness 50 and angle 45, dx
// and dy are 7, sigma is 3 and the kernel 17; the image then lies at (8, 15), the shadow at (15,
// 8), and the canvas is 24 larger than the image in both directions.
DropShadowGeometry DropShadowLayout(uint32_t width, uint32_t height, int32_t distance, int32_t softness,
                                    int32_t angle)
{
    DropShadowGeometry g;
    const double a = std::acos(-1.0) * angle / 180.0;
    // Truncation towards zero also removes the tiny remainders that sin and cos leave at multiples
    // of 90 degrees, so a straight shadow has no sideways offset.
    g.dx = int64_t(std::trunc(std::sin(a) * distance));
    g.dy = int64_t(std::trunc(std::cos(a) * distance));
    g.sigma = softness / 100.0 * 4 + 1;
    // The kernel is odd: ceil(2.5 sigma) pixels on either side of a centre. Softness 0 gives sigma
    // 1 and 7 pixels.
    const double k = std::ceil(g.sigma * 2.5) * 2 + 1;
    // A kernel of no pixels (softness far below 0) or wider than any canvas has no layout.
    if (!(k >= 1 && k < 4.0e9)) return g;
    g.kernel = int64_t(k);
    // The kernel is 2h + 1, so the margin is h before the first pixel of image and shadow and h +
    // 1 after the last.
    const int64_t h = g.kernel / 2;
    g.canvasWidth = int64_t(width) + std::llabs(g.dx) + g.kernel;
    g.canvasHeight = int64_t(height) + std::llabs(g.dy) + g.kernel;
    // Each quarter turn has its own signs of dx and dy. For a distance of 0 or more and an angle
    // from 0 to 360, the terms are chosen so that the nearer of image and shadow starts at h on
    // each axis and the other at h plus the offset's size. No position is then negative.
    if (angle <= 90) {
        g.imageX = h, g.imageY = h + g.dy, g.shadowX = h + g.dx, g.shadowY = h;
    } else if (angle <= 180) {
        g.imageX = h, g.imageY = h, g.shadowX = h + g.dx, g.shadowY = h - g.dy;
    } else if (angle <= 270) {
        g.imageX = h - g.dx, g.imageY = h, g.shadowX = h, g.shadowY = h - g.dy;
    } else if (angle <= 360) {
        g.imageX = h - g.dx, g.imageY = h + g.dy, g.shadowX = h, g.shadowY = h;
    }
    g.valid = true;
    return g;
}

// Builds the shadow on a new canvas and lays the image over it. Without flag 0x1 the shadow is a
// blurred solid rectangle of the image's size; with it, the shadow takes its shape from the
// image's alpha. The canvas passes to the caller only when every step has succeeded; until then
// this method owns it.
bool DropShadowImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                    uint32_t stride, void** outCanvas, uint32_t* outWidth, uint32_t* outHeight, int32_t distance,
                    int32_t softness, uint32_t background, uint32_t shadow, int32_t angle, int32_t* imagePos,
                    int32_t* shadowPos, uint32_t flags)
{
    code = 0;
    // The outputs are cleared first, so that no refusal leaves a stale handle behind.
    if (outCanvas) *outCanvas = nullptr;
    if (outWidth) *outWidth = 0;
    if (outHeight) *outHeight = 0;
    if (imagePos) imagePos[0] = imagePos[1] = 0;
    if (shadowPos) shadowPos[0] = shadowPos[1] = 0;
    if (!image || !outCanvas || !outWidth || !outHeight || channels < 1 || channels > 4 ||
        ((flags & 1) && channels != 4) || !RowsFitBytes(width, height, channels, stride))
        return Fail(code, kRgBadParameter);
    OperationScope quiet;  // the steps report nothing
    const DropShadowGeometry g = DropShadowLayout(width, height, distance, softness, angle);
    if (!g.valid) return Fail(code, kRgBadParameter);
    const uint64_t rowBytes = uint64_t(g.canvasWidth) * channels;
    // The order matters: once the width, height and row size are known to fit 32 bits, the product
    // of the last test cannot wrap in 64 bits.
    if (g.canvasWidth > 0xFFFFFFFFll || g.canvasHeight > 0xFFFFFFFFll || rowBytes > 0xFFFFFFFFull ||
        rowBytes * uint64_t(g.canvasHeight) >= plat::kGlobalBlockLimit)
        return Fail(code, kRgOutOfMemory);
    // Canvas rows are packed: the stride is exactly the row's bytes, with no padding.
    const uint32_t cw = uint32_t(g.canvasWidth), ch = uint32_t(g.canvasHeight), cs = uint32_t(rowBytes);
    uint8_t* canvas = static_cast<uint8_t*>(plat::GlobalAllocZeroed(rowBytes * ch));
    if (!canvas) return Fail(code, kRgOutOfMemory);
    // From here on a refusal must leave through this lambda, or the canvas would leak. A step that
    // fails with code 0 is reported as kRgOperationFailed, so a false result always carries an
    // error.
    auto failed = [&](uint32_t c) {
        plat::GlobalFreeBlock(canvas);
        code = c ? c : kRgOperationFailed;
        return false;
    };
    const int32_t ix = int32_t(g.imageX), iy = int32_t(g.imageY);
    CRGImgBufExtern<uint8_t> result(cw, ch, channels, cs, canvas);
    CRGImgBufExternConst<uint8_t> top(width, height, channels, stride, image);
    if (!(flags & 1)) {
        // The shadow is painted in a scratch buffer of the canvas's size, because the blur reads
        // one buffer and writes another; its output lands directly in the canvas.
        std::vector<uint8_t> scratch;
        if (!Planes(scratch, rowBytes * ch)) return failed(kRgOutOfMemory);
        uint32_t c = 0;
        // The background must come first, as the shadow rectangle is painted over it and the blur
        // then mixes the two along the edge.
        if (!FillClipped(c, scratch.data(), cw, ch, cs, 0, 0, cw, ch, background, channels) ||
            !FillClipped(c, scratch.data(), cw, ch, cs, g.shadowX, g.shadowY, width, height, shadow, channels))
            return failed(c);
        CRGRecursiveGaussian blur;
        if (!blur.Blur(scratch.data(), cw, ch, channels, cs, canvas, cs, g.sigma, g.sigma, 15))
            return failed(blur.error);
        // The image goes on after the blur and so stays sharp.
        if (!CRGImgOverlayT<uint8_t>::Overlay(c, result, top, ix, iy, 1.0, 0.0, 0, 0)) return failed(c);
    } else {
        // alpha has the image's size; plane and blurred have the canvas's size.
        std::vector<uint8_t> alpha, plane, blurred;
        if (!Planes(alpha, uint64_t(width) * height) || !Planes(plane, uint64_t(cw) * ch) ||
            !Planes(blurred, uint64_t(cw) * ch))
            return failed(kRgOutOfMemory);
        CRGImgUtilT<uint8_t> util;
        // The null colour output asks for the alpha plane alone.
        if (!util.SplitRGBAToRGBPlusA(image, width, height, stride, nullptr, 0, alpha.data(), width))
            return failed(util.code);
        CRGImgBufExtern<uint8_t> planeView(cw, ch, 1, cw, plane.data());
        CRGImgBufExternConst<uint8_t> alphaView(width, height, 1, width, alpha.data());
        uint32_t c = 0;
        // The alpha is set at the shadow's position in a plane of zeros, so the blur can spread it
        // into the margin without being cut off at the image's edge.
        if (!CRGImgOverlayT<uint8_t>::Overlay(c, planeView, alphaView, int32_t(g.shadowX), int32_t(g.shadowY), 1.0,
                                              0.0, 0, 0))
            return failed(c);
        CRGRecursiveGaussian blur;
        if (!blur.Blur(plane.data(), cw, ch, 1, cw, blurred.data(), cw, g.sigma, g.sigma, 1))
            return failed(blur.error);
        // With flag 0x2 the shadow colour is blended onto the zeroed canvas through the blurred
        // mask. Otherwise only the alpha byte is written: the colour bytes stay 0, which makes the
        // shadow black, and the shadow argument has no effect. The background argument is not used
        // on either path.
        if (flags & 2) {
            CRGImgOverlay op;
            if (!AlphaBlendColorImpl(op, canvas, cw, ch, 4, cs, blurred.data(), cw, ch, cw, shadow, 0, 0, 0x10))
                return failed(op.code);
        } else {
            for (uint32_t y = 0; y < ch; ++y) {
                uint8_t* d = canvas + uint64_t(y) * cs;
                const uint8_t* m = blurred.data() + uint64_t(y) * cw;
                for (uint32_t x = 0; x < cw; ++x) d[4 * size_t(x) + 3] = m[x];
            }
        }
        CRGImgOverlay op;
        if (!AlphaBlendRGBAImpl(op, result, top, ix, iy, 1.0, 4, 0)) return failed(op.code);
    }
    *outCanvas = canvas;
    *outWidth = cw;
    *outHeight = ch;
    // Both positions are optional and are filled on success only; after a refusal they hold the
    // zeros set at the top.
    if (imagePos) imagePos[0] = ix, imagePos[1] = iy;
    if (shadowPos) shadowPos[0] = int32_t(g.shadowX), shadowPos[1] = int32_t(g.shadowY);
    return true;
}

// Treats the bump map as a height field: the brightness slope around each pixel gives a surface
// normal, and its dot product with the light direction gives the shade. The shade is written as
// grey, or multiplied into the texture if there is one.
bool EmbossRGBImpl(uint32_t& code, const uint8_t* bump, uint32_t width, uint32_t height, uint32_t bumpStride,
                   double azimuth, double elevation, uint32_t filterWidth, const uint8_t* texture,
                   uint32_t textureStride, uint8_t* out, uint32_t outStride, const uint8_t* mask, uint32_t maskStride,
                   uint32_t flags)
{
    code = 0;
    // A filterWidth of 0 has to be refused here because Nz is a division by it.
    if (!bump || !out || filterWidth == 0 || width < 4 || height < 4 || !RowsFitBytes(width, height, 1, bumpStride) ||
        !RowsFitBytes(width, height, 3, outStride) || (texture && !RowsFitBytes(width, height, 3, textureStride)) ||
        (mask && !RowsFitBytes(width, height, 1, maskStride)))
        return Fail(code, kRgBadParameter);
    // NaN or huge angles give no light direction: no shade either.
    auto light = [](double v) { return std::isfinite(v) ? int32_t(std::trunc(v * 255.9)) : 0; };
    // The light direction is held in whole numbers up to 255. An elevation of 30 degrees gives Lz
    // = trunc(0.5 x 255.9) = 127.
    const int32_t Lx = light(std::cos(azimuth) * std::cos(elevation));
    const int32_t Ly = light(std::sin(azimuth) * std::cos(elevation));
    const int32_t Lz = light(std::sin(elevation));
    // The normal's height is the same for every pixel. A larger filterWidth makes it smaller, so
    // slopes tilt the normal more and the relief looks stronger; above 1530 it is 0.
    const int64_t Nz = 1530 / filterWidth, Nz2 = Nz * Nz, NzLz = Nz * Lz;
    const uint8_t background = uint8_t(Lz);
    const bool whole = flags & 2;
    const int64_t W = width, H = height;
    const int64_t x0 = whole ? 0 : 1, x1 = whole ? W : W - 1, y0 = whole ? 0 : 1, y1 = whole ? H : H - 1;
    // Coordinates beyond the border are clamped to the nearest edge pixel, which is what lets flag
    // 0x2 shade the outer ring.
    auto at = [&](int64_t x, int64_t y) -> int32_t {
        x = std::min(std::max<int64_t>(x, 0), W - 1);
        y = std::min(std::max<int64_t>(y, 0), H - 1);
        return bump[uint64_t(y) * bumpStride + uint64_t(x)];
    };
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* o = out + uint64_t(y) * outStride;
        const uint8_t* t = texture ? texture + uint64_t(y) * textureStride : nullptr;
        const uint8_t* m = mask ? mask + uint64_t(y) * maskStride : nullptr;
        for (int64_t x = x0; x < x1; ++x) {
            const int32_t a0 = at(x - 1, y - 1), a1 = at(x, y - 1), a2 = at(x + 1, y - 1);
            const int32_t b0 = at(x - 1, y), b2 = at(x + 1, y);
            const int32_t c0 = at(x - 1, y + 1), c1 = at(x, y + 1), c2 = at(x + 1, y + 1);
            // Nx is positive where the left column is brighter than the right one, Ny where the
            // row below is brighter than the row above. Each lies between -765 and 765.
            const int64_t Nx = a0 + b0 + c0 - a2 - b2 - c2, Ny = c0 + c1 + c2 - a0 - a1 - a2;
            uint32_t shade;
            // On level ground the formula below would reduce to Lz, so the root is skipped. This
            // also avoids dividing by zero when Nz is 0.
            if (Nx == 0 && Ny == 0) {
                shade = background;
            } else {
                const int64_t NdotL = Nx * Lx + Ny * Ly + NzLz;
                // With filterWidth 3 (Nz = 510), azimuth 0 and elevation 45 degrees, Lx and Lz are
                // 180. A left column of 100 and a right one of 50 give Nx = 150, NdotL = 118800
                // and length 531.6, so the shade is 223 against 180 on level ground. Slopes facing
                // away from the light are cut to 0. Neither the light vector nor the unit normal
                // can push the shade past 255.
                shade = NdotL < 0 ? 0 : uint32_t(double(NdotL) / std::sqrt(double(Nx * Nx + Ny * Ny + Nz2)));
            }
            uint8_t* d = o + x * 3;
            // Without a texture the mask is not consulted.
            if (!t) {
                d[0] = d[1] = d[2] = uint8_t(shade);
            } else if (m && m[x] == 0) {
                std::memcpy(d, t + x * 3, 3);
            } else {
                for (int k = 0; k < 3; ++k) {
                    const uint32_t p = t[x * 3 + k] * shade;
                    // Shift 7 doubles the result, so shade 128 leaves the texture unchanged and
                    // brighter shades need the cap: 200 x 180 gives 281, stored as 255. Shift 8
                    // gives 140 for the same pixel and cannot exceed a byte.
                    d[k] = (flags & 1) ? uint8_t(std::min<uint32_t>(p >> 7, 255)) : uint8_t(p >> 8);
                }
            }
        }
        // A false return ends the work early, with the rows done so far already in out.
        if (!ReportProgress(code, uint32_t(y), height)) return false;
    }
    return true;
}

// The exponent below 1 lifts the middle of the curve: at opacity 1, entry 128 becomes 174, while 0
// stays 0 and 255 stays 255. An opacity of at most 1 keeps every entry within a byte.
void BuildDefaultGlowCurve(uint8_t* curve, double opacity)
{
    for (int i = 0; i < 256; ++i)
        curve[i] = uint8_t(std::pow(i * 0.00390625, 0.5555555555555556) * 256 * opacity);
}

// Inverts the alpha and blurs it, so that the glow is strongest beside transparent pixels and
// fades towards the inside of the shape. The colour bytes are then mixed towards the glow colour;
// the alpha bytes are left as they are.
bool InnerGlowRGBAImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                       uint32_t size, double opacity, uint32_t colour, const uint8_t* curve)
{
    code = 0;
    if (!image || !RowsFitBytes(width, height, 4, stride)) return Fail(code, kRgBadParameter);
    const double o = ClampOpacity(opacity);
    uint8_t p[256];
    // Opacity is applied through this table in the final mix, which is why the default curve below
    // is built with opacity 1.0.
    for (int i = 0; i < 256; ++i) p[i] = uint8_t(i * o);
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> alpha, glow;
    if (!Planes(alpha, n) || !Planes(glow, n)) return Fail(code, kRgOutOfMemory);
    if (n == 0) return true;
    CRGImgUtilT<uint8_t> util;
    if (!util.SplitRGBAToRGBPlusA(image, width, height, stride, nullptr, 0, alpha.data(), width))
        return Fail(code, util.code);
    if (!InvertBufferImpl(code, alpha.data(), uint32_t(std::min<uint64_t>(n, 0xFFFFFFFFu)))) return false;
    CRGRecursiveGaussian blur;
    // Sigma is size / 2.5, so size 10 blurs with sigma 4.
    if (!blur.Blur(alpha.data(), width, height, 1, width, glow.data(), width, size / 2.5, size / 2.5, 1025))
        return Fail(code, blur.error ? blur.error : kRgOperationFailed);
    uint8_t table[256];
    if (curve) std::memcpy(table, curve, 256);
    else BuildDefaultGlowCurve(table, 1.0);
    {
        OperationScope own;  // the curve stage reports its own rows
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* g = glow.data() + uint64_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) g[x] = table[g[x]];
            if (!ReportProgress(code, y, height)) return false;
        }
    }
    const uint32_t col[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* d = image + uint64_t(y) * stride;
        const uint8_t* g = glow.data() + uint64_t(y) * width;
        for (uint32_t x = 0; x < width; ++x, d += 4) {
            const uint32_t a = d[3];
            // Fully transparent pixels keep their colour bytes.
            if (a == 0) continue;
            // The pixel's own colour counts for less the more transparent it is. With gg = 128,
            // alpha 255 gives k = 127 and w = 128, while alpha 128 gives k = 63 and w = 170. A w
            // of 0 keeps the byte and 255 replaces it with the glow colour.
            const uint32_t gg = p[g[x]], k = (255 - gg) * a / 255;
            const uint32_t w = gg + k > 0 ? 255 * gg / (gg + k) : 0;
            for (int c = 0; c < 3; ++c) d[c] = uint8_t((d[c] * (255 - w) + col[c] * w) / 255);
        }
    }
    return true;
}

// Blurs the alpha outwards, shapes it with the curve, paints the glow colour through it on an
// empty layer and blends the image over that. The finished layer then replaces the image, whose
// alpha may therefore change too.
bool OuterGlowRGBAImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                       uint32_t size, double opacity, uint32_t colour, const uint8_t* curve)
{
    code = 0;
    if (!image || !RowsFitBytes(width, height, 4, stride)) return Fail(code, kRgBadParameter);
    const double o = ClampOpacity(opacity);
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> A, B, C, layer;
    if (!Planes(A, n) || !Planes(B, n) || !Planes(C, n) || !Planes(layer, n * 4)) return Fail(code, kRgOutOfMemory);
    if (n == 0) return true;
    // The nested steps' errors are not the effect's: it succeeds once its buffers exist.
    uint32_t ignored = 0;
    CRGImgUtilT<uint8_t> util;
    util.SplitRGBAToRGBPlusA(image, width, height, stride, nullptr, 0, A.data(), width);
    // B keeps the sharp alpha, because A is blurred and remapped before the two are combined.
    B = A;
    CRGRecursiveGaussian blur;
    // If the blur fails, A still holds the sharp alpha and the effect carries on with that.
    if (blur.Blur(A.data(), width, height, 1, width, C.data(), width, size / 2.5, size / 2.5, 1025)) A.swap(C);
    uint8_t table[256];
    // Here the opacity goes into the table itself, for the caller's curve as well as the default
    // one. An entry of 200 at opacity 0.5 becomes 100.
    if (curve)
        for (int i = 0; i < 256; ++i) table[i] = uint8_t(curve[i] * o);
    else
        BuildDefaultGlowCurve(table, o);
    const uint8_t* tables[1] = {table};
    ApplyLUTsToImageImpl(ignored, A.data(), width, height, 1, width, tables);
    CRGImgBufExtern<uint8_t> aView(width, height, 1, width, A.data());
    CRGImgBufExternConst<uint8_t> bView(width, height, 1, width, B.data());
    CRGImgOverlayT<uint8_t>::Overlay(ignored, aView, bView, 0, 0, 1.0, 1.0, 5, 0);
    CRGImgOverlay op;
    // The layer starts as zeros, so before the image is blended in it holds nothing but the glow.
    AlphaBlendColorImpl(op, layer.data(), width, height, 4, width * 4, A.data(), width, height, width, colour, 0, 0,
                        0x10);
    CRGImgBufExtern<uint8_t> layerView(width, height, 4, width * 4, layer.data());
    CRGImgBufExternConst<uint8_t> top(width, height, 4, stride, image);
    AlphaBlendRGBAImpl(op, layerView, top, 0, 0, 1.0, 0, 0);
    // The image is read up to the blend above, so the result is built in the separate layer and
    // copied back last.
    CopyBufferImpl(ignored, layer.data(), width * 4, height, stride, image);
    return true;
}

// Draws the four bands into a map of percentages, softens the map if asked, and multiplies the
// image by it. 100 leaves a pixel unchanged.
bool ShadeBevelEdgeImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                        uint32_t bevel, uint32_t channels, uint32_t flags, double left, double top, double right,
                        double bottom, double softness)
{
    code = 0;
    // Requiring twice the bevel in both directions keeps opposite bands from overlapping and the
    // index arithmetic below from going under 0.
    if (!image || channels == 0 || uint64_t(width) < 2ull * bevel || uint64_t(height) < 2ull * bevel ||
        !RowsFitBytes(width, height, channels, stride))
        return Fail(code, kRgBadParameter);
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> map;
    if (n == 0) return true;
    if (!Planes(map, n)) return Fail(code, kRgOutOfMemory);
    std::fill(map.begin(), map.end(), uint8_t(100));
    // Band values are cut to 0 to 255, so an edge is brightened to at most 2.55 times.
    auto byte = [](double v) { return uint8_t(v >= 0 ? (v <= 255 ? v : 255) : 0); };  // NaN: 0
    const uint8_t L = byte(left), T = byte(top), R = byte(right), Bv = byte(bottom);
    const uint64_t W = width, H = height;
    // Each pass draws one ring, r pixels in from the border. The side columns stop short of the
    // ring's top and bottom rows, so corners belong to those rows and the bands meet along
    // diagonals. With H = 10 and r = 1 the sides cover rows 2 to 7, the top is row 1 and the
    // bottom row 8.
    for (uint64_t r = 0; r < bevel; ++r) {
        for (uint64_t y = r + 1; y + r + 2 <= H; ++y) {
            map[y * W + r] = L;
            map[y * W + (W - r - 1)] = R;
        }
        for (uint64_t x = r; x + r < W; ++x) {
            map[r * W + x] = T;
            map[(H - r - 1) * W + x] = Bv;
        }
    }
    // The blur runs on the map and not on the image, so the picture's detail stays sharp. Softness
    // 150 means sigma 1.5.
    if (softness != 0) {
        std::vector<uint8_t> soft;
        if (!Planes(soft, n)) return Fail(code, kRgOutOfMemory);
        CRGRecursiveGaussian blur;
        if (!blur.Blur(map.data(), width, height, 1, width, soft.data(), width, softness / 100, softness / 100, 1))
            return Fail(code, blur.error ? blur.error : kRgOperationFailed);
        map.swap(soft);
    }
    // Flag 0x1 protects the fourth channel of a 4-channel image from being shaded; with other
    // channel counts it has no effect.
    const uint32_t shaded = (flags & 1) && channels == 4 ? 3 : channels;
    for (uint64_t y = 0; y < H; ++y) {
        uint8_t* d = image + y * stride;
        const uint8_t* m = map.data() + y * W;
        for (uint64_t x = 0; x < W; ++x, d += channels)
            for (uint32_t c = 0; c < shaded; ++c) d[c] = uint8_t(std::min<uint32_t>(d[c] * m[x] / 100u, 255));
        if (!ReportProgress(code, uint32_t(y), height)) return false;
    }
    return true;
}

// Paints a one-pixel frame, light at the top and left, dark at the bottom and right.
bool SolidBevelEdgeRGBImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                           uint32_t light, uint32_t dark)
{
    code = 0;
    // An image without a row or a column has no edge to paint.
    if (!image || width == 0 || height == 0 || !RowsFitBytes(width, height, 3, stride))
        return Fail(code, kRgBadParameter);
    // The lowest byte of the colour goes to the pixel's first byte.
    auto put = [&](uint64_t x, uint64_t y, uint32_t c) {
        uint8_t* d = image + y * stride + x * 3;
        d[0] = uint8_t(c), d[1] = uint8_t(c >> 8), d[2] = uint8_t(c >> 16);
    };
    // The order decides the corners, as later lines overwrite earlier ones: the right column makes
    // the top right corner dark, and the left column makes the bottom left one light. In a
    // one-pixel image dark remains.
    for (uint64_t x = 0; x < width; ++x) put(x, 0, light);
    for (uint64_t x = 0; x < width; ++x) put(x, height - 1, dark);
    for (uint64_t y = 0; y < height; ++y) put(0, y, light);
    for (uint64_t y = 0; y < height; ++y) put(width - 1, y, dark);
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_DropShadow(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t stride, void** canvas, uint32_t* canvasWidth,
                                         uint32_t* canvasHeight, int32_t distance, int32_t softness,
                                         uint32_t background, uint32_t shadow, int32_t angle, int32_t* imagePos,
                                         int32_t* shadowPos, uint32_t flags)
{
    // The bool of the Impl is dropped; the frame learns of a failure through f.code alone. The
    // other exports below work the same way.
    return RunExportBool("rg6_DropShadow", [&](Frame& f) {
        DropShadowImpl(f.code, image, width, height, channels, stride, canvas, canvasWidth, canvasHeight, distance,
                       softness, background, shadow, angle, imagePos, shadowPos, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EmbossRGB(const uint8_t* bump, uint32_t width, uint32_t height, uint32_t bumpStride,
                                        double azimuth, double elevation, uint32_t filterWidth,
                                        const uint8_t* texture, uint32_t textureStride, uint8_t* output,
                                        uint32_t outputStride, const uint8_t* mask, uint32_t maskStride,
                                        uint32_t flags)
{
    return RunExportBool("rg6_EmbossRGB", [&](Frame& f) {
        EmbossRGBImpl(f.code, bump, width, height, bumpStride, azimuth, elevation, filterWidth, texture,
                      textureStride, output, outputStride, mask, maskStride, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_InnerGlowRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                            uint32_t size, double opacity, uint32_t colour, const uint8_t* curve)
{
    // Both glow exports pass FrameMode::RecordUnscoped, unlike the shadow, emboss and bevel
    // exports. InnerGlowRGBAImpl opens an OperationScope of its own around its curve stage.
    return RunExportBool("rg6_InnerGlowRGBA", [&](Frame& f) {
        InnerGlowRGBAImpl(f.code, image, width, height, stride, size, opacity, colour, curve);
    }, FrameMode::RecordUnscoped);
}

RG_EXPORT RGBOOL RG_CALL _rg6_OuterGlowRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                            uint32_t size, double opacity, uint32_t colour, const uint8_t* curve)
{
    // The only codes the effect sets here are for bad parameters and for lack of memory, since it
    // ignores errors of its inner steps.
    return RunExportBool("rg6_OuterGlowRGBA", [&](Frame& f) {
        OuterGlowRGBAImpl(f.code, image, width, height, stride, size, opacity, colour, curve);
    }, FrameMode::RecordUnscoped);
}

RG_EXPORT RGBOOL RG_CALL _rg6_ShadeBevelEdge(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             uint32_t bevel, uint32_t channels, uint32_t flags, double left,
                                             double top, double right, double bottom, double softness)
{
    return RunExportBool("rg6_ShadeBevelEdge", [&](Frame& f) {
        ShadeBevelEdgeImpl(f.code, image, width, height, stride, bevel, channels, flags, left, top, right, bottom,
                           softness);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SolidBevelEdgeRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                uint32_t light, uint32_t dark)
{
    return RunExportBool("rg6_SolidBevelEdgeRGB",
                         [&](Frame& f) { SolidBevelEdgeRGBImpl(f.code, image, width, height, stride, light, dark); });
}
