// Colour balance, tint rotation, automatic brightness, contrast mask and detail
// enhancement: 8-bit adjustments built from the library's own engines (tables,
// grey conversion, histogram corrections, Gaussian and bilateral filters, overlay).
#include "compositing/colour_adjust.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "colour/buffer_logic.h"
#include "colour/grey.h"
#include "colour/histogram.h"
#include "colour/lut.h"
#include "colour/rows.h"
#include "colour/stretch.h"
#include "compositing/overlay.h"
#include "core/frame.h"
#include "filters/bilateral.h"
#include "filters/gaussian.h"

namespace Rastergem {

namespace {

// Adjusts 8-bit colour images with separate operations that share no state beyond the error code
// the caller passes in. Each clears that code, checks its arguments before it touches pixels, and
// returns false with the code set when it stops. Colour balance and tint compute new bytes from
// the pixel alone, while automatic brightness and the contrast mask first build a grey plane and
// then move the colours by it. These work in place; detail enhancement writes to a second image
// and chains library filters through two temporary buffers, so the order of its steps matters.
inline int32_t ClampShift(int32_t v) { return v <= -128 ? -128 : (v >= 128 ? 128 : v); }
inline uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v <= 0 ? 0 : (v >= 255 ? 255 : v)); }

// A negative member is subtracted from all three, so the smallest becomes 0.
void Normalise(int32_t* t)
{
    // Only the differences between the channels survive a negative entry: (-10, 20, 0) becomes (0,
    // 30, 10). Three entries of 0 or more stay as they are, and after clamped input the largest
    // possible result is 256.
    const int32_t lo = std::min(t[0], std::min(t[1], t[2]));
    if (lo < 0)
        for (int i = 0; i < 3; ++i) t[i] -= lo;
}

bool Fail(uint32_t& code, uint32_t value)
{
    code = value;
    return false;
}

}  // namespace

bool AdjustImageColorBalanceImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height,
                                 uint32_t channels, uint32_t stride, int32_t m0, int32_t m1, int32_t m2, int32_t s0,
                                 int32_t s1, int32_t s2, int32_t h0, int32_t h1, int32_t h2, int32_t k,
                                 uint32_t flags)
{
    code = 0;
    if (!pixels || (channels != 3 && channels != 4)) return Fail(code, kRgBadParameter);
    if (!RowsFit(code, width, height, channels, stride)) return false;
    int32_t m[3] = {ClampShift(m0), ClampShift(m1), ClampShift(m2)};
    int32_t s[3] = {ClampShift(s0), ClampShift(s1), ClampShift(s2)};
    int32_t h[3] = {ClampShift(h0), ClampShift(h1), ClampShift(h2)};
    // Shadows and highlights are made non-negative so that, in the table formula, shadows only
    // darken and highlights only lighten. Midtones keep their sign.
    Normalise(s);
    Normalise(h);
    uint8_t table[3][256];
    for (int64_t i = 0; i < 256; ++i) {
        // A triangle that weights the midtones: 0 at level 0, 128 at level 128 and 1 at level 255.
        const int64_t w = 128 - std::llabs(128 - i);
        for (int c = 0; c < 3; ++c) {
            const int d = (c + 1) % 3, e = (c + 2) % 3;
            // 64-bit: an unclamped darkening could overflow 32 bits.
            const int64_t N = w * (m[c] - m[d] - m[e]) - int64_t(s[d] + s[e]) * (255 - i) + int64_t(h[c]) * i -
                              8 * w * int64_t(k);
            table[c][i] = ClampByte(i + N / 255);
        }
    }
    // The tables live on this stack frame, so the pointers are good only until this function
    // returns.
    const uint8_t* list[4] = {table[0], table[1], table[2], nullptr};
    if (flags & 1) {
        list[0] = nullptr;
        list[3] = table[0];
    }
    return ApplyLUTsToImageImpl(code, pixels, width, height, channels, stride, list);
}

bool AdjustTintImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                    uint32_t stride, int32_t angle, uint32_t flags)
{
    code = 0;
    // Each pixel's three bytes are read and written: a smaller step would run past the row.
    if (!pixels || bytesPerPixel < 3) return Fail(code, kRgBadParameter);
    if (!RowsFit(code, width, height, bytesPerPixel, stride)) return false;
    const double pi = std::acos(-1.0);
    const double c256 = 256.0 * std::cos(angle * pi / 180.0), s256 = 256.0 * std::sin(angle * pi / 180.0);
    // Green stays at byte 1 in both orders; only red and blue swap places. Bytes past the third
    // are not written.
    const int ri = flags & 1 ? 2 : 0, bi = 2 - ri;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            const int32_t R = p[ri], G = p[1], B = p[bi];
            // Integer division truncates luma and both differences separately, so even an angle of
            // 0 can change a pixel: (200, 100, 50) has Y 124, U 75 and V -74 and returns as (199,
            // 100, 50).
            const int32_t Y = (30 * R + 59 * G + 11 * B) / 100;
            const int32_t U = (70 * R - 59 * G - 11 * B) / 100, V = (89 * B - 30 * R - 59 * G) / 100;
            const double u = std::trunc((U * c256 + V * s256) / 256.0), v = std::trunc((V * c256 - U * s256) / 256.0);
            p[ri] = ClampByte(int64_t(Y + u));
            p[bi] = ClampByte(int64_t(Y + v));
            // Green follows from the other two differences, because the weighted sum of all three
            // must stay 0: 30/59 is about 0.51 and 11/59 about 0.19.
            p[1] = ClampByte(Y + int64_t(std::trunc((-19.0 * v - 51.0 * u) / 100.0)));
        }
        // A stop here leaves the rows up to y already tinted, since the work is done in place.
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

bool AutoBrightnessRGBImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                           uint32_t low, uint32_t high, uint32_t method)
{
    code = 0;
    if (!pixels) return Fail(code, kRgBadParameter);
    if (!RowsFit(code, width, height, 3, stride)) return false;
    const uint64_t n = uint64_t(width) * height;
    // An empty image is refused, with the same code as a failed allocation.
    if (n == 0) return Fail(code, kRgOutOfMemory);
    CRGImgBuf<uint8_t> grey(width, height, 1);
    if (!grey.Pixels()) return Fail(code, kRgOutOfMemory);
    GreyUtil<uint8_t> util;
    if (!util.ImageToGrayScaleSingle(pixels, width, height, 3, stride, grey.Pixels(), width, 0))
        return Fail(code, util.code);
    TypedOp<uint8_t> op;
    bool ok;
    if (method == 1) {
        ok = HistogramEqualizeImageT(op, grey.Pixels(), width, height, width, 1, low, high, 1);
    } else {
        // In signed arithmetic: a level above 255 asks for no clipping, not for a wrapped one.
        const double lowPercent = double(low) * 100.0 / 255.0, highPercent = (255.0 - double(high)) * 100.0 / 255.0;
        // Levels become percentages of the 0..255 range measured from either end: low 51 and high
        // 204 both give 20.
        ok = HistogramStretchImageT(op, grey.Pixels(), width, height, 1, width, lowPercent, highPercent, 1, 0);
    }
    // A failure that left no code of its own still has to reach the caller as a nonzero one.
    if (!ok) return Fail(code, op.code ? op.code : kRgOperationFailed);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + uint64_t(y) * stride;
        const uint8_t* g = grey.ConstRow(y);
        for (uint32_t x = 0; x < width; ++x, p += 3) {
            // D is the old luma minus the new grey. Taking it from all three channels keeps their
            // differences until a value is clamped: (100, 150, 200) has luma 140, and a new grey
            // of 160 makes it (120, 170, 220).
            const int64_t D = int64_t(std::trunc(0.587 * p[1] + 0.299 * p[0] + 0.114 * p[2])) - g[x];
            for (int c = 0; c < 3; ++c) p[c] = ClampByte(p[c] - D);
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

bool ContrastMaskImageImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t stride, uint32_t mode, double sigma)
{
    code = 0;
    if (!pixels || (channels != 3 && channels != 4) || !std::isfinite(sigma)) return Fail(code, kRgBadParameter);
    if (!RowsFit(code, width, height, channels, stride)) return false;
    if (uint64_t(width) * height == 0) return Fail(code, kRgOutOfMemory);
    CRGImgBuf<uint8_t> grey(width, height, 1), mask(width, height, 1);
    if (!grey.Pixels() || !mask.Pixels()) return Fail(code, kRgOutOfMemory);
    GreyUtil<uint8_t> util;
    if (!util.ImageToGrayScaleSingle(pixels, width, height, channels, stride, grey.Pixels(), width, 0))
        return Fail(code, util.code);
    // The blur stays alive over the pixel pass: this operation reports no progress.
    OperationScope nested;
    CRGRecursiveGaussian blur;
    // If the blur fails, the unblurred grey serves as the mask and the operation goes on.
    if (!blur.Blur(grey.ConstPixels(), width, height, 1, width, mask.Pixels(), width, sigma, sigma, 1))
        std::copy(grey.ConstPixels(), grey.ConstPixels() + grey.Count(), mask.Pixels());
    if (mode > 1) return true;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + uint64_t(y) * stride;
        const uint8_t* mr = mask.ConstRow(y);
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            const int32_t m = mr[x];
            for (int ch = 0; ch < 3; ++ch) {
                const int32_t c = p[ch];
                if (mode == 0) {
                    // a is the channel multiplied by the inverted mask, 255 - b the two screened,
                    // and the channel's own value mixes them. A channel of 200 becomes 209 under a
                    // mask of 100 and 175 under a mask of 200, so dark surroundings lighten and
                    // bright ones darken.
                    const int32_t a = c * (255 - m) / 255, b = (255 - c) * m / 255;
                    p[ch] = static_cast<uint8_t>(a + (255 - b - a) * c / 255);
                } else {
                    // Multiplies below 128 and screens from 128 up. The shifted products reach at
                    // most 253, so both branches fit a byte without clamping.
                    p[ch] = static_cast<uint8_t>(c < 128 ? c * (255 - m) >> 7 : 255 - ((255 - c) * m >> 7));
                }
            }
        }
    }
    return true;
}

bool EnhanceDetailsImpl(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& dst,
                        uint32_t window, double sigma)
{
    code = 0;
    const uint32_t w = src.width, h = src.height;
    if (!src.ConstPixels() || !dst.ConstPixels() || w != dst.width || h != dst.height || src.channels != 3 ||
        dst.channels != 3 || std::isnan(sigma))
        return Fail(code, kRgBadParameter);
    if (!RowsFit(code, w, h, 3, src.stride) || !RowsFit(code, w, h, 3, dst.stride)) return false;
    // The smoothing window must fit the image; checked here so that a refused
    // window leaves the output untouched instead of blending an empty smoothing.
    const uint64_t odd = window % 2 ? window : uint64_t(window) + 1;
    if (window == 0 || (w > 0 && h > 0 && (odd > w || odd > h))) return Fail(code, kRgBadParameter);
    CRGImgBuf<uint8_t> A, B(w, h, 3);
    if (!A.Assign(src) || !B.Pixels()) return Fail(code, kRgOutOfMemory);

    uint32_t step = 0;  // the copy and blends below check their own arguments
    // The output holds a plain copy of the source from here on, and keeps it if the filter below
    // fails.
    CRGImgOverlayT<uint8_t>::Overlay(step, dst, src, 0, 0, 1.0, 0.0, 0, 0);
    // Inverts the private copy, not the source, so that the smoothing in B comes out as a negative
    // to blend against the source.
    for (uint32_t y = 0; y < h; ++y) InvertBufferImpl(step, A.Row(y), A.stride);

    CRGImgFilterT<uint8_t> bilateral;
    // The clamp turns a sigma of 0 or less into 1e-6 and infinity into 1000. It would let NaN
    // through, which is why NaN is refused at the top.
    if (!bilateral.BilateralFilter(A.ConstPixels(), w, h, 3, A.stride, B.Pixels(), B.stride, window, 0,
                                   std::clamp(sigma, 1e-6, 1000.0), 0x107))
        return Fail(code, bilateral.code);

    // A held the inverted picture and must be the source again before B is blended into it. That
    // result is then laid over the copy in dst, so these steps cannot change places.
    if (!A.Assign(src)) return Fail(code, kRgOutOfMemory);
    CRGImgOverlayT<uint8_t>::Overlay(step, A, B, 0, 0, 1.0, 0.0, 31, 0);
    CRGImgOverlayT<uint8_t>::Overlay(step, dst, A, 0, 0, 1.0, 0.0, 24, 0);
    return true;
}

}  // namespace Rastergem
