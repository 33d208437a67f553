// Normalised differences, the offset-and-scale of double images, the border
// search and the sub-pixel shift.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "colour/colour_ops.h"
#include "core/frame.h"
#include "core/buffers.h"

namespace Rastergem {

namespace {

// Sets the error code and returns false, so a caller can refuse in a single return statement.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// trunc toward zero, low 8 bits; out-of-range values (NaN, overflow) give 0.
uint8_t TruncLow8(double v)
{
    // The limits lie just inside the int64 range, as converting a double beyond it is undefined.
    // NaN fails both comparisons, so the negated test catches it too. Within the limits the value
    // wraps: 256.7 gives 0 and -1.5 gives 255.
    if (!(v > -9.2e18 && v < 9.2e18)) return 0;
    return uint8_t(int64_t(v));
}

}  // namespace

// Maps (a - b) / (a + b) from the window low..high to 0..255. With the window -1..1, a = 150 and b
// = 50 give 100 / 200 = 0.5, then 1.5 * 255 / 2 = 191.25, stored as 191.
bool FindNormalizedDifferenceImpl(uint32_t& code, uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t width,
                                  uint32_t height, double low, double high, double minimumSum)
{
    code = 0;
    if (!a || !b || !out || low == high) return Fail(code, kRgBadParameter);
    // The window may be given in either order. It is then cut to -1..1, the span the ratio of two
    // non-negative bytes can take.
    if (low > high) std::swap(low, high);
    low = std::max(low, -1.0);
    high = std::min(high, 1.0);
    const double range = high - low;
    for (uint32_t y = 0; y < height; ++y) {
        const size_t base = size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const int32_t d = int32_t(a[base + x]) - b[base + x];
            int32_t s = int32_t(a[base + x]) + b[base + x];
            // A sum of zero or below the minimum is replaced by -1, which keeps the division
            // defined; the ratio is then the negated difference.
            if (s == 0 || s < minimumSum) s = -1;
            const double ratio = double(d) / s;
            out[base + x] = TruncLow8((ratio - low) * 255.0 / range);
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

// Two passes: the first keeps the signed differences and finds their extremes, the second
// stretches them to 0..255. Both skip the padding at the end of a row, so those output bytes keep
// what they held.
bool NormalizedDifferenceImageImpl(uint32_t& code, const uint8_t* a, uint32_t width, uint32_t height, uint32_t bpp,
                                   uint32_t stride, const uint8_t* b, uint8_t* out)
{
    code = 0;
    if (!a || !b || !out) return Fail(code, kRgBadParameter);
    OperationScope scope;
    const uint64_t n = uint64_t(height) * stride;
    const uint64_t rowSamples = uint64_t(width) * bpp;
    if (n == 0 || rowSamples > stride) return Fail(code, n == 0 ? kRgOutOfMemory : kRgBadParameter);
    // An element takes two bytes, so the count is held to half of SIZE_MAX before allocating. A
    // count that is too large and a failed allocation both end as a null pointer.
    std::unique_ptr<int16_t[]> diff(n <= SIZE_MAX / 2 ? new (std::nothrow) int16_t[size_t(n)] : nullptr);
    if (!diff) return Fail(code, kRgOutOfMemory);
    // Starting at zero keeps zero inside the range. Differences of 10 to 50 are therefore scaled
    // from 0 to 50, and a difference of 10 becomes 51.
    int32_t lo = 0, hi = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint64_t i = 0; i < rowSamples; ++i) {
            const size_t at = size_t(y) * stride + size_t(i);
            const int16_t d = int16_t(int32_t(a[at]) - b[at]);
            diff[at] = d;
            lo = std::min<int32_t>(lo, d);
            hi = std::max<int32_t>(hi, d);
        }
    for (uint32_t y = 0; y < height; ++y)
        for (uint64_t i = 0; i < rowSamples; ++i) {
            const size_t at = size_t(y) * stride + size_t(i);
            // Because the range contains zero, equal ends mean that every difference is zero; the
            // branch also avoids dividing by zero.
            if (hi == lo) {
                out[at] = 0;
                continue;
            }
            const double v = double(diff[at] - lo) * 255.0 / double(hi - lo);
            out[at] = uint8_t(std::clamp(v, 0.0, 255.0));
        }
    return true;
}

// Works in place, one channel at a time, with stride counted in doubles. If progress reporting
// stops it, the channels already done stay changed.
bool DoubleArrayOffsetImpl(uint32_t& code, double* values, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t stride, const double* offsets, const double* scales, const double* minima,
                           const double* maxima)
{
    code = 0;
    if (!values || !offsets || !scales || !minima || !maxima) return Fail(code, kRgBadParameter);
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t y = 0; y < height; ++y) {
            double* p = values + size_t(y) * stride + c;
            // The offset is added before scaling and the limits come last: 0.5 with offset 0.25,
            // scale 2 and maximum 1 gives 1.5, held to 1. Should a minimum exceed its maximum, the
            // maximum wins.
            for (uint32_t x = 0; x < width; ++x, p += channels)
                *p = std::min(std::max((*p + offsets[c]) * scales[c], minima[c]), maxima[c]);
        }
        if (!ReportProgress(code, c, channels)) return false;
    }
    return true;
}

// ---- Border search ----

namespace {

// The four scans shared by both depths; content(x, y) says whether a pixel is not background.
template <class Content>
bool ScanBorder(uint32_t& code, uint32_t width, uint32_t height, uint32_t* rect, Content content)
{
    auto rowHas = [&](uint32_t y) {
        for (uint32_t x = 0; x < width; ++x)
            if (content(x, y)) return true;
        return false;
    };
    auto colHas = [&](uint32_t x, uint32_t top, uint32_t bottom) {
        for (uint32_t y = top; y <= bottom; ++y)
            if (content(x, y)) return true;
        return false;
    };
    // The starting value stands if no row has content. The other sides then fall back the same
    // way, and the result is the single pixel at the bottom right.
    uint32_t top = height - 1;
    for (uint32_t y = 0; y < height; ++y)
        if (rowHas(y)) {
            top = y;
            break;
        }
    rect[1] = top;
    if (!ReportProgress(code, 0, 4)) return false;
    uint32_t bottom = top;
    // Stops above top, which is already known to be the answer if nothing lower has content; this
    // also keeps the unsigned counter from passing zero.
    for (uint32_t y = height - 1; y > top; --y)
        if (rowHas(y)) {
            bottom = y;
            break;
        }
    rect[3] = bottom;
    if (!ReportProgress(code, 1, 4)) return false;
    uint32_t left = width - 1;
    // The rows come first so that the column scans need look only between top and bottom.
    for (uint32_t x = 0; x < width; ++x)
        if (colHas(x, top, bottom)) {
            left = x;
            break;
        }
    rect[0] = left;
    if (!ReportProgress(code, 2, 4)) return false;
    uint32_t right = left;
    for (uint32_t x = width - 1; x > left; --x)
        if (colHas(x, top, bottom)) {
            right = x;
            break;
        }
    rect[2] = right;
    return ReportProgress(code, 3, 4);
}

}  // namespace

bool GetBorder1BitImpl(uint32_t& code, const uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                       uint32_t borderBit, uint32_t, uint32_t* rect)
{
    code = 0;
    OperationScope scope;
    // An empty image has no pixel to search; refusing it keeps the scans in bounds.
    if (!bits || !rect || width == 0 || height == 0) return Fail(code, kRgBadParameter);
    // Any borderBit other than 1 counts as 0.
    const uint32_t bg = borderBit == 1 ? 1 : 0;
    return ScanBorder(code, width, height, rect, [&](uint32_t x, uint32_t y) {
        // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, shifted right by
        // 5.
        return uint32_t((bits[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1) != bg;
    });
}

bool GetBorderImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t bpp,
                   uint32_t stride, const RGBQuad* palette, uint32_t tolerance, uint32_t colour, uint32_t flags,
                   uint32_t* rect)
{
    code = 0;
    OperationScope scope;
    if (!image || !rect || (bpp == 8 && !palette) || (bpp != 8 && bpp != 24 && bpp != 32) || width == 0 ||
        height == 0)
        return Fail(code, kRgBadParameter);
    const uint32_t step = bpp / 8;
    // Palette entries are packed with red in the low byte, while deeper pixels keep their byte
    // order in memory. The two never meet, as bpp fixes one packing for both the pixels and the
    // background.
    auto paletteColour = [&](uint32_t i) {
        const RGBQuad& e = palette[i];
        return uint32_t(e.blue) << 16 | uint32_t(e.green) << 8 | e.red;
    };
    auto value = [&](uint32_t x, uint32_t y) -> uint32_t {
        const uint8_t* p = image + size_t(y) * stride + size_t(x) * step;
        if (bpp == 8) return paletteColour(p[0]);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    uint32_t bg;
    // Bit 0 of flags means the caller names the background: a palette index at 8 bits, held to
    // 255, otherwise a packed colour. Bit 1 swaps the first and third bytes of that colour, so
    // 0x112233 becomes 0x332211.
    if (flags & 1) {
        if (bpp == 8) {
            bg = paletteColour(std::min<uint32_t>(colour, 255));
        } else {
            bg = colour & 0xFFFFFF;
            if (flags & 2) bg = (bg & 0x00FF00) | (bg & 0xFF) << 16 | (bg >> 16 & 0xFF);
        }
    } else {
        const uint32_t c0 = value(0, 0), c1 = value(width - 1, 0), c2 = value(0, height - 1),
                       c3 = value(width - 1, height - 1);
        auto m = [&](uint32_t p, uint32_t q) { return ColorsWithinTolerance(p, q, tolerance); };
        // Three of the four corners must agree. The first three pairs cover each trio containing
        // c0, and the next branch covers the one without it. The others are compared with c0 and
        // not with one another.
        if ((m(c0, c1) && m(c0, c2)) || (m(c0, c1) && m(c0, c3)) || (m(c0, c2) && m(c0, c3))) {
            bg = c0;
        } else if (m(c1, c2) && m(c1, c3)) {
            bg = c1;
        } else {
            // Without a common background the call fails, but rect still covers the whole image.
            rect[0] = 0;
            rect[1] = 0;
            rect[2] = width - 1;
            rect[3] = height - 1;
            return Fail(code, kRgNoCommonBackground);
        }
    }
    return ScanBorder(code, width, height, rect,
                      [&](uint32_t x, uint32_t y) { return !ColorsWithinTolerance(value(x, y), bg, tolerance); });
}

// ---- Sub-pixel shift ----

bool ShiftImageSubPixelImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                            uint32_t bpp, uint8_t* dst, uint32_t dstStride, double shift, uint32_t fillColour,
                            uint32_t flags)
{
    code = 0;
    OperationScope scope;
    // Written as a negated range test so that a NaN shift is refused as well.
    if (!src || !dst || bpp < 1 || bpp > 4 || !(shift >= -1.0 && shift <= 1.0)) return Fail(code, kRgBadParameter);
    if (shift == 0.0) return CopyBufferImpl(code, src, srcStride, height, dstStride, dst);
    const bool vertical = flags & 1;
    // With this flag the samples just before and just after each line are read from memory around
    // the source, so the caller must own them. Otherwise the fill colour stands in.
    const bool outside = flags & 2;
    // The weights of a sample and the one before it add up to 1. A shift of 0.25 gives 0.75 and
    // 0.25, so 200 after 100 becomes 175. A shift of -0.25 gives 0.25 and 0.75, and the same pair
    // becomes 125.
    const double a = shift > 0 ? 1.0 - shift : -shift;
    const double b = shift > 0 ? shift : 1.0 + shift;
    const uint32_t lines = vertical ? width : height;
    const uint32_t n = vertical ? height : width;
    if (lines == 0 || n == 0) return true;
    // Sample and output step along the line, and the start of each line.
    const ptrdiff_t sStep = vertical ? ptrdiff_t(srcStride) : ptrdiff_t(bpp);
    // The steps are signed because the sample before a line is reached with a negative index.
    const ptrdiff_t dStep = vertical ? ptrdiff_t(dstStride) : ptrdiff_t(bpp);
    for (uint32_t l = 0; l < lines; ++l) {
        const uint8_t* s = vertical ? src + size_t(l) * bpp : src + size_t(l) * srcStride;
        uint8_t* d = vertical ? dst + size_t(l) * bpp : dst + size_t(l) * dstStride;
        for (uint32_t c = 0; c < bpp; ++c) {
            // The lowest byte of fillColour belongs to channel 0, the next to channel 1 and so on.
            const double fill = double((fillColour >> (8 * c)) & 0xFF);
            const double before = outside ? s[c - sStep] : fill;
            const double after = outside ? s[ptrdiff_t(n) * sStep + c] : fill;
            d[c] = uint8_t(a * s[c] + b * before);
            for (uint32_t k = 1; k < n; ++k)
                d[ptrdiff_t(k) * dStep + c] = uint8_t(a * s[ptrdiff_t(k) * sStep + c] + b * s[ptrdiff_t(k - 1) * sStep + c]);
            // The last output sample lies past the source line and blends its final sample with
            // whatever follows.
            d[ptrdiff_t(n) * dStep + c] = uint8_t(a * after + b * s[ptrdiff_t(n - 1) * sStep + c]);
        }
    }
    return true;
}

}  // namespace Rastergem
